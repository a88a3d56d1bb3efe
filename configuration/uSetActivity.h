#pragma once
// The activity dialog without its widgets: an edit copy of one activity as the dialog's boxes
// hold it (texts as typed), the presets of a new activity, the conversions back into the record
// on "Ok", the group list's editing, the labels that follow the boxes, and the hand-made
// activity record that the dialog appends to the collector's day file. Nothing reaches the model
// before Apply, so "Storno" leaves it as it was.
#include "configuration/uSetModel.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

#include <vector>

class TdmDbAdoGlob;

// One item of the group check list.
struct TGroupItem {
    QString Text;
    bool Checked = false;
    bool operator==(const TGroupItem&) const = default;
};

// The dialog's controls.
struct TActivityForm {
    bool Active = true;  // "Aktivní": the node's check box
    QString Name;
    QString BeginCode, EndCode;
    bool AutoEnd = false;
    QString BegTOut = "0", EndTOut = "10";
    int TypCre = 0;  // radio index: 0 "Neurčeno", 1 "Výrobní", 2 "Nevýrobní"
    int TypSrv = 0;  // 0 "Neurčeno", 1 operator, 2 product, 3 downtime
    std::vector<TGroupItem> Groups;
    QString ChosenGroup = "---";  // label of the group clicked last
    bool ActEvalSw = false;
    bool Cycles = false;  // "počet výrobků nebo cyklů" rather than minutes
    QString Act100perc = "480", ActMaxLen = "600", ActRedPerc = "50";
    bool ActInsSw = false;
    QString ActInsLen = "10", ActInsPerc = "50";
    bool SpeedChe = false;
    QString SpeedReq = "10", SpeedInt = "10";
    // The page of the hand-made record.
    QStringList Workplaces;  // the workplace names, each once (letter case ignored)
    int Workplace = -1;
    TDateTime RecDate = 0, RecTime = 0;
    int BeginEnd = 0;  // 0 begin, 1 end
};

class TActivityEdit {
public:
    // row: the activity to edit, or -1 for a new one. An edit of a row outside the list opens
    // nothing (Valid() is false).
    TActivityEdit(const TSetModel& m, int row);

    bool Valid() const { return valid_; }
    bool IsNew() const { return row_ < 0; }
    int Row() const { return row_; }
    TActivityForm F;

    // ---- Texts that follow the boxes ----
    // The read-only groups box: each checked group followed by ", ".
    QString GroupsText() const;
    // The label beside the target value: "počet minut" or "počet cyklů".
    QString TargetLabel() const;
    // "(h:mm)" of the maximal length; a text that is no integer shows the length the dialog
    // opened with.
    QString MaxLenLabel() const;
    // The red "???" beside the speed: the text is no number above 0.
    bool SpeedWarning() const;

    // ---- The group list ----
    // The groups of the other activities that this one does not have yet.
    QStringList GroupChoices() const;
    // "OK - Přidat": a new, unchecked item unless the text is empty or the list has it already
    // (letter case ignored). A name that cannot be kept in the settings file is refused: the
    // reason is returned (empty otherwise).
    QString AddGroup(const QString& text);
    // A click on an item whose check state is now `checked`: the label shows it, and when no
    // item is left checked the default group is checked (added when missing).
    void GroupClicked(int index, bool checked);
    // "OK - Smazat": the last item named like the label goes, the label shows "---".
    void DeleteGroup();

    // ---- "Ok" ----
    // Empty when the dialog may close, else the message. The name is one that may become a
    // section name, and no other activity bears it (letter case ignored).
    QString CheckClose() const;
    // The record as the dialog gives it back (the previous values where a box holds no number).
    TvstActivityRec Record() const;
    // Writes the record into the list (a new one at its end), marks the activities changed.
    // Returns the row.
    int Apply(TSetModel& m) const;

private:
    const TSetModel& m_;
    int row_ = -1;
    bool valid_ = true;
    TvstActivityRec prev_;  // the previous values (zero for a new activity)
    int maxLenOpened_ = 600;
};

// Reads a number as the speed box is read: every ',' and '.' stands for the decimal separator.
bool ParseLocaleFloat(const QString& text, double& value);

// ---- The hand-made activity record ----

struct TActRecResult {
    bool Written = false;  // the line is in its day file
    QString File;          // the file it went to (or failed to go to)
    QString FileError;     // why it is not written
    bool DbWanted = false; // data rows are stored in the database
    QString DbError;       // why its `log` row is not written
    // The message for the user: what was written where, or what failed.
    QString Text() const;
    bool Ok() const { return Written && DbError.isEmpty(); }
};

// Appends one activity record (type 2/0F, BarSig, ActID and InCount -1) with the time of day of
// `time` to the day file of its date: today's goes into the collector's temporary day file (the
// collector moves it into its data folder), another day's straight into that day's file of the
// data folder. Both files are opened the way the collector opens them, without sharing; a file
// the collector holds for a moment is tried again for up to waitMs. When data rows are stored in
// the database (the model's DataToDB) and db is given, the row of table `log` follows at once,
// with the record's time.
TActRecResult WriteHandActRecord(const TSetModel& m, TdmDbAdoGlob* db, const AnsiString& tvk, const AnsiString& act,
                                 bool end, const AnsiString& code, TDateTime time, int waitMs = 2000);
