/*
 * Turns a workplace record into the dialog's box texts and writes the accepted texts back over the
 * record. Numbers stay text while they are edited, so the copy back parses each one and falls back
 * to a preset or to the stored value when a box holds none. UnitDialogRefusal belongs before
 * UnitDialogToNode, which checks no names and replaces unusable numbers without a message. The
 * calculators and labels work on their arguments alone and touch no record.
 */
#include "configuration/uUnitSettings.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "configuration/uSetDlg.h"

#include <climits>

namespace {

QString num(int64_t v) { return QString::number(v); }

QString portCaption() { return LngWi("TcpPort", "TCP Port :"); }

// The port box of the chosen connection, and the port a box that holds no number gives.
const QString& portBox(const TUnitDlgState& s, int& fallback) {
    // The check on "Ok" and the copy into the record both choose the box here, so the port that is
    // checked is the port that is stored. Modes other than 1 and 2 use the last box.
    switch (s.cbbConMode) {
        case 1: fallback = 8181; return s.eIpPortGet;
        case 2: fallback = 10101; return s.eIpPortApi;
    }
    fallback = 10001;
    return s.eIpPortSpi;
}

}  // namespace

TEvalDlgValues EvalFromRecord(const TvstTVKonRec& r) {
    TEvalDlgValues v;
    v.cbColorSw = r.HodColorSw;
    v.rbCycl = r.MinOrCycl;
    v.threshold = num(r.ShiftRedPerc);
    for (size_t k = 0; k < 3; ++k) {
        // The boxes count from 0 and the record's arrays from 1: box 0 belongs to shift 1,
        // HodShiftNo[1].
        v.edtWrShiftNo[k] = num(r.HodShiftNo[k + 1]);
        v.edtSumShiftNo[k] = num(r.Shift100perc[k + 1]);
    }
    v.chkHourSpdShow = r.HodSpdShow;
    return v;
}

void EvalToRecord(const TEvalDlgValues& v, TvstTVKonRec& r) {
    r.HodColorSw = v.cbColorSw;
    r.MinOrCycl = v.rbCycl;
    for (size_t k = 0; k < 3; ++k) {
        r.HodShiftNo[k + 1] = Box16Or(v.edtWrShiftNo[k], r.HodShiftNo[k + 1]);
        r.Shift100perc[k + 1] = BoxIntOr(v.edtSumShiftNo[k], r.Shift100perc[k + 1]);
    }
    r.HodSpdShow = v.chkHourSpdShow;
    r.ShiftRedPerc = BoxIntOr(v.threshold, 50);
}

TEvalDlgValues NewEvalValues() {
    TEvalDlgValues v;
    v.edtWrShiftNo = {"30", "30", "30"};
    v.threshold = "50";
    v.edtSumShiftNo = {"480", "540", "420"};
    return v;
}

void UnitDialogFillLists(TUnitDlgState& s, const TSetData& d, int editedRow) {
    s.cbbGroupItems.clear();
    s.fNames.clear();
    for (size_t i = 0; i < d.Units.size(); ++i) {
        const TvstTVKonRec& r = d.Units[i].R;
        const QString group = Wi(r.PvGroup);
        if (!s.cbbGroupItems.contains(group, Qt::CaseInsensitive)) s.cbbGroupItems << group;
        // The edited workplace's own name is left out, otherwise it would count as taken when the
        // dialog closes with the name unchanged. -1 matches no row, so a new workplace is compared
        // with all of them.
        if (static_cast<int>(i) != editedRow) s.fNames << Wi(r.TvkName);
    }
    if (!s.cbbGroupItems.contains(L_Nezarazene, Qt::CaseInsensitive)) s.cbbGroupItems << L_Nezarazene;
}

TUnitDlgState NewUnitDialog(const TSetData& d) {
    TUnitDlgState s;
    s.cbbGroup = s.GroupOnShow = L_Nezarazene;
    s.eIpAddrSpi = "192.168.1.254";
    s.eIpAddrApi = "127.0.0.1";
    s.eIpPortSpi = "10001";
    s.eIpPortGet = "8181";
    s.eIpPortApi = "10101";
    s.edtExtBarPort = "10001";
    s.eval = NewEvalValues();
    s.edtIn1multi = "1";
    s.edtIn1Unit = "ks";
    s.edtIn1WorkDelOff = s.edtIn2WorkDelOff = "1";
    s.edtIn1WorkCntOff = s.edtIn2WorkCntOff = "1";
    s.edtIn1WorkCntOn = s.edtIn2WorkCntOn = "2";
    s.chkAlarmShow = true;
    s.edtADinHi = {"1010", "1010", "1010"};
    s.edtADinLo = {"1000", "1000", "1000"};
    UnitDialogFillLists(s, d, -1);
    return s;
}

TUnitDlgState UnitDialogFromNode(const TSetData& d, int row) {
    TUnitDlgState s;
    // at() throws for a row outside the list; a negative row becomes a huge index and throws as
    // well.
    const TSetNode<TvstTVKonRec>& node = d.Units.at(static_cast<size_t>(row));
    const TvstTVKonRec& r = node.R;
    UnitDialogFillLists(s, d, row);
    s.eName = s.NameOnShow = Wi(r.TvkName);
    s.eCode = Wi(r.TvkCode);
    s.cbbGroup = s.GroupOnShow = Wi(r.PvGroup);
    // A stored mode outside 0..2 is shown as 0, and "Ok" then stores that 0. The API mode and the
    // work source below are treated alike.
    s.cbbConMode = r.ConMode >= 0 && r.ConMode <= 2 ? r.ConMode : 0;
    s.eMacAddr = Wi(r.MacAddr);
    // The record has a single address and a single port. All the boxes start from them, so
    // changing the connection shows the same values, and the copy back reads the chosen
    // connection's boxes alone.
    s.eIpAddrSpi = s.eIpAddrApi = Wi(r.IpAdr);
    s.eIpPortSpi = s.eIpPortGet = s.eIpPortApi = num(r.IpPort);
    s.chkExtBarStrSw = r.ExtBarStrSw;
    s.edtExtBarIpAdr = Wi(r.ExtBarIpAdr);
    s.edtExtBarPort = num(r.ExtBarPort);
    s.apiMode = r.ApiMode >= 0 && r.ApiMode <= 2 ? r.ApiMode : 0;
    s.chkAutoEndIgnor = r.AutoEndIgnor;
    s.cbActive = node.Checked;
    s.edtS_N = SnBoxAndLabel(r.ProductID, r.SerialNo).first;

    s.eval = EvalFromRecord(r);
    for (size_t k = 0; k < 3; ++k) {
        s.edtADinHi[k] = num(r.ADLoHi[k + 1].Hi);
        s.edtADinLo[k] = num(r.ADLoHi[k + 1].Lo);
    }
    s.chkShiftCros = r.ShiftCrosSw;
    s.edtShiftCros = num(r.ShiftCrosPerc);

    s.cbIn1ifIn2on = r.In1ifIn2on;
    s.edtIn1multi = DecimalText(r.In1multi);
    s.edtIn1Unit = Wi(r.In1unit);
    s.chkIn1PerMinShow = r.In1PerMinShow;
    s.chkIn1OnOff = r.In1OnOff;
    s.chkIn1OnAs1p = r.In1OnAs1p;
    s.cbSaveAutoNotify2 = r.SaveAutoNotify2;
    s.workSource = r.No012WorkMode >= 0 && r.No012WorkMode <= 2 ? r.No012WorkMode : 0;
    // Two buttons cover this mode, so any value but 2 selects the first; the copy back limits it
    // the same way.
    s.in1WorkMode = r.In1WorkMode == 2 ? 2 : 1;
    s.edtIn1WorkDelOff = num(r.In1WorkDelOff);
    s.edtIn1WorkCntOff = DecimalText(r.In1WorkCntOff);
    s.edtIn1WorkCntOn = DecimalText(r.In1WorkCntOn);
    s.in2WorkMode = r.In2WorkMode == 2 ? 2 : 1;
    s.edtIn2WorkDelOff = num(r.In2WorkDelOff);
    s.edtIn2WorkCntOff = num(r.In2WorkCntOff);
    s.edtIn2WorkCntOn = num(r.In2WorkCntOn);
    s.chkAlarmShow = r.AlarmShow;
    s.chkAlarmHide = r.AlarmHide;
    s.edtAlarmStr = Wi(r.AlarmStr);
    s.rb1Alarm = !r.AlarmMode;
    s.cbSaveAutoNotify3 = r.SaveAutoNotify3;
    s.chkAutoNotifyOff = r.AutoNotifyOff;
    // A note stored twice is listed once, and "Ok" then stores the shortened list. Notes differing
    // in letter case both stay.
    for (const AnsiString& note : r.NotePreSet)
        if (!s.lstNotePreSet.contains(Wi(note))) s.lstNotePreSet << Wi(note);
    return s;
}

QString UnitDialogRefusal(const TUnitDlgState& s) {
    QString lines;
    if (s.eName.isEmpty()) lines += LngWi("NeniZadanNazev", "Není zadán název.") + "\n";
    if (s.cbbGroup.isEmpty()) lines += LngWi("NeniZadanaSkupin", "Není zadána skupina.") + "\n";
    if (!s.eName.isEmpty()) {
        // A taken name is reported as such without asking CheckEntityName, so it is not refused
        // for two reasons at once. An empty name has its own line above and skips both tests.
        bool taken = false;
        for (const QString& other : s.fNames) taken = taken || SameEntityName(s.eName, other);
        if (taken)
            lines += NameExistsText(s.eName) + "\n";
        else if (const QString why = CheckEntityName(s.eName); !why.isEmpty())
            lines += why + "\n";
    }
    int fallback = 0;
    // Just the chosen connection's port can refuse; text left in the other port boxes does not
    // keep the dialog open.
    lines += Refuse16Bit(portBox(s, fallback), portCaption());
    return lines + RefusePerHourBoxes(s.eval.edtWrShiftNo);
}

void UnitDialogToNode(const TUnitDlgState& s, TSetNode<TvstTVKonRec>& node) {
    TvstTVKonRec& r = node.R;
    r.AnyChSave = true;
    r.TvkName = An(s.eName);
    r.TvkCode = An(s.eCode);
    // The node may hold an earlier record, and this dialog has no boxes for these fields, so they
    // are emptied explicitly.
    r.VirtNameA.clear();
    r.VirtNameB.clear();
    r.VirtFuncCnt.clear();
    r.VirtFuncStt.clear();
    r.PvGroup = An(s.cbbGroup);

    r.ConMode = s.cbbConMode;
    r.MacAddr = An(s.eMacAddr);
    int fallback = 0;
    const QString& port = portBox(s, fallback);
    // A box without a number takes the chosen connection's preset, not the port stored before: an
    // empty box in mode 1 stores 8181.
    r.IpPort = Box16Or(port, static_cast<uint16_t>(fallback));
    // Mode 1 has no address box, so the record keeps the address it had.
    if (s.cbbConMode == 2)
        r.IpAdr = An(s.eIpAddrApi);
    else if (s.cbbConMode != 1)
        r.IpAdr = An(s.eIpAddrSpi);
    r.ExtBarStrSw = s.chkExtBarStrSw;
    r.ExtBarIpAdr = An(s.edtExtBarIpAdr);
    r.ExtBarPort = BoxIntOr(s.edtExtBarPort, 10001);
    r.ApiMode = s.apiMode;
    r.AutoEndIgnor = s.chkAutoEndIgnor;
    node.Checked = s.cbActive;

    EvalToRecord(s.eval, r);
    r.ShiftCrosSw = s.chkShiftCros;
    r.ShiftCrosPerc = BoxIntOr(s.edtShiftCros, 20);

    r.In1ifIn2on = s.cbIn1ifIn2on;
    r.In1multi = BoxDecimalOr(s.edtIn1multi, 1.0);
    r.In1unit = An(s.edtIn1Unit);
    r.In1PerMinShow = s.chkIn1PerMinShow;
    r.In1OnOff = s.chkIn1OnOff;
    r.In1OnAs1p = s.chkIn1OnAs1p;
    r.AutoNotifyOff = s.chkAutoNotifyOff;
    r.SaveAutoNotify2 = s.cbSaveAutoNotify2;

    r.No012WorkMode = s.workSource;
    r.In1WorkMode = s.in1WorkMode == 2 ? 2 : 1;
    r.In1WorkDelOff = BoxIntOr(s.edtIn1WorkDelOff, r.In1WorkDelOff);
    r.In1WorkCntOff = BoxDecimalOr(s.edtIn1WorkCntOff, r.In1WorkCntOff);
    r.In1WorkCntOn = BoxDecimalOr(s.edtIn1WorkCntOn, r.In1WorkCntOn);
    r.In2WorkMode = s.in2WorkMode == 2 ? 2 : 1;
    r.In2WorkDelOff = BoxIntOr(s.edtIn2WorkDelOff, r.In2WorkDelOff);
    // The counts of input 2 are whole numbers, while those of input 1 may have decimals.
    r.In2WorkCntOff = BoxIntOr(s.edtIn2WorkCntOff, r.In2WorkCntOff);
    r.In2WorkCntOn = BoxIntOr(s.edtIn2WorkCntOn, r.In2WorkCntOn);

    r.AlarmShow = s.chkAlarmShow;
    r.AlarmHide = s.chkAlarmHide;
    r.AlarmStr = An(s.edtAlarmStr);
    r.AlarmMode = !s.rb1Alarm;
    r.SaveAutoNotify3 = s.cbSaveAutoNotify3;

    const auto [product, serial] = StrToIntPair(s.edtS_N);
    // Both numbers are replaced together or not at all; a pair that PortRangeOk does not accept
    // leaves the stored one in place.
    if (PortRangeOk(product, serial)) {
        r.ProductID = product;
        r.SerialNo = serial;
    }
    for (size_t k = 0; k < 3; ++k) {
        r.ADLoHi[k + 1].Hi = BoxIntOr(s.edtADinHi[k], r.ADLoHi[k + 1].Hi);
        r.ADLoHi[k + 1].Lo = BoxIntOr(s.edtADinLo[k], r.ADLoHi[k + 1].Lo);
    }
    r.NotePreSet.clear();
    for (const QString& note : s.lstNotePreSet) r.NotePreSet.push_back(An(note));
}

QString UnitAddressNote(const TUnitDlgState& s) {
    // Nothing is checked for Http Get, nor for the XML API with apiMode 2. apiMode matters in mode
    // 2 alone, so a value left from that page does not silence the check of mode 0.
    if (s.cbbConMode == 1 || (s.cbbConMode == 2 && s.apiMode == 2)) return {};
    const QString ip = (s.cbbConMode == 2 ? s.eIpAddrApi : s.eIpAddrSpi).trimmed();
    const QString demo = LngWi("ObaRezimDEMO", ": sběr dat spustí pracoviště v režimu DEMO (simulované zařízení)");
    QString lines;
    if (TvkIpAdrInvalid(An(ip)))
        lines += LngWi("IpAdresa", "IP adresa") + " " + ip + LngWi("JeNeplatna", " je neplatná") + demo + "\n";
    if (s.cbbConMode == 0) {
        bool ok = false;
        const int port = s.eIpPortSpi.trimmed().toInt(&ok);
        // Text such as "80a" or an empty box fails the conversion and is reported like a port out
        // of range.
        if (!ok || TvkPortInvalid(port))
            lines += LngWi("TcpPortX", "TCP port") + " " + s.eIpPortSpi.trimmed() + LngWi("JeNeplatny", " je neplatný") +
                     demo + "\n";
    }
    return lines.trimmed();
}

QString RefusePerHourBoxes(const std::array<QString, 3>& boxes) {
    QString lines;
    for (size_t k = 0; k < 3; ++k)
        lines += Refuse16Bit(boxes[k], LngWi("PoHodinachSmena", "Po hodinách, směna") + " " + num(int64_t(k + 1)) + " :");
    return lines;
}

// ---- What the dialog computes while open ----

QString QuantityText(bool cycles) {
    return cycles ? LngWi("pocetCyklu", "počet cyklů") : LngWi("pocetMinut", "počet minut");
}

// ShiftFromPerHour divides by this percent, so it must not be 0: "0" and "150" both give 50.
int ShiftEdtPerc(const QString& redThreshold) {
    const int v = BoxIntOr(redThreshold, 50);
    return v >= 1 && v <= 100 ? v : 50;
}

QString RedThresholdEcho(const QString& redThreshold) { return "(" + redThreshold + "%)"; }

TShiftSummary ShiftSummary(const QString& target, int perc, bool cycles) {
    const int64_t v = BoxIntOr(target, 480);
    // m holds hundredths of the unit, so the percent is divided out only when a label is formed. A
    // target of 420 at 75 % gives m = 31500: 31500 / 100 = 315 minutes, 31500 / 6000 = 5 hours,
    // 315 % 60 = 15, shown as "315 (5:15)".
    const int64_t m = v * perc;
    TShiftSummary out;
    if (cycles) {
        out.minimum = num(m / 100);
    } else {
        out.time = QString::asprintf("(%lld:%.2lld)", static_cast<long long>(v / 60), static_cast<long long>(v % 60));
        out.minimum = QString::asprintf("%lld (%lld:%.2lld)", static_cast<long long>(m / 100),
                                        static_cast<long long>(m / 6000), static_cast<long long>((m / 100) % 60));
    }
    return out;
}

std::array<QString, 3> PerHourFromShift(const std::array<QString, 3>& perHour, const std::array<QString, 3>& targets,
                                        const std::array<int, 3>& lengths, int perc) {
    std::array<QString, 3> out = perHour;
    for (size_t k = 0; k < 3; ++k) {
        const int64_t len = lengths[k];
        // The length is a divisor below, so a shift without hours is passed over.
        if (len == 0) continue;
        // A target box without a number counts as the full length in minutes, 480 for 8 hours.
        const int64_t v = BoxIntOr(targets[k], static_cast<int>(len * 60));
        // Both divisions drop the remainder: 540 at 50 % over 8 hours gives 270, then 270 / 8 =
        // 33.
        out[k] = num(v * perc / 100 / len);
    }
    return out;
}

std::array<QString, 3> ShiftFromPerHour(const std::array<QString, 3>& perHour, const std::array<int, 3>& lengths,
                                        int perc) {
    std::array<QString, 3> out;
    for (size_t k = 0; k < 3; ++k) {
        const int64_t h = BoxIntOr(perHour[k], 30);
        // The reverse of PerHourFromShift, but not exact after its rounding: 33 per hour over 8
        // hours at 50 % gives 528, not the 540 it came from. A length of 0 gives "0" here instead
        // of keeping a box, and perc must not be 0.
        out[k] = num(h * lengths[k] * 100 / perc);
    }
    return out;
}

std::pair<int, int> StrToIntPair(const QString& text) {
    int pos = 0;
    const int n = static_cast<int>(text.size());
    auto isDigit = [&](int i) { return text[i] >= QChar('0') && text[i] <= QChar('9'); };
    auto nextRun = [&]() {
        while (pos < n && !isDigit(pos)) ++pos;
        // A minus sign is skipped like any other non-digit, so "-7/8" gives 7 and 8, and -1 can
        // only mean that no number was found.
        if (pos >= n) return -1;
        int64_t v = 0;
        // The value is capped at INT_MAX after each digit, so a run of any length can overflow
        // neither the 64-bit sum nor the int returned.
        for (; pos < n && isDigit(pos); ++pos) v = std::min<int64_t>(v * 10 + text[pos].digitValue(), INT_MAX);
        return static_cast<int>(v);
    };
    const int first = nextRun();
    // Both calls move the same pos, so the second continues where the first stopped and must come
    // after it. "12" alone gives 12 and -1.
    const int second = first < 0 ? -1 : nextRun();
    return {first, second};
}

QString SnLabel(const QString& box) {
    const auto [product, serial] = StrToIntPair(box);
    const QString pair = num(product) + "/" + num(serial);
    // Tested before the range, so a text lacking a number gets its own message and -1 is not shown
    // as part of a pair.
    if (product == -1 || serial == -1) return LngWi("nelzePouzitJakoS", "nelze použít jako S/N");
    if (PortRangeOk(product, serial)) return "OK (S/N = " + pair + ")";
    return LngWi("neplatneSN", "neplatné S/N (") + pair + ")";
}

std::pair<QString, QString> SnBoxAndLabel(int productId, int serialNo) {
    if (productId < 0 || serialNo < 0)
        return {"-/-", LngWi("nebyloNicZadanoA", "nebylo nic zadáno ani načteno")};
    const QString pair = num(productId) + "/" + num(serialNo);
    if (PortRangeOk(productId, serialNo)) return {pair, QString()};
    return {"?/?", pair + LngWi("NeplatneCislo", " neplatné číslo")};
}

// The fallback of -1 puts text without a number on the same side as a negative number, so one
// comparison covers both.
bool DecimalWarning(const QString& text) { return BoxDecimalOr(text, -1) < 0; }

TInputWarnings InputWarnings(bool autoNotifyOff, bool save2, bool save3) {
    TInputWarnings w;
    // No warning shows unless autoNotifyOff is set. With it and save2 alone, lbl102, lbl106 and
    // the shared lbl104 are on, while lbl103 and lbl105 stay off.
    w.lbl102 = w.lbl106 = autoNotifyOff && save2;
    w.lbl103 = w.lbl105 = autoNotifyOff && save3;
    w.lbl104 = autoNotifyOff && (save2 || save3);
    return w;
}

// Duplicates are accepted here and stored on "Ok"; UnitDialogFromNode drops the repeats when the
// dialog is next filled.
void AddNotePreset(QStringList& list, const QString& text) { list << text.trimmed(); }
