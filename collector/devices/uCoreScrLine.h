#pragma once
// The screen line of a workplace event and the columns of the screen log. Any thread may build
// and queue a line: it reads the workplace record and the column table (both unchanged while
// monitoring runs) and queues through the locked queue of uCoreSet.
#include "platform/AnsiCodec.h"

#include <array>
#include <cstdint>

// One column of the screen log. The switch is read at start-up from Kordel.ini [LogToScreen]
// under the key (default on), before any device thread runs; the caption is looked up in the
// language file under CaptionKey (CaptionKey null: the default is fixed).
struct TScrColRec {
    const char* Key;
    int Width;  // characters
    const char* CaptionKey;
    const char* CaptionDefault;  // UTF-8
    bool Sw = true;
};
constexpr int ScrColCount = 10;
extern std::array<TScrColRec, ScrColCount> aScrCol;

// The raw-value cell after the columns: its width in a workplace line and in the header line,
// and its caption.
constexpr int ScrRawWidth = 25;
constexpr int ScrRawHeaderWidth = 12;
constexpr const char* ScrRawCaptionKey = "RawHodnota";
constexpr const char* ScrRawCaptionDefault = "Raw hodnota";

// Cuts the value to the width and appends it followed by a TAB; an empty value appends nothing,
// not even the TAB.
void ScrColAdd(AnsiString& Line, const AnsiString& Value, int Width);

// The text of a workplace line, laid out in the switched-on columns (see ScrModulLine).
AnsiString ScrModulLineText(int Ndx, bool UseClone, char Kind, const AnsiString& Text, int32_t Counter,
                            uint8_t NewState, uint8_t OldState, uint16_t InNum);

// Queues the screen line of a workplace event in its colour with the tab flag, and while the
// start journal still takes lines, writes it there too. Kind: 'A' received, 'Q' sent, 'S' a
// change of state, 'W' request and reply, 'X' automatic; Counter -1 for none; InNum 0 for none.
// An index outside aTvkCore queues the red line "Špatný index modulu".
void ScrModulLine(int Ndx, bool UseClone, char Kind, int32_t Color, const AnsiString& Text, int32_t Counter,
                  uint8_t NewState, uint8_t OldState, uint16_t InNum);
