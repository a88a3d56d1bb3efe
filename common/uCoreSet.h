#pragma once
// The collector engine's output: lines for the screen log, record lines for the temporary day
// file and the data-folder day files, the activity record in its day-log and database forms,
// and the lines of the UDP barcode broadcast. Callable from the main thread, the device threads
// and the timer thread; failures become red screen lines or error-log lines, never exceptions.
#include "platform/AnsiCodec.h"
#include "common/uXmlUtils.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

// Screen colours, 0xBBGGRR (red in the low byte).
enum : int32_t {
    clScrBlack = 0x000000,
    clScrRed = 0x0000FF,
    clScrGreen = 0x008000,
    clScrPurple = 0x800080,
    clScrOlive = 0x008080,
    clScrNavy = 0x800000,
};

// ---- Screen log ----

// One queued line of the screen log.
struct TCoreLmScrRec {
    AnsiString S;        // 8-bit text, no control characters but TAB
    int32_t Color = 0;   // 0xBBGGRR
    bool Tab = false;    // laid out in the screen log's tab columns
};

// Lines in arrival order. Lock: csScrLines guards CoreLmScr on every access (recursive, so the
// screen log may hold it while it calls CoreLmScr_Free or CoreLmScr_Take).
extern std::vector<TCoreLmScrRec> CoreLmScr;
extern std::recursive_mutex csScrLines;

extern std::atomic<bool> AddLiToScrRun;  // AddLiToScr is appending
extern std::atomic<bool> ScrLiNew;       // a line was appended since the screen log last took them
extern std::atomic<bool> ScrFlushGo;     // queue lines whatever the screen mode
extern std::atomic<int32_t> ScrMode;     // 0 no updates, 1 summary counters (default), 2 detail lines

// Queues one line when the screen mode is 2 or ScrFlushGo is set. Control characters other than
// TAB become blanks, so a line never breaks the screen log or the supervision mirror.
void AddLiToScr(std::string_view text, int32_t color, bool tab);
// The same whatever the screen mode (lines that must reach the screen log in every mode).
void AddLiToScrForced(std::string_view text, int32_t color, bool tab);
// AddLiToScr of "yyyy-mm-dd hh:nn:ss" (now) + TAB + text.
void AddLiToScrDT(std::string_view text, int32_t color, bool tab);
// Empties the queue unless a line is being appended at this moment.
void CoreLmScr_Free();
// Takes every queued line and leaves the queue empty in one step under csScrLines; ScrLiNew is
// cleared before the take, so a line added after it keeps its flag and waits for the next take.
std::vector<TCoreLmScrRec> CoreLmScr_Take();

// ---- Day-file output ----

// Serialises every writer of today's temporary day file (recursive; the 20-second move
// try-locks it and moves nothing while it is held).
extern std::recursive_mutex csTempFile;
// The data.xml lock: an HTTP answer that reads a day file of the data folder holds it (waiting
// for it up to 20 s), and the 20-second move of the temporary day files takes it after
// csTempFile (lock order: csTempFile, then csDataXml; the move only tries csTempFile).
extern std::recursive_timed_mutex csDataXml;

// Writes one record line into today's temporary day file and returns the writer's result code
// once the flush to disk that carries the record has returned: records of threads that write at
// the same moment share one open, one flush and one close (group commit), so a returned record
// survives a crash of the program. Codes 2 to 7 show a red screen line naming the folder or file.
// A failure raised inside the write is code 6 with its screen line.
//
// A record that cannot be written is not lost: it waits in memory, in order, and every later
// write (and DayFilePendingFlush) first writes what waits. The first failure of a run of them and
// the end of the run are written to the error log. While records wait, a new one goes behind
// them; the result is then the code of the failed retry.
int AddToTempFile(std::string_view line);
// The same for the data-folder day file of the date; the write itself takes no lock (the
// exclusive open keeps writers of one file apart), a failed record waits as above.
int AddToDataFile(std::string_view line, TDateTime date);
// Runs `then` once every record handed to AddToTempFile so far is in the temporary day file: at
// once when none waits, else right after the last of them has been written. For requests that
// may only go out once their record is safe (the terminal's next barcode).
void AfterTempFileWritten(std::function<void()> then);
// Writes the waiting records now; returns how many still wait. The 20-second move calls it
// before it moves the temporary files.
size_t DayFilePendingFlush();
// Records waiting, and (tests) forgetting them.
size_t DayFilePendingCount();
// Records handed to AddToTempFile whose flush has not begun yet.
size_t DayFileQueuedCount();
void DayFilePendingDrop();

// A record line built by walking the field list of one day-log type (uLogFiles's DayLogRecTypes:
// lrtp and the header code, LRTS_ANY for a type of any code): "Time", "LRTP" and "LRTS" from
// the arguments, then each field of the list with the value of that name in `values` (empty
// when not given), every value through CsvFieldAdd. An unknown type gives an empty line.
struct TRecFieldVal {
    std::string_view name;
    AnsiString value;
};
AnsiString DayLogRecLine(int lrtp, int hdrLrts, std::string_view time, std::string_view lrts,
                         std::initializer_list<TRecFieldVal> values);

// Appends "<name>" + escaped value + "</name>".
void XmlElemAdd(AnsiString& xml, std::string_view name, std::string_view value);

// ---- Rows of table `log` ----

// The row's date-time text: "yyyy-mm-dd hh:nn:ss.zzz".
AnsiString DbLogDTStr(TDateTime time);
// Queues one row through the database module's AddToDbThrLog (nothing without a database
// module); an error text handed back is shown as the red dated screen line " " + error.
void DbLogRowAdd(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2, const AnsiString& nm,
                 const AnsiString& inp, const AnsiString& val, const AnsiString& xml);

// ---- Activity record (day-log type 2/0F and its row of table `log`) ----

// The record line with the time of day of `time` ("?????" for no workplace, "?" for no activity).
AnsiString ActRecLine(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                      std::string_view barState, int32_t actId, int32_t inCount, TDateTime time);
// The row's xmlmix: "<root>" + ActName, BarSig, BarStt, ID, Count, ActLe + "</root>", each only
// when given (non-empty, not -1); empty when none is.
AnsiString ActDbLogXml(std::string_view actName, int32_t barSig, std::string_view actLen, int32_t inCount,
                       int32_t actId, std::string_view barState);

// The activity record with the time of day of `time`, into today's temporary file.
void ActToTempFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                   std::string_view barState, int32_t actId, int32_t inCount, TDateTime time);
// The same record; a time of another day goes into the data-folder file of that day.
void ActToDayFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                  std::string_view barState, int32_t actId, int32_t inCount, TDateTime time);
// Queues the activity row with the current time / the given time. -1 numbers and empty texts
// are left out of xmlmix; nothing given gives an empty xmlmix. A database error handed back is
// shown as a red dated screen line.
void ActToDbLog(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode);
void ActToDbLogDT(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                  int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode,
                  TDateTime time);

// ---- UDP barcode broadcast ----

// Complete lines (with CR LF) waiting for the UDP sender, in arrival order.
// Lock: csBarUdpStr guards aBarUdpStr; held only for one append or one take.
extern std::vector<AnsiString> aBarUdpStr;
extern std::mutex csBarUdpStr;
extern std::atomic<bool> BarUdpNew;  // a line was appended

// The UDP barcode line: <xml Len="n" BarCode="..." TvkName="..." ... /> + CR LF, each piece only
// when given (non-empty text, number other than -1), values XML-escaped; n counts the
// characters from '<' to the closing '>', its own digits included.
AnsiString BarUdpLineMake(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                          int32_t actId, std::string_view barState, std::string_view barCode);
// When the broadcast is on (UdpSw), appends the line to aBarUdpStr and sets BarUdpNew.
void BarCodeToAddUdpStr(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                        int32_t actId, std::string_view barState, std::string_view barCode);

// ---- Test seam ----
// The temporary-file writer behind AddToTempFile: one batch of record lines with one flush
// (AddLinesToTempFi of uLogFiles by default). Set only while no other thread writes.
using TTempLinesWriter = int (*)(std::span<const AnsiString> lines);
extern TTempLinesWriter TempLinesWriter;
