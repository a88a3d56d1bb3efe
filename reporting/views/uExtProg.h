#pragma once
// User-menu programs ([ExecItemList], [ExecItem - <name>] of Tarvex.ini): up to nine items of
// the main window's user menu, each starting a program of the user's with the chosen period as
// its arguments, or opening an address with the period as query parameters. A program's output
// is shown in the results window. One item runs at a time, on a worker thread of its own; the
// windows are changed on the main thread only.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// ---- Windows ----

// The main window's user menu "User" (miUser) and its items miU1..miU9 (k counted from 1).
class IUserMenu {
public:
    virtual ~IUserMenu() = default;
    virtual void UserMenuShow(bool visible, const QString& caption) { (void)visible, (void)caption; }
    virtual void UserItemShow(int k, bool visible, const QString& caption) { (void)k, (void)visible, (void)caption; }
    // Every visible item enabled or disabled.
    virtual void UserItemsEnable(bool enabled) { (void)enabled; }
};
IUserMenu& UserMenu();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallUserMenu(IUserMenu* menu);

// The results window TfExtProgRes: its memo mmo1 and its caption.
class IExtProgRes {
public:
    virtual ~IExtProgRes() = default;
    virtual bool ResVisible() { return false; }
    virtual void ResShow() {}
    virtual void ResCaption(const QString& caption) { (void)caption; }
    // The memo's lines, the caret on the last one.
    virtual void MemoShow(const QStringList& lines) { (void)lines; }
};
IExtProgRes& ExtProgRes();
void InstallExtProgRes(IExtProgRes* window);

// Opens an address in the system browser. Called on the worker thread; returns once the
// opener has handed the address over (or ExtProgEnding is raised): false when it could not
// be started.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const QString& url) = 0;
};
// The installed opener; without one, xdg-open found on the PATH.
IUrlOpener& UrlOpener();
void InstallUrlOpener(IUrlOpener* opener);

// ---- Commands ----

// Type of an ExecPath: 1 an address (http://, https://, file:///, any letter case), 0 a
// command line.
int ExtProgPathType(const QString& execPath);

// One end of the period as the programs get it: "YYYY-MM-DDTHH:NN" of the day `date` (whole
// days) plus `minute` minutes from its midnight (negative or past 1439 reach the days around).
QString ExtProgMomentText(TDateTime date, int minute);

// The period of the filter: its dates (the one-day list's day, or the from and to days) and
// its from and to minutes. False when a needed day is not selected.
struct TExtProgPeriod {
    TDateTime FromDate = 0, ToDate = 0;
    int MinFrom = 0, MinTo = 1439;
};
bool ExtProgPeriodNow(TExtProgPeriod& period);

// A command line cut into words: blanks and tabs separate them, double quotes hold blanks
// together and are dropped ("" inside quotes is one quote). No shell reads it.
QStringList ExtProgSplitCommand(const QString& commandLine);

// The address with the period as query parameters MeasureFrom and MeasureTo: joined with "?",
// or with "&" to a query the address has; placed before a fragment ("#...").
QString ExtProgUrlWithPeriod(const QString& url, const QString& from, const QString& to);

// What one click starts.
struct TExtProgCommand {
    int Type = 0;          // 0 a program, 1 an address
    QString Text;          // the command as the results window shows it
    QString Program;       // type 0: the program file (found on the PATH for a bare name)
    QStringList Args;      // type 0: its words, then "from=..." and "to=..."
    QString Url;           // type 1: the address with its query
};
TExtProgCommand ExtProgCommandFor(const QString& execPath, const TExtProgPeriod& period);

// ---- Results memo ----

// The lines of the results window's memo. Received text is cut at CR and at LF (a Linux
// program ends its lines with LF alone), empty lines left out; a line that has not ended
// yet waits for the rest of it, so output arriving in pieces is not cut in the middle of a
// line.
class TExtProgMemo {
public:
    // MemoSentAdd: the command's lines with ">| "; then lines are dropped from the top while
    // more than 20 remain.
    void SentAdd(const QString& text);
    // MemoRecvAdd: takes the text out of vs; its lines with "<| ". finished also ends the line
    // still open. With more than 30 lines, the top ones go until 20 remain.
    void RecvAdd(QString& vs, bool finished = false);
    const QStringList& Lines() const { return lines_; }
    void Clear();

private:
    void add(const QString& prefix, const QString& line);
    QStringList lines_;
    QString open_;  // received text after the last line end
};
TExtProgMemo& ExtProgMemo();

// ---- Running ----

// Output handed from the worker to the main thread, guarded by ExtProgOutputLock (held only
// while appending or while taking and clearing it).
extern std::mutex ExtProgOutputLock;
extern QString ExtProgOutput;
// An item runs (set by the click, cleared by the worker just before its end is posted).
extern std::atomic<bool> ExtProgRunning;
// Raised when the program closes: a worker stops waiting and ends.
extern std::atomic<bool> ExtProgEnding;

// Rebuilds the user menu from ExecMainItem, ExecItemLen and ExecItemNames.
void SetUserMenu();
// The click of miU1..miU9 by its component name ("miU1".."miU9") and the item name it shows.
void miUXClick(const QString& componentName, const QString& itemName);
// Starts the worker for a command (TExtProgThr); the click's step of it.
void ExtProgStart(const TExtProgCommand& command);
// Messages $040A (output came) and $0409 (the item ended), posted by the worker.
void MsgExtProgOutput();
void MsgExtProgEnded();
// The program closes: the worker stops waiting and is joined. Its program is left to end by
// itself (its next write fails once nobody reads).
void ExtProgShutdown();

// ---- Settings dialog TfExtProgSet ----

// ExecPath of the item; false when Tarvex.ini cannot be read (empty path then).
bool ExtProgReadPath(const QString& itemName, QString& path);
// "Uložit nastavení": the menu caption, the item list, the count (kept when countText is no
// number) and the item's path written; then SetUserMenu. False when a write failed or a name
// cannot become a section name (CheckSettingsName).
bool ExtProgSaveSettings(const QString& mainItem, const QStringList& names, const QString& countText,
                         const QString& itemName, const QString& execPath);
