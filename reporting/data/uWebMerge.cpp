// The merge of one data.xml answer into the local mirror: a list answer refills the files to
// fetch, a file answer appends the new part of a day file after its control check, replaces
// Kordel.ini, or adds one block of an older day file to its temporary copy. Runs on the fetch
// thread; the first problem ends the merge and every message of it goes out as one alert.
#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebThread.h"

#include <libxml/tree.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace {

constexpr double kOnlineHoldMs = 80000.0;

xmlNodePtr firstElement(xmlNodePtr n) {
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

AnsiString nodeName(xmlNodePtr n) { return n && n->name ? AnsiString(reinterpret_cast<const char*>(n->name)) : ""; }

bool attr(xmlNodePtr n, const char* name, AnsiString& value) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return false;
    value = An(QString::fromUtf8(reinterpret_cast<const char*>(v)));
    xmlFree(v);
    return true;
}

AnsiString attrStr(xmlNodePtr n, const char* name, const AnsiString& def) {
    AnsiString v;
    return attr(n, name, v) ? v : def;
}

int64_t attrInt(xmlNodePtr n, const char* name, int64_t def) {
    AnsiString v;
    if (!attr(n, name, v)) return def;
    bool ok = false;
    const qlonglong r = QByteArray::fromStdString(v).trimmed().toLongLong(&ok);
    return ok ? r : -1;
}

AnsiString cdataOf(xmlNodePtr n) {
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_CDATA_SECTION_NODE && c->content)
            return DeCodeCData(reinterpret_cast<const char*>(c->content));
    return AnsiString();
}

// Every LF without a CR before it becomes CR LF.
AnsiString crlf(const AnsiString& in) {
    AnsiString out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
        out += in[i];
    }
    return out;
}

AnsiString q(const QString& s) { return "\"" + An(s) + "\""; }
AnsiString n2s(int64_t v) { return AnIntToStr(v); }

class TMerge {
public:
    TMerge(xmlDocPtr doc, const QString& name, int64_t size) : doc_(doc), Name_(name), Size_(size) {}
    void run();

private:
    void fail(const AnsiString& text) { err_ += text + "\r"; }
    void list(xmlNodePtr dir);
    void file(xmlNodePtr data);

    xmlDocPtr doc_;
    QString Name_;
    int64_t Size_;
    AnsiString err_;
    bool kordelWritten_ = false;
};

void TMerge::run() {
    const xmlNodePtr first = firstElement(xmlDocGetRootElement(doc_));
    if (!first) fail(LngAn("CoreFetchXMLNema", "CoreFetchXML nemá <root>"));
    else if (IsListName(Name_)) list(first);
    else file(first);
    if (!err_.empty()) {
        AddStrToAlerts(err_);
        SetOnlineDataUntil(0);
    } else if (kordelWritten_) {
        KordelIniFetched = true;
    }
}

void TMerge::list(xmlNodePtr dir) {
    if (nodeName(dir) != "dir") return fail(LngAn("CoreFetchXMLNema1", "CoreFetchXML nemá <dir>"));
    FetchFiList.clear();
    for (xmlNodePtr c = dir->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QString name = Wi(attrStr(c, "name", ""));
        const int64_t core = attrInt(c, "CoreFiSize", -1);
        if (!IsDayLogName(name)) {
            // Only day-log names ever become paths of the mirror.
            fail(AnU8("Odmítnuto jméno souboru v seznamu ") + q(name));
            continue;
        }
        {
            std::lock_guard g(csFetchHandOver);
            StartWinLbl3 << name;
        }
        const int64_t local = UserDataNotGet ? core : GetFiSize(LogDataDir + name);
        if (local == core) continue;
        // Today's and yesterday's files grow: a smaller copy is fetched on under its name, a
        // larger one no longer belongs to the collector's file.
        if (local >= 0 && (!IsTodayOrYesterdayName(name) || local > core)) RenameFiToErrInfo(LogDataDir, name, "", "");
        FetchFiList << name;
    }
    FileListSet();
}

void TMerge::file(xmlNodePtr dataNode) {
    if (nodeName(dataNode) != "data") return fail(LngAn("CoreFetchXMLNema2", "CoreFetchXML nemá <data>"));
    const xmlNodePtr node = firstElement(dataNode);
    if (!node) return fail(LngAn("CoreFetchXMLNema3", "CoreFetchXML nemá nod pro data"));
    const AnsiString kind = nodeName(node);
    if (kind != "day" && kind != "set")
        return fail(LngAn("CoreFetchXMLMaSp", "CoreFetchXML má špatné jméno nodu s daty <") + kind + ">");
    const bool isSet = kind == "set";

    const QString name = Wi(attrStr(node, "name", ""));
    const int64_t core = attrInt(node, "CoreFiSize", -1);
    int64_t localFi = attrInt(node, "LocalFiSize", -2);
    const int64_t signo = attrInt(node, "signo", -1);
    const int64_t seek = attrInt(node, "seek", -1);
    int64_t read = attrInt(node, "read", -1);
    const int64_t result = attrInt(node, "result", -1);
    int64_t size = Size_;

    if (localFi != size)
        return fail(LngAn("NeodpovidaSizepa", "Neodpovídá Size(parametr v HTTP-GET) a LocalFiSize(hodnota v XML)"));

    // The answered name becomes a local path, so it is checked before any file is touched: only
    // the requested day file, its older .csv form (the collector answers with it when it has no
    // .tvkd file of the day), or Kordel.ini itself.
    QString csvTwin = Name_;
    if (csvTwin.endsWith(".tvkd")) csvTwin = csvTwin.left(csvTwin.size() - 5) + ".csv";
    const bool nameOk = isSet ? name == "Kordel.ini" && Name_ == name
                              : IsDayLogName(name) && (name == Name_ || name == csvTwin);
    if (!nameOk)
        return fail(LngAn("NeodpovidaJmenoS", "Neodpovídá jméno souboru Name(parametr v HTTP-GET)") + " " + q(Name_) +
                    " " + LngAn("ANamehodnotaVXML", "a name(hodnota v XML)") + " " + q(name));
    // The .csv form answers for the file asked for; when it does not fit the request, it is not
    // the copy that request was made for, and the merge ends without a word.
    const bool twin = name != Name_;

    const QString folder = isSet ? CfgDirLo + "LocalSet/" : LogDataDir;
    const QString tempDir = CfgDirLo + "LocalTemp/";
    const bool block = seek > -1;
    const bool readOnly = UserDataNotGet && !isSet;
    bool lastBlock = false;
    if (block) {
        if (seek != BlockSeek)
            return fail(AnU8("Chybaná hodnota seek XML = ") + n2s(seek) + AnU8(" neodpovídá seek GET parametr = ") +
                        n2s(BlockSeek));
        // The block after the last one holds nothing; it still ends the file.
        const bool emptyEnd = read <= 0 && seek == core;
        if (emptyEnd) read = 0;
        if (!emptyEnd && result < 0) return fail(AnU8("Chyba při čtení bloku dat ze souboru ") + An(name));
        if (read < 0 || read > int64_t(FetchBlockMax) * 1024)
            return fail(AnU8("Chybná velikost přečteného bloku dat = ") + n2s(read) + " ze souboru " + An(name));
        BlockLastRead = read;
        lastBlock = BlockSeek + read == core;
        std::lock_guard g(csFetchHandOver);
        FetchProgress.BlockMax = FetchBlockMax > 0 ? static_cast<int32_t>((core / 1024) / FetchBlockMax) : 0;
        FetchProgress.BlockMin = 0;
    }
    if (!block && localFi >= 0 && core >= 0 && core < localFi && !isSet) {
        // The collector's file is shorter than ours: its history was rewritten.
        if (readOnly)
            return fail(AnU8("Nesedí velikost souboru. ") + An(name) + "\r" +
                        AnU8("Přepište soubor ve složce dat, souborem ze serveru"));
        RenameFiToErrInfo(folder, name, "", "");
        return fail(AnU8("Místní soubor je větší než soubor serveru, přejmenován soubor ") + An(folder + name));
    }
    if (localFi == -1) {
        if (QFile::exists(folder + name)) {
            if (isSet) {
                QFile::remove(folder + "Old" + name);
                QFile::rename(folder + name, folder + "Old" + name);
            } else if (readOnly) {
                fail(AnU8("Nesedí velikost souboru. ") + An(name) + "\r" +
                     AnU8("Přepište soubor ve složce dat, souborem ze serveru"));
            } else {
                RenameFiToErrInfo(folder, name, "", "");
            }
        }
        localFi = 0;
        size = 0;
    }
    AnsiString cheAttr;
    if (!attr(node, "CheStrSize", cheAttr)) return fail(LngAn("VCoreFetchXMLChy", "V CoreFetchXML chybí ") + "CheStrSize");
    const int64_t che = attrInt(node, "CheStrSize", -1);

    AnsiString data = cdataOf(node);
    if (data.rfind("<![CDATA[", 0) == 0) data.erase(0, 9);
    if (data.size() >= 3 && data.compare(data.size() - 3, 3, "]]>") == 0) data.resize(data.size() - 3);
    data = crlf(data);
    const int64_t len = static_cast<int64_t>(data.size());

    if (!block) {
        if (data.empty()) {
            if (UserDataNotGet) SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
            return;
        }
        const bool fits = che >= 0 && che <= len && len - che == core - size;
        const bool kordelLonger = name == "Kordel.ini" && size == 0 && che == 0 && len > core;
        if (!fits && !kordelLonger) {
            if (twin) return;
            return fail(LngAn("VCoreFetchXMLNes", "V CoreFetchXML nesedí velikost CData") + "\r" +
                        "CoreFiSizeInt=" + n2s(core) + " ParLoFiSize=" + n2s(size) +
                        " Length(StrCData)=" + n2s(len) + " CheStrSize=" + n2s(che));
        }
    } else if (len != read) {
        return fail("Nesedí velikost CData =" + n2s(len) + AnU8(" a velikost přečteného bloku dat ") + n2s(read));
    }

    const QString target = (block && !readOnly ? tempDir : folder) + name;
    for (const QString& dir : {folder, block ? tempDir : folder})
        if (!QDir().mkpath(dir))
            return fail(LngAn("NelzeVytvoritSlo", "Nelze vytvořit složku") + " " + q(dir));
    QFile f(target);
    const bool existed = f.exists();
    if (readOnly && !existed) return fail("Neexistuje soubor (1) " + An(target));
    if (!f.open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite))
        return fail(LngAn("NepodariloSeOtev", "Nepodařilo se otevřít soubor ") + An(target));
    const int64_t n = f.size();
    if (block) {
        if (n != seek) return fail(AnU8("Neodpovídá Seek a velikost dočasného souboru ") + An(target));
    } else {
        if (n != size) {
            // Nothing was written: a file opened only for this answer goes again.
            if (!existed) f.remove();
            if (twin) return;
            return fail(LngAn("NeodpovidaSizepa1", "Neodpovídá Size(parametr v HTTP-GET) a skutečná velikost souboru"));
        }
        if (che > 0) {
            const AnsiString ctl = GetLastLogLines(f.handle(), n);
            const AnsiString head = data.substr(0, static_cast<size_t>(che));
            if (ctl != head) {
                f.close();
                if (readOnly)
                    return fail(AnU8("Nesedí kontrolní data. Přepište dnešní soubor ve složce dat, souborem ze serveru"));
                RenameFiToErrInfo(folder, name, ctl, head);
                return fail(LngAn("NesediKontrolniD", "Nesedí kontrolní data, přejmenován soubor ") + An(target));
            }
            data.erase(0, static_cast<size_t>(che));
        }
        if (IsTodayName(name)) {
            std::lock_guard g(csFetchHandOver);
            OnlineTextBlock += data;
        }
    }
    int64_t written = static_cast<int64_t>(data.size());
    if (!readOnly) {
        written = 0;
        if (f.seek(block ? seek : n)) {
            const qint64 w = f.write(data.data(), static_cast<qint64>(data.size()));
            if (w < 0 || !f.flush())
                fail(AnU8("Chyba v při zápisu ") + An(f.errorString()) + "\r" + "Do souboru " + An(target));
            else
                written = w;
        }
    }
    f.close();
    AnsiString journal;
    if (IsTodayName(name) && localFi > 0)
        journal = data;
    else
        journal = FormatDateTime("hh:nn:ss", Now(), vFmtISO) + " FileName = " + An(name) +
                  ",  Data Length = " + n2s(static_cast<int64_t>(data.size()));
    if (block) journal += ", seek = " + n2s(seek) + ", No. = " + n2s(signo);
    if (!journal.empty() && journal.back() != '\r' && journal.back() != '\n') journal += "\r";
    AddEventsInfo(journal);
    SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
    if (!err_.empty()) return;
    if (written != static_cast<int64_t>(data.size()))
        return fail(AnU8("Podařilo se zapsat pouze (") + n2s(written) + ") z bloku délky (" +
                    n2s(static_cast<int64_t>(data.size())) + ") dat souboru " + q(name));
    if (block) {
        if (read != written)
            return fail(AnU8("Neodpovídá velikost přečteného (") + n2s(read) + AnU8(") a zapsaného (") + n2s(written) +
                        ") bloku dat souboru " + q(name));
        if (!lastBlock) {
            BlockContinue = true;
            return;
        }
        BlockFiName.clear();
        BlockRun = false;
        if (readOnly) return;
        const QString final = folder + name;
        if (QFile::exists(final) && !QFile::remove(final)) return fail("Nelze smazat soubor " + q(final));
        if (!QFile::rename(target, final))
            return fail(AnU8("Nelze přejmenovat soubor z ") + q(target) + " na " + q(final));
        std::lock_guard g(csFetchHandOver);
        FetchProgress.BlockPos = FetchProgress.BlockMin;
        FetchProgress.BlockChanged = true;
        return;
    }
    kordelWritten_ = isSet;
}

}  // namespace

void TWebThread::AddCoreToLocalData(xmlDocPtr doc, const QString& name, int64_t size) {
    TMerge m(doc, name, size);
    try {
        m.run();
    } catch (const std::exception& e) {
        AddStrToAlerts("Chyba v AddCoreToLocalData " + AnsiString(e.what()));
        SetOnlineDataUntil(0);
    }
}
