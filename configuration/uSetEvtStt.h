#pragma once
// The system-state dialog without its widgets: an edit copy of one state (the watched
// workplaces, the actions it calls, the activity codes that end an inactivity, its times), the
// "|A|B|" lists of the settings file, the code items "code" + U+00A0 + "(activity)", the labels
// that repeat values on the type pages, and the close check. Nothing reaches the model before
// Apply.
#include "configuration/uSetModel.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TCheckItem {
    QString Text;
    bool Checked = false;
    bool operator==(const TCheckItem&) const = default;
};

// The no-break space between a code and its activity in a code item.
inline constexpr char16_t kCodeItemSep = 0x00A0;

struct TEvtSttForm {
    bool Active = true;
    QString Name;
    int Type = 0;  // 0 "Nečinnost" (Idle), 1 "Prostoj" (downtime), 2 "Neaktivita" (inactivity)
    std::vector<TCheckItem> Workplaces;  // every workplace of the list
    QStringList Actions;                 // the action lists' items: "" then every action name
    int BeginAct = 0, EndAct = 0;        // selected items (0: none)
    std::vector<TCheckItem> Codes;       // two code items per activity
    QString BegOffTi = "2", EndOnTi = "1", MaxCall = "1", ToutHoldOn = "0";
};

class TEvtSttEdit {
public:
    // row: the state to edit, or -1 for a new one; an edit of a row outside the list opens
    // nothing (Valid() false).
    TEvtSttEdit(const TSetModel& m, int row);
    bool Valid() const { return valid_; }
    bool IsNew() const { return row_ < 0; }
    TEvtSttForm F;

    // The captions of the type pages, in the type combo's order.
    static QStringList TypeNames();
    // The stored type word of a combo index.
    static AnsiString TypeWord(int index);
    // The combo index of a stored type word ("downtime" 1, "inactivity" 2, anything else 0).
    static int TypeIndex(const AnsiString& word);

    // The checked workplaces, in list order (the list beside the check list).
    QStringList WatchedWorkplaces() const;
    // The checked code items, in list order (their list; its last is shown selected).
    QStringList ChosenCodeItems() const;
    // The code of a code item: its text up to the first no-break space.
    static QString CodeOf(const QString& item);

    // "|" + each text + "|"; "|" alone for none.
    static AnsiString FramedList(const QStringList& texts);
    // Whether "|" + text + "|" stands in a framed list.
    static bool InFramedList(const AnsiString& list, const QString& text);

    QString BeginActionText() const;
    QString EndActionText() const;
    QString TypeText() const { return TypeNames().value(F.Type); }

    // Empty when "Ok" may close the dialog, else the message: a name is required, it must be
    // one that can be kept in the settings file, and no other state may bear it (letter case
    // ignored; also when an edited state is renamed).
    QString CheckClose() const;
    TvstEvtSttRec Record() const;
    // Writes the state into the list (a new one at its end), marks the states changed; the row.
    int Apply(TSetModel& m) const;

private:
    const TSetModel& m_;
    int row_ = -1;
    bool valid_ = true;
    TvstEvtSttRec prev_;
};
