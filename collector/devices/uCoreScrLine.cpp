/*
 * Builds the tab-separated screen line of a workplace event and queues it. ScrModulLineText walks
 * the column table aScrCol, gets the text of each switched-on column from cell and lets ScrColAdd
 * cut and append it. ScrModulLine adds the index check, the colour and the copy to the start
 * journal.
 */
#include "collector/devices/uCoreScrLine.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

// The position of a row is its column number in cell, so a row that is moved or inserted needs the
// same change there.
std::array<TScrColRec, ScrColCount> aScrCol = {{
    {KordelIni::LogToScreen::DateTime, 25, "DatumACas", "Datum a čas"},
    {KordelIni::LogToScreen::InOutText, 20, "VyslanoPrijato", "Vysláno\\Přijato"},
    {KordelIni::LogToScreen::InOutColor, 0, nullptr, "IOColr"},
    {KordelIni::LogToScreen::ModulName, 30, "JmenoModulu", "Jméno modulu"},
    {KordelIni::LogToScreen::GroupName, 25, "JmenoSkupiny", "Jméno skupiny"},
    {KordelIni::LogToScreen::IPAdr, 18, "IPadresa", "IP Adresa"},
    {KordelIni::LogToScreen::EthPort, 10, "Port", "Port"},
    {KordelIni::LogToScreen::InNum, 8, "CisloVstupu", "Vstup"},
    {KordelIni::LogToScreen::InCount, 12, "StavCitace", "Stav čítače"},
    {KordelIni::LogToScreen::InStat, 40, "StavVstupu", "Stav vstupu"},
}};

void ScrColAdd(AnsiString& Line, const AnsiString& Value, int Width) {
    if (Value.empty()) return;
    // A value of 30 characters in a column of 25 loses its last 5; a shorter one is not padded. A
    // negative width counts as 0 and leaves just the TAB.
    Line.append(Value, 0, Width < 0 ? 0 : static_cast<size_t>(Width));
    Line += '\t';
}

namespace {

AnsiString kindText(char kind) {
    switch (kind) {
        case 'A': return L_Prijatox;
        case 'Q': return L_Vyslano;
        case 'S': return L_ZmenaStavu;
        case 'W': return L_VysPrij;
        case 'X': return L_Automat;
        default: return {};
    }
}

AnsiString cell(int col, const TModulRec& r, bool useClone, char kind, const AnsiString& text, int32_t counter,
                uint8_t newState, uint8_t oldState, uint16_t inNum) {
    switch (col) {
        case 0: return FormatDateTime("yyyy-mm-dd hh:nn:ss", Now(), vFmtISO);
        case 1: return kindText(kind);
        // The colour column has no text, so ScrColAdd adds nothing for it, even when it is
        // switched on.
        case 2: return {};
        case 3: return useClone ? r.CloneName : r.ModulName;
        case 4: return r.GroupName;
        case 5: return r.getText(r.ConMode == 1 ? &TModulRec::IpGetAdrX : &TModulRec::IpAdresa);
        case 6: return AnIntToStr(r.EthPort);
        case 7: return AnIntToStr(inNum);
        case 8: return counter == -1 ? AnsiString(" - ") : AnIntToStr(counter);
        case 9:
            // Without an input number the event text takes the state column. With one, the column
            // shows "- 1 -" for an unchanged state 1 and "0 > 1" for a change from 0 to 1.
            if (inNum == 0) return text;
            if (newState == oldState) return "- " + AnIntToStr(newState) + " -";
            return AnIntToStr(oldState) + " > " + AnIntToStr(newState);
        default: return {};
    }
}

}  // namespace

AnsiString ScrModulLineText(int Ndx, bool UseClone, char Kind, const AnsiString& Text, int32_t Counter,
                            uint8_t NewState, uint8_t OldState, uint16_t InNum) {
    if (!TvkNdxOk(Ndx)) return {};
    const TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    AnsiString line;
    for (int i = 0; i < ScrColCount; ++i) {
        const TScrColRec& c = aScrCol[static_cast<size_t>(i)];
        if (c.Sw) ScrColAdd(line, cell(i, r, UseClone, Kind, Text, Counter, NewState, OldState, InNum), c.Width);
    }
    // For an input event the text was not used in the state column, so it follows here as the raw
    // value.
    if (InNum != 0) ScrColAdd(line, Text, ScrRawWidth);
    return line;
}

void ScrModulLine(int Ndx, bool UseClone, char Kind, int32_t Color, const AnsiString& Text, int32_t Counter,
                  uint8_t NewState, uint8_t OldState, uint16_t InNum) {
    if (!TvkNdxOk(Ndx)) {
        AddLiToScr(LngAn("SpatnyIndexModul", "Špatný index modulu"), clScrRed, false);
        return;
    }
    const AnsiString line = ScrModulLineText(Ndx, UseClone, Kind, Text, Counter, NewState, OldState, InNum);
    AddLiToScr(line, Color, true);
    // The journal gets the same built line, so its time matches the screen.
    if (StartInfoRun) StartInfoStrAdd(false, line);
}
