#pragma once
// The whole-operation options of the page "Celý provoz" and of the activities' sub-page
// "Automatické přidání", without widgets: one table binds each check box, radio button and edit
// box to its value of the settings, and the three shifts are kept a closed ring of 24 hours.
// Every stored change marks area 1 (nothing before loading has finished).
#include "configuration/uSetModel.h"

#include <QStringList>

#include <array>
#include <vector>

// ---- Option controls bound to one value each ----

enum class TOptKind { Check, Radio, Edit };

struct TGlobOption {
    const char* object;   // the control's name
    const char* caption;  // its caption (UTF-8); an edit box has none
    TOptKind kind;
    bool TSetGlob::*flag = nullptr;      // check box or radio button
    bool radioValue = true;              // a radio button is ticked when the flag holds this
    AnsiString TSetGlob::*text = nullptr;  // edit box (8-bit text)
};

// Every bound control of the pages, in the order of the pages.
const std::vector<TGlobOption>& GlobOptions();
// The option of a control name; nullptr when none.
const TGlobOption* FindGlobOption(const QString& object);

// What the control shows for the settings: a check box or radio button ticked, an edit box's text.
bool OptionTicked(const TSetGlob& g, const TGlobOption& o);
QString OptionText(const TSetGlob& g, const TGlobOption& o);
// A click on a check box or radio button (its new state) or a change of an edit box's text:
// the value is stored and area 1 marked. A radio button that is unticked stores nothing (its
// partner stores the value).
void OptionClicked(TSetModel& m, const TGlobOption& o, bool ticked);
void OptionEdited(TSetModel& m, const TGlobOption& o, const QString& text);

// ---- Shifts ----

// The six up-downs with an edit box each: the colour-warning percentage and the shift hours.
enum class TUpDownId { Idle, OdS1, DoS1, OdS2, DoS2, OdS3, DoS3 };
constexpr std::array<TUpDownId, 6> kShiftUpDowns{TUpDownId::OdS1, TUpDownId::DoS1, TUpDownId::OdS2,
                                                 TUpDownId::DoS2, TUpDownId::OdS3, TUpDownId::DoS3};
// The stored value an up-down shows (NoteColorStat or a shift hour).
int& UpDownValue(TSetGlob& g, TUpDownId id);
int UpDownValue(const TSetGlob& g, TUpDownId id);
inline int UpDownMin(TUpDownId) { return 0; }
inline int UpDownMax(TUpDownId id) { return id == TUpDownId::Idle ? 100 : 23; }

// Hours of a shift from its first to its last whole hour: 6..13 is 8, 22..5 is 8; a shift over
// the whole day (to = from - 1) counts 0.
int ShiftLenHours(int from, int to);
std::array<int, 3> ShiftLengths(const TSetGlob& g);
// The length labels: the number followed by " hodin".
std::array<QString, 3> ShiftLenTexts(const TSetGlob& g);
// The red warning when the three lengths do not add up to 24 hours; empty when they do.
QString ShiftSumWarning(const TSetGlob& g);
// The shift time labels: "1 - od 06:00 do 13:59 hod:min".
QStringList ShiftTimeTexts(const TSetGlob& g);

// An up-down reached position p: marks area 1; the colour warning stores its percentage; a
// shift hour in 0..23 is stored and moves its neighbour in the ring (a start moves the previous
// shift's end, an end the next shift's start).
void SetShiftBoundary(TSetModel& m, TUpDownId id, int p);

// ---- Up-down edit boxes ----

enum class TBoxColour { Normal, Lime, Red };

// What a key released in an up-down's edit box does (key 13 is Enter; leaving the box counts as
// Enter without colour).
struct TUpDownEditStep {
    bool apply = false;        // the position became value: store it (SetShiftBoundary)
    int position = 0;          // the up-down's position afterwards
    bool setText = false;      // the box shows text
    QString text;
    bool setColour = false;    // the box takes colour
    TBoxColour colour = TBoxColour::Normal;
};
TUpDownEditStep UpDownEditApply(const QString& boxText, int keyCode, bool colourOn, int min, int max, int position);
constexpr int kKeyEnter = 13;
