#pragma once
// The journal of the queue of `log` rows: every queued row is appended to a file, and the writer
// thread notes there how many rows it has taken into a pass and how many of them are done (in the
// table, or refused by it as data). Rows that die with the process - still queued, or in a pass
// whose end was never noted - are read back by the next start, each once: rows no pass had taken
// are queued as they are; rows of the unfinished pass are marked to be looked up in the table
// first, because the pass may have reached it before the end.
//
// The file holds one line per entry. A row: 'R' (or 'C' for a row still to be looked up) and its
// seven fields, each as its length in decimal, ':' and its bytes, so any byte may stand in a value;
// then LF. A mark: 'T' (rows taken) or 'D' (rows done) and a count, then LF. Once every row is
// done and nothing is queued the file is emptied, so it never holds more than the rows that wait.
//
// Threads: the module calls it only under csDbLogRec, so entries never interleave. Appends reach
// the system at once (no buffer in the process), so a kill loses nothing written.
#include <QFile>
#include <QString>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

struct TDbLogRec;

// The collector's journal, in its folder of temporary day files.
inline constexpr const char* DbLogJournalName = "DbLogQueue.dat";

class TDbLogJournal {
public:
    // Opens (creating) the file at path, reads what it holds into `pending` in queue order (rows
    // to look up first flagged CheckFirst) and rewrites it with those rows only. False (error
    // in `err`, nothing read) when the file cannot be read or rewritten.
    bool Open(const QString& path, std::deque<TDbLogRec>& pending, QString& err);
    bool IsOpen() const { return file_.isOpen(); }

    void Append(const TDbLogRec& row);
    void Taken(size_t n) { mark('T', n); }
    void Done(size_t n) { mark('D', n); }
    // Empties the file (every row done, nothing queued).
    void Clear();

    // The line of one row, and the rows and marks of a file's bytes (a torn last line is
    // ignored).
    static std::string RowLine(const TDbLogRec& row);
    static void Read(std::string_view bytes, std::deque<TDbLogRec>& pending);

private:
    void mark(char kind, size_t n);
    void write(std::string_view bytes);
    QFile file_;
    bool failed_ = false;  // a write failed (reported once)
};
