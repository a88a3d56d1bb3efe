#pragma once
// The local mirror of the collector's files and the fetch thread that fills it, one request at
// a time: from the collector's HTTP server (data.xml, note.xml) or, in shared-folder mode, from
// the folder the collector copies its files into.
//
// Mirror layout under CfgDirLo: the day files in LogDataDir (byte for byte the collector's),
// Kordel.ini and Ostiva.ini in "LocalSet/" (the previous Kordel.ini kept as "OldKordel.ini"), a
// day file being fetched block by block in "LocalTemp/". A local file that disagrees with the
// collector's is never overwritten: it is renamed "Err" + n + name and fetched anew.
//
// Hand-over between the fetch thread and the main thread:
// - While WebThreadRun is set the main thread starts no scheduling step, so FetchFiList, the
//   block state, FileListRun, FetchNote, KordelIniFetched and the running kind's AnyFeState
//   entry belong to the thread. The thread's last shared writes are AnyFeState (3), then
//   FetchDoneDue, then WebThreadRun (cleared), all with release semantics; the main thread
//   reads them with acquire semantics before it touches anything above.
// - csFetchHandOver (uWebGlob.h) guards what the main thread may read at any moment:
//   OnlineTextBlock, FetchProgress, StartWinLbl3, WebThreadBusy(Until), the online-until time
//   and the three message buffers; held for one string or value operation only.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"
#include "reporting/data/uTimeoutManager.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef xmlDoc* xmlDocPtr;
typedef struct _xmlNode xmlNode;
typedef xmlNode* xmlNodePtr;

// ---- Fetch kinds and their states ----
constexpr int FetchKindCount = 6;  // 0 today, 1 yesterday, 2 list, 3 older file, 4 Kordel.ini, 5 note
enum TFetchState : uint8_t { feIdle = 0, feWanted = 1, feRunning = 2, feFinished = 3, feTakeOver = 4 };
extern std::array<std::atomic<uint8_t>, FetchKindCount> AnyFeState;
extern std::atomic<bool> WebThreadRun;
extern std::atomic<bool> FetchDoneDue;
extern std::atomic<bool> FetchEnabled;
// Asks a running fetch thread to end after its current attempt (program end, tests).
extern std::atomic<bool> WebThreadTerminate;
// Sets WebThreadTerminate and waits up to waitMs until no fetch thread runs any more, then clears
// it; false when one still runs. The window calls it before it goes, so that no fetch thread
// outlives what it reports to, nor stops half-way through writing the mirror at the program's end.
bool WebThreadsEnd(int waitMs);

// ---- Settings of the fetch (Tarvex.ini; set at start-up) ----
extern bool CliMonReadShare;   // shared-folder mode
extern QString ShareDataDir;   // the shared folder, ending with '/'
extern QString CmdLiToCore;    // base address of the collector's HTTP server, ending with '/'
extern int32_t FetchBlockMax;  // block size in kB; below 1: whole files
extern bool UserDataSw;        // the day files live in UserDataDir
// Bounds of one HTTP GET in milliseconds: connecting, and the whole transfer.
extern std::atomic<long> InetConnectTimeout;
extern std::atomic<long> InetTotalTimeout;

// ---- Owned by the running thread (see above) ----
extern QStringList FetchFiList;  // day files still to fetch, taken last-first
extern QString BlockFiName;      // the file fetched block-wise; empty when none
extern int32_t BlockNo;
extern int64_t BlockSeek;
extern int64_t BlockLastRead;
extern bool BlockRun;
extern bool BlockContinue;       // another block of BlockFiName is wanted
extern bool FileListRun;         // a file list is being worked off

// The one pending note of the hour detail window. Pending is its own flag: the hour is the clock
// hour of the note's day (its file FiName), so no hour value can stand for "none".
struct tFetchNote {
    bool Pending = false;  // a note waits for its answer or its time-out
    int32_t Hod = 0;       // clock hour 0..23
    QString FiName;
    AnsiString TvkName;
    AnsiString Text;
    TDateTime ToThr = 0;  // until when the answer is awaited
    bool Sent = false;    // the request is under way
    bool OK = false;      // the collector stored it
    int32_t Err = -1;     // 1: the collector refused it
};
extern tFetchNote FetchNote;

// ---- Guarded by csFetchHandOver ----
struct TFetchProgress {
    int32_t FileMin = 0, FileMax = 0, FilePos = 0;
    bool FileChanged = false;
    int32_t BlockMin = 0, BlockMax = 0, BlockPos = 0;
    bool BlockChanged = false;
};
extern TFetchProgress FetchProgress;
extern AnsiString OnlineTextBlock;  // new lines of today's day file, for the on-line state
extern QStringList StartWinLbl3;    // texts for the start window's second line, in order
extern bool WebThreadBusy;
extern TDateTime WebThreadBusyUntil;
void SetOnlineDataUntil(TDateTime t);
TDateTime GetOnlineDataUntil();

// Every fetch global back to its start value (program start, tests).
void FetchGlobalsReset();

// ---- Names ----
// "Log" + six digits + ".tvkd" or ".csv": the only names of the collector's answers that may
// become local day files.
bool IsDayLogName(const QString& name);
// The list requests "logxxxxxx.tvkd" and "logxxxxxx.csv".
bool IsListName(const QString& name);
// Today's or yesterday's day file, either extension.
bool IsTodayOrYesterdayName(const QString& name);
bool IsTodayName(const QString& name);

// A list was read into FetchFiList: its progress and the start window's closing "...".
void FileListSet();
// The file progress back at its first position.
void FileProgressToStart();

// ---- Mirror files ----
// Renames folder + name to folder + "Err" + n + name, n the first free number from 1; the new
// path, empty when the rename failed.
QString RenameFiToErr(const QString& folder, const QString& name);
// The same; when either text is given, both are appended to the renamed file between lines of
// 30 '-' (the local file's control text, then the head of the received data).
QString RenameFiToErrInfo(const QString& folder, const QString& name, const AnsiString& fileTail,
                          const AnsiString& dataHead);

// ---- Transport ----
// One GET (libcurl, both time-outs of above). The body for status 200 or 302; "Status:" + the
// code for another status, "Status:" alone when no complete answer came (no connection, a
// dropped connection, a time-out); empty only when no transfer could be set up.
AnsiString InetGetUrl(const QString& url);

// A data.xml answer of the collector read for the merge. The answer is a few lines of XML around
// one CDATA section that holds a whole day file: only the XML around it is parsed, and the
// section's bytes stay where they arrived, to be decoded once, straight into the file.
class TCoreAnswer {
public:
    TCoreAnswer() = default;
    ~TCoreAnswer();
    TCoreAnswer(const TCoreAnswer&) = delete;
    TCoreAnswer& operator=(const TCoreAnswer&) = delete;

    // Reads an answer whose bytes outlive this object. False when it is no well-formed document
    // with a root element; Error() then says why when that is known.
    bool Read(std::string_view bytes);
    xmlDocPtr Doc() const { return doc_; }
    const AnsiString& Error() const { return error_; }
    // The text of the first CDATA section of node: the received bytes of the answer's data
    // section, or what the XML reader made of another one; empty when node has none.
    std::string_view CDataOf(xmlNodePtr node) const;

private:
    xmlDocPtr doc_ = nullptr;
    xmlNodePtr slot_ = nullptr;  // stands in for the data section in the parsed document
    std::string_view data_;      // the data section's bytes, in the answer
    AnsiString error_;
};

class TWebThread {
public:
    // Marks the kind running and WebThreadRun set.
    explicit TWebThread(int fetchType);

    int ThreadStateNo = -1;
    AnsiString FeDataStr;
    bool VenOK = false;
    bool VenErr = false;
    QString ThrFeName;
    int64_t ThrFeSize = -1;
    AnsiString ThrFeText;
    QString ThrFeURL;
    TTimeoutManager ThrFeToutMgr;
    int onDataCnt = 0;
    bool ThrFeRun = false;

    // Runs Execute on a thread of its own, which frees the object at its end.
    void Start();
    void Execute();

    void HttpGetExecuteProc();
    void ShareDirExecuteProc();
    void HttpGet_onData();
    void ShareDir_onData();

    // Merges a data.xml answer to the request of name with size into the mirror; every problem
    // becomes one alert and puts the online-until time to 0.
    static void AddCoreToLocalData(const TCoreAnswer& answer, const QString& name, int64_t size);
    // Copies one file, or for a list name the index Ostiva.ini, from the shared folder.
    void ShareDir_AddCoreToLocalData(const QString& name, int64_t size);

    // The collector's index of its day files (the local copy of Ostiva.ini), walked year by
    // year, month by month, day by day in ascending order.
    int64_t OstivaFiSize(const QString& name) const;
    bool OstivaFirstFi(QString& name, int64_t& size);
    bool OstivaNextFi(QString& name, int64_t& size);

private:
    void attemptLoop(bool share);
    void finish();
    std::string ostivaBytes_;  // the index as read; empty when none is open
    bool ostivaOpen_ = false;
    std::vector<std::pair<QString, int64_t>> ostivaFiles_;
    size_t ostivaPos_ = 0;
};
