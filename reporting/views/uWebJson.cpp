/*
 * Writes the evaluated workplaces of the selected day and shift as a JSON file in a dated folder.
 * WebJsonToFileProc has WebJsonBuild collect the shared day data into a path and a text, creates
 * the folder and replaces the file atomically. When the build finds no suitable selection it
 * returns false and no file is touched. Failures share one flag, so a lasting fault raises one
 * alert until a write succeeds or WebJsonReset clears it. TJsonWriter places the commas itself but
 * does not check nesting, so each Begin needs its End and each Key a value.
 */
#include "reporting/views/uWebJson.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uPeriod.h"

#include <QDir>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

// A failed write was reported and nothing was written since.
bool gWriteErrorShown = false;

// All lines of the first failure are added together; later failures of either kind are silent
// while the flag is set.
void reportOnce(const QStringList& lines) {
    if (gWriteErrorShown) return;
    gWriteErrorShown = true;
    for (const QString& l : lines) AddWStrToAlerts(l);
}

// The last index of every name: the on-line state and the applying rows of the product table,
// each looked up once per row.
std::unordered_map<std::string, size_t> lastQState() {
    // A later entry overwrites an earlier one of the same name: with a name at 2 and 7, the map
    // holds 7.
    std::unordered_map<std::string, size_t> m;
    m.reserve(aTvk_QStt.size());
    for (size_t i = 0; i < aTvk_QStt.size(); ++i) m[aTvk_QStt[i].Q_TvkName] = i;
    return m;
}

std::unordered_map<std::string, size_t> lastProduct() {
    std::unordered_map<std::string, size_t> m;
    // Rows that are switched off are skipped before the overwrite, so such a row does not hide an
    // earlier applying one.
    for (size_t i = 0; i < aExtDbTab.size(); ++i)
        if (aExtDbTab[i].UseOn) m[aExtDbTab[i].Pracoviste] = i;
    return m;
}

// Gives null for an unknown name and, unlike operator[], adds nothing to the map. The pointer
// leads into the map and is good only while that entry exists.
template <class Map>
const typename Map::mapped_type* find(const Map& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

void placeObject(TJsonWriter& w, int evalIndex, const std::unordered_map<std::string, size_t>& qByName,
                 const std::unordered_map<std::string, size_t>& pByName) {
    // The index is used unchecked; WebJsonBuild passes only indices inside aTvk_Eval. A workplace
    // missing from the on-line state or the product table still gets its object.
    const TTvk_E_valDayRec& E = aTvk_Eval[static_cast<size_t>(evalIndex)];
    const size_t* qi = find(qByName, E.E_TvkName);
    const TTvk_Q_State* Q = qi ? &aTvk_QStt[*qi] : nullptr;
    const size_t* pi = find(pByName, E.E_TvkName);
    const TExtDbRec* P = pi ? &aExtDbTab[*pi] : nullptr;
    TSumDrawRectRec C;
    TvkSumRectFill(evalIndex, C);

    w.BeginObject();
    w.Key("name");
    w.String(C.D_TvkName);
    w.Key("description");
    // No on-line state or a negative count gives an empty description, so the key is present in
    // every object.
    w.String(Q && Q->Q_In1Cnt >= 0
                 ? QString::fromUtf8("okamž.r. ") + QString::number(Q->Q_In1Cnt) + " " + LngWi("ksmin", "ks/min")
                 : QString());
    w.Key("cycles");
    w.Number(E.E_In1CntSumR);
    w.Key("duration");
    // The conversion to int64_t picks the integer overload; a plain int would be ambiguous between
    // int64_t and double.
    w.Number(int64_t{E.E_In2StatSum});
    w.Key("connectMins");
    w.Number(int64_t{E.E_InXConOkSum});
    w.Key("barcodes");
    w.Number(int64_t{E.E_BarCodeCnt});
    w.Key("alarms");
    w.BeginObject();
    w.Key("count");
    w.Number(int64_t{E.E_In3AlarmCnt});
    w.Key("length");
    w.Number(int64_t{E.E_In3AlarmStt});
    w.EndObject();
    w.Key("disconnectMins");
    w.Number(int64_t{E.E_InXErrorSum});
    w.Key("status");
    w.BeginObject();
    w.Key("label");
    // State 1 gives label 1 and state 0 gives 2; any other state, or no on-line entry, gives 0.
    w.Number(int64_t{!Q ? 0 : Q->Q_In2State == 1 ? 1 : Q->Q_In2State == 0 ? 2 : 0});
    // The three keys carry the same colour number, the one TvkSumRectFill put into C.
    for (const char* k : {"cycles", "duration", "percent"}) {
        w.Key(k);
        w.Number(int64_t{C.D_ColorStt});
    }
    w.EndObject();
    w.Key("percent");
    w.String(C.D_PercTextStr);
    // Without an applying product row the whole key is left out, not written as null.
    if (P) {
        w.Key("product");
        w.BeginObject();
        w.Key("Vyrobek");
        w.String(Wi(P->Vyrobek));
        w.Key("VyrobekNazev");
        w.String(Wi(P->VyrobekNazev));
        w.Key("Material");
        w.String(Wi(P->Material));
        w.Key("SarzeMaterialu");
        w.String(Wi(P->SarzeMaterialu));
        w.Key("Stav");
        w.Number(int64_t{P->Stav});
        w.EndObject();
    }
    w.EndObject();
}

}  // namespace

std::string WebJsonTime(TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s, ms);
    return b;
}

bool WebJsonBuild(const QString& exeDir, TDateTime now, TWebJsonFile& out) {
    if (FtrDayMode == -2) return false;
    const int shift = MinOdDoShiftNo();
    // Only a window that maps to shift 1, 2 or 3 has a file; any other result ends the build here.
    if (shift < 1 || shift > 3) return false;
    TDateTime date = 0;
    if (!TryFiNameToDate(lstDayList1.Selected(), date)) return false;
    // Minutes from the selected day's midnight, negative for the evening before. A start of -120
    // becomes 1320, so tr is 22:00 on the selected date; a start of 360 gives 06:00.
    const int from = FtrMinFrom;
    // A window that begins the evening before keeps that time of day on the selected date: the
    // file's date is the shift's day, and its name tells the two apart.
    const TDateTime tr = date + (from < 0 ? from + 1440 : from) / 1440.0;

    std::vector<int> rows;
    rows.reserve(aTvk_RowNdx.size());
    // Indices outside aTvk_Eval are dropped here, which is what lets placeObject index without a
    // test.
    for (int32_t e : aTvk_RowNdx)
        if (e >= 0 && static_cast<size_t>(e) < aTvk_Eval.size()) rows.push_back(e);
    // With no row left there is no file, so one written earlier is not replaced by an empty list.
    if (rows.empty()) return false;

    const QString day = SelDayFiName.isEmpty() ? lstDayList1.Selected() : SelDayFiName;
    const TOdDoTexts period = OdDoTexts();
    TJsonWriter w;
    w.BeginObject();
    w.Key("ts");
    w.String(WebJsonTime(now));
    w.Key("tf");
    w.String(WebJsonTime(LastFetchTime));
    w.Key("tr");
    w.String(WebJsonTime(tr));
    w.Key("version");
    w.String("1");
    w.Key("title");
    w.String("TARVEX");
    w.Key("date");
    w.String(MainDayTexts(day).Datum);
    w.Key("from");
    w.String(period.Od);
    w.Key("to");
    w.String(period.Do);
    w.Key("shift");
    w.Number(int64_t{shift});
    w.Key("places");
    w.BeginArray();
    // Both maps are built once before the loop, so a row costs two lookups and not two searches
    // through the tables.
    const auto qByName = lastQState();
    const auto pByName = lastProduct();
    for (int e : rows) placeObject(w, e, qByName, pByName);
    w.EndArray();
    w.EndObject();

    const std::string ymd = FormatDateTime("yyyymmdd", tr);
    // Year and month become folders and the full date goes into the name. Shift 1 ends in
    // "-1.json", or in "-11.json" when its window begins the evening before, so the two do not
    // overwrite each other.
    out.Path = exeDir + "webparts/data/" + QString::fromLatin1(ymd.substr(0, 4).c_str()) + "/" +
               QString::fromLatin1(ymd.substr(4, 2).c_str()) + "/data_" + QString::fromLatin1(ymd.c_str()) + "-" +
               QString::number(from < 0 ? shift + 10 : shift) + ".json";
    out.Json = w.Text();
    return true;
}

void WebJsonToFileProc(const QString& exeDir) {
    TWebJsonFile file;
    if (!WebJsonBuild(exeDir, Now(), file)) return;
    // The slash at the end is kept as part of the folder.
    const QString folder = file.Path.left(file.Path.lastIndexOf('/') + 1);
    // mkpath creates missing parent folders too and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        reportOnce({LngWi("NepodariloSeVytvoritSlozku", "Nepodařilo se vytvořit složku"), folder});
        return;
    }
    // Written anew after every pause of the redraws: a crash of the machine may cost the last
    // state, which the next redraw writes again, so the bytes are not forced to disk.
    plat::AtomicWriteOptions opt;
    opt.sync = false;
    if (plat::WriteFileAtomic(file.Path, file.Json, opt) != plat::AtomicWriteResult::Written) {
        reportOnce({Wi(L_NeZapsSoubor) + " " + file.Path});
        return;
    }
    // After a success the next failure is reported again.
    gWriteErrorShown = false;
}

void WebJsonReset() { gWriteErrorShown = false; }

// ---- TJsonWriter ----

void TJsonWriter::separate() {
    // A value right after its key takes no comma. In {"a":1,"b":2} the key a finds the level still
    // empty, its value only clears afterKey_, and the key b adds the comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // Outside any bracket there is no list to separate, so the outermost value gets no comma.
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
}

void TJsonWriter::open(char bracket) {
    // The comma belongs to the enclosing level, so it is settled before the new level is pushed.
    separate();
    out_ += bracket;
    first_.push_back(true);
}

void TJsonWriter::close(char bracket) {
    out_ += bracket;
    // The enclosing level was marked as used when this one was opened, so its next entry gets a
    // comma. Closing without an open level is not allowed, as pop_back needs an element.
    first_.pop_back();
}

void TJsonWriter::BeginObject() { open('{'); }
void TJsonWriter::EndObject() { close('}'); }
void TJsonWriter::BeginArray() { open('['); }
void TJsonWriter::EndArray() { close(']'); }

void TJsonWriter::Key(std::string_view name) {
    separate();
    quoted(name);
    out_ += ':';
    // Set after separate, which would otherwise take the key itself for a value and leave out its
    // comma.
    afterKey_ = true;
}

void TJsonWriter::String(std::string_view utf8) {
    separate();
    quoted(utf8);
}

void TJsonWriter::String(const QString& text) {
    const QByteArray b = text.toUtf8();
    String(std::string_view(b.constData(), static_cast<size_t>(b.size())));
}

void TJsonWriter::Number(double value) {
    separate();
    if (!std::isfinite(value)) value = 0;  // JSON has no form for them
    char b[32];
    // to_chars gives the shortest text that reads back as the same number and ignores the locale,
    // so the decimal sign is a point: 0.1 stays 0.1.
    const auto r = std::to_chars(b, b + sizeof b, value);
    out_.append(b, r.ptr);
}

void TJsonWriter::Number(int64_t value) {
    separate();
    out_ += std::to_string(value);
}

void TJsonWriter::quoted(std::string_view s) {
    out_ += '"';
    for (char ch : s) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or more and pass through unchanged. Where
        // char is signed they would be negative and be taken for control characters without this
        // conversion.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out_ += b;
                } else {
                    out_ += ch;
                }
        }
    }
    out_ += '"';
}
