/*
 * Turns what a device reports on its own into screen lines, log records and barcode evaluations.
 * AutoTxReceived_e passes count and barcode frames to their handlers, while input changes arrive
 * through LQInputsChange. A count frame leaves its piece difference in the workplace record for
 * one second, and a barcode arriving within that time takes it along, so the count has to come
 * first. The barcode handler also keeps the sequence number it expects next.
 */
#include "collector/devices/uTvkOnEvent.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreScrLine.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

#include <exception>

// The extra 1 is the step from the highest value to zero: with CntMaxX 65535, Prev 65530 and Value
// 4 the result is 10.
int32_t TvkCntDiff(int32_t Value, int32_t Prev, int32_t CntMaxX) {
    if (Prev < 0) return 0;
    if (Prev <= Value) return Value - Prev;
    return CntMaxX + Value + 1 - Prev;
}

namespace {

AnsiString bit(bool b) { return b ? "1" : "0"; }

TModulRec* tvkAt(int ndx) { return TvkNdxOk(ndx) ? &aTvkCore[static_cast<size_t>(ndx)] : nullptr; }

// The workplace for the next-barcode request; a failure goes to the error log under `label`.
void nextBarcode(int ndx, const char* label) {
    // Exceptions end here so that the barcode handler still reaches its last step, the update of
    // the expected number.
    try {
        CoreDevEngine->NextBarcodeQueue(ndx);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString(label) + e.what());
    } catch (...) {
        AddStrToLogFi(AnsiString(label) + "?");
    }
}

}  // namespace

// ---- Records of an input change ----

void InputChangeToTempFile(int Ndx, uint16_t InNum, bool Old, bool New) {
    const TModulRec* r = tvkAt(Ndx);
    if (!r) return;
    AddToTempFile(DayLogRecLine(2, 0x10, FormatDateTime("hh:nn:ss", Now(), vFmtISO), "10",
                                {{"ModulName", r->ModulName},
                                 {"GroupName", r->GroupName},
                                 {"IPAdr", r->getText(&TModulRec::IpAdresa)},
                                 {"EthPort", AnIntToStr(r->EthPort)},
                                 {"InNum", AnIntToStr(InNum)},
                                 {"InStatO", bit(Old)},
                                 {"InStatN", bit(New)}}));
}

void InputChangeToDbLog(int Ndx, uint16_t InNum, bool Old, bool New) {
    TModulRec* r = tvkAt(Ndx);
    if (!r) return;
    AnsiString xml = "<root>";
    XmlElemAdd(xml, "Old", bit(Old));
    // The first row after a configuration load carries the workplace's address data.
    if (r->CfgSave.exchange(false)) {
        // The exchange cleared the flag as it read it, so later rows go without these elements
        // until the flag is set again.
        const AnsiString ip = r->getText(&TModulRec::IpAdresa);
        if (!r->GroupName.empty()) XmlElemAdd(xml, "GroupName", r->GroupName);
        if (!ip.empty()) XmlElemAdd(xml, "IPAdr", ip);
        if (!r->MacAdresa.empty()) XmlElemAdd(xml, "MacAdr", r->MacAdresa);
        if (r->EthPort != -1) XmlElemAdd(xml, "EthPort", AnIntToStr(r->EthPort));
    }
    xml += "</root>";
    DbLogRowAdd(DbLogDTStr(Now()), 2, "10", r->ModulName, AnIntToStr(InNum), bit(New), xml);
}

// ---- Events ----

void TTvkOnEventObj::LQInputsChange(const TIOsChngRec& list) {
    // Shorter lists are ignored, and entries after the third are neither compared nor reported.
    if (list.size() < 2) return;
    const size_t considered = list.size() < 3 ? list.size() : 3;
    bool any = false;
    for (size_t i = 0; i < considered; ++i) any = any || list[i].old != list[i].new_;
    if (!any) return;
    TModulRec* r = tvkAt(EV_HwNo);
    if (!r) return;

    // Screen output and recording have separate try blocks, so a failure in the first does not
    // stop the second. The digits 3 and 4 in the note tell which one failed.
    AnsiString notes;
    try {
        for (size_t i = 0; i < considered; ++i) {
            const TioChngRec& c = list[i];
            if (c.old == c.new_) continue;
            ScrModulLine(EV_HwNo, false, 'S', clScrGreen, "", -1, c.new_ ? 1 : 0, c.old ? 1 : 0,
                         static_cast<uint16_t>(i + 1));
        }
    } catch (const std::exception& e) {
        notes += AnsiString(" 3 ") + e.what();
    }

    try {
        // The bound makes a question about the third input false when the list has only two
        // entries, instead of reading past its end.
        auto changed = [&](size_t i) { return i < considered && list[i].old != list[i].new_; };
        // The flags decide whether to record at all; after that every changed input among those
        // considered is written. If inputs 1 and 2 change and only SaveAutoNotify2 is set, both
        // get a record.
        if (Debug || (r->SaveAutoNotify2 && changed(1)) || (r->SaveAutoNotify3 && changed(2))) {
            for (size_t i = 0; i < considered; ++i) {
                if (!changed(i)) continue;
                const uint16_t in = static_cast<uint16_t>(i + 1);
                InputChangeToTempFile(EV_HwNo, in, list[i].old, list[i].new_);
                InputChangeToDbLog(EV_HwNo, in, list[i].old, list[i].new_);
            }
        }
    } catch (const std::exception& e) {
        notes += AnsiString(" 4 ") + e.what();
    }
    if (!notes.empty()) AddStrToLogFi("LQInputsChange " + notes);
}

void TTvkOnEventObj::LQInputBarCount(uint8_t sig, const AnsiString& data) {
    (void)sig;
    TModulRec* r = tvkAt(EV_HwNo);
    if (!r || data.size() != 7) return;
    // The difference expires after this second, so an older count is not attached to a later
    // barcode.
    r->BarTimeInc = IncMilliSecond(Now(), 1000);
    // The reading is in bytes 1 and 2, high byte first: 0x01 0x2C gives 300. The casts keep bytes
    // above 127 from turning negative.
    const int32_t reading = static_cast<uint8_t>(data[1]) * 256 + static_cast<uint8_t>(data[2]);
    r->BarCout = TvkCntDiff(reading, r->CntInRun[1], r->CntMaxX);
}

void TTvkOnEventObj::LQInputBarCode(uint8_t sig, const AnsiString& data) {
    TModulRec* r = tvkAt(EV_HwNo);
    if (!r) return;
    AnsiString code = data;
    while (!code.empty() && static_cast<uint8_t>(code.back()) < 32) code.pop_back();
    // Control characters and 255 are spelled out as numbers, which also serves as the test below:
    // a code with byte 5 inside becomes "AB<5>C", differs from the received text and is reported
    // as a reading failure.
    AnsiString shown;
    for (char ch : code) {
        const auto u = static_cast<uint8_t>(ch);
        if (u < 32 || u == 255)
            shown += "<" + AnIntToStr(u) + ">";
        else
            shown += ch;
    }
    // -1 tells the evaluation that no count frame came within the last second.
    const int32_t count = Now() < r->BarTimeInc.load() ? r->BarCout.load() : -1;

    if (code.empty() || code != shown) {
        AddLiToScrDT(LngAn("IdentPorPriCtCarK", "Identifikována porucha při čtení čárového kódu od") + " " + r->ModulName,
                     clScrRed, false);
        AddLiToScr("\t" + LngAn("PrijataData", "Přijatá data") + " : |" + shown + "|", clScrRed, false);
        nextBarcode(EV_HwNo, "LQInputBarCode SetLeBarArr 2 ");
    } else {
        bool taken = false;
        // A frame repeated with the same number (the terminal resends what it thinks was lost)
        // is evaluated once.
        if (sig != r->LastSig) {
            // The number is stored before the evaluation, so a repeat is skipped even if the
            // evaluation throws.
            r->LastSig = sig;
            taken = CoreDevEngine->EvalAndBarStrToLog(EV_HwNo, sig, code, count);
        }
        // With 7 expected and 10 received, three codes are reported lost. A lower number passes
        // without a message if its code was taken.
        const int32_t expected = r->BarSig;
        if (sig != expected) {
            if (sig > expected) {
                AddLiToScrDT(LngAn("IdentZtratCarKod", "Identifikována ztráta čárového kódu od") + " " + r->ModulName +
                                 ". " + LngAn("PocetZtracKodu", "Počet ztracených kódů") + " : " +
                                 AnIntToStr(sig - expected),
                             clScrRed, false);
            } else if (!taken) {
                // A repeat of the previous number ends here too: 5 comes again while 6 is
                // expected, and taken has stayed false.
                AddLiToScrDT(AnU8("Identifikována porucha při čtení pořadového čísla čárového kódu od ") + r->ModulName,
                             clScrRed, false);
                AddLiToScr("\t" + AnU8("Přijatý kód : ") + AnIntToStr(sig) + " data : |" + shown + "|", clScrRed, false);
                nextBarcode(EV_HwNo, "LQInputBarCode SetLeBarArr 1 ");
            }
        }
    }
    // Numbers run from 0 to 255 and start over. The step is made for an unreadable code as well,
    // otherwise the next frame would be reported as a loss.
    r->BarSig = sig == 255 ? 0 : sig + 1;
}

bool TTvkOnEventObj::AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) {
    (void)Err;
    if (S97.INST_ACK == VarnelAckCount)
        LQInputBarCount(S97.SIG, S97.DATA);
    else if (S97.INST_ACK == VarnelAckBarCode)
        LQInputBarCode(S97.SIG, S97.DATA);
    return true;
}
