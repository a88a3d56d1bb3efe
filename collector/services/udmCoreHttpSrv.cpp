#include "collector/services/udmCoreHttpSrv.h"
#include "common/uXmlUtils.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreEml.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "common/uProtectedSetting.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "platform/Files.h"
#include "platform/ThreadName.h"
#include "collector/services/uSrvListen.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>


namespace {

// Sky blue (red 166, green 202, blue 240) as 0xBBGGRR: the colour of served requests.
constexpr int32_t clScrSkyBlue = 0xF0CAA6;
constexpr double kRepeatWindowMs = 50000.0;
const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n";
const char* const kTextXml = "Text/xml";
const char* const kThreadName = "CoreHttpSrvThr";


// Error-log text with the request's values in it: a value can carry no line break into the log.
void logFi(AnsiString text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    AddStrToLogFi(text);
}

// Whether a screen line would be kept at all (the screen's rule): a line nobody keeps is not
// even dated and formatted.
bool screenLinesKept() { return ScrMode.load() == 2 || ScrFlushGo.load(); }

// The screen lines of the request being served on this thread: shown once its answer is out,
// so that no client waits for the screen.
thread_local std::vector<std::pair<AnsiString, int32_t>>* tRequestLines = nullptr;

void scrDT(const AnsiString& text, int32_t color) {
    if (!screenLinesKept()) return;
    if (tRequestLines)
        tRequestLines->emplace_back(text, color);
    else
        AddLiToScrDT(text, color, false);
}

class TRequestLines {
public:
    TRequestLines() { tRequestLines = &lines_; }
    ~TRequestLines() { tRequestLines = nullptr; }
    TRequestLines(const TRequestLines&) = delete;
    TRequestLines& operator=(const TRequestLines&) = delete;
    void show() {
        tRequestLines = nullptr;
        if (screenLinesKept())
            for (const auto& [text, color] : lines_) AddLiToScrDT(text, color, false);
        lines_.clear();
    }

private:
    std::vector<std::pair<AnsiString, int32_t>> lines_;
};

// Attribute value: what the attribute needs as references, line breaks and tabs as character
// references, any other control character as a blank (XML 1.0 cannot hold it).
void attrAdd(AnsiString& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlEscAppend(out, value, xeAttr | xeCtrlRef);
    out += '"';
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && plat::AnsiSameText(s.substr(s.size() - tail.size()), tail);
}

// "Log??????.tvkd" / "Log??????.csv" without regard to case.
bool dayFileMask(std::string_view name) {
    if (name.size() < 3 || !plat::AnsiSameText(name.substr(0, 3), "Log")) return false;
    return (name.size() == 14 && endsWithNoCase(name, ".tvkd")) || (name.size() == 13 && endsWithNoCase(name, ".csv"));
}

// The part after the last separator.
AnsiString fileNamePart(const AnsiString& path) {
    const size_t p = path.find_last_of("/\\:");
    return p == AnsiString::npos ? path : path.substr(p + 1);
}

// Reads a file's range in pieces of a fixed grid from its start, keeping the last piece, so that
// a piece looked at twice is read once: a range of one piece (every usual block) is read once
// for its last line feed, its count and its sending. The buffer is the request thread's own and
// stays with it (it is made once, not for every answer).
class TPieceReader {
public:
    static constexpr int64_t kPiece = 1 << 20;
    TPieceReader(const plat::ReadOnlyFile& file, int64_t from, int64_t to) : file_(file), from_(from), to_(to) {
        buf_ = takeBuffer();
    }
    ~TPieceReader() { giveBuffer(std::move(buf_)); }
    TPieceReader(const TPieceReader&) = delete;
    TPieceReader& operator=(const TPieceReader&) = delete;
    int64_t from() const { return from_; }
    int64_t to() const { return to_; }
    // The piece that starts at `off` (a grid offset), nullptr when the read fails or comes short.
    const char* piece(int64_t off, int64_t& n) {
        n = std::min(kPiece, to_ - off);
        if (off == cached_ && n <= cachedLen_) return buf_.get();
        cached_ = -1;
        if (file_.readAt(buf_.get(), n, off) != n) return nullptr;
        cached_ = off;
        cachedLen_ = n;
        return buf_.get();
    }
    // The range ends earlier (a block cut after its last line feed); the pieces stay on the grid.
    void setEnd(int64_t to) { to_ = to; }
    // fn(piece, length) for every piece in order, until fn returns false; false when a read
    // failed or fn stopped.
    template <typename Fn>
    bool forEach(Fn fn) {
        for (int64_t off = from_; off < to_; off += kPiece) {
            int64_t n = 0;
            const char* p = piece(off, n);
            if (!p || !fn(p, n)) return false;
        }
        return true;
    }
    // The offset of the range's last LF, -1 when it has none; false when a read fails. The
    // pieces are looked at from the end, where lines end.
    bool lastLf(int64_t& at) {
        at = -1;
        if (to_ <= from_) return true;
        for (int64_t off = from_ + (to_ - from_ - 1) / kPiece * kPiece; off >= from_; off -= kPiece) {
            int64_t n = 0;
            const char* p = piece(off, n);
            if (!p) return false;
            if (const void* lf = ::memrchr(p, '\n', static_cast<size_t>(n))) {
                at = off + (static_cast<const char*>(lf) - p);
                return true;
            }
        }
        return true;
    }

private:
    static std::unique_ptr<char[]>& spare() {
        thread_local std::unique_ptr<char[]> b;
        return b;
    }
    static std::unique_ptr<char[]> takeBuffer() {
        std::unique_ptr<char[]> b = std::move(spare());
        return b ? std::move(b) : std::unique_ptr<char[]>(new char[kPiece]);
    }
    static void giveBuffer(std::unique_ptr<char[]> b) {
        if (!spare()) spare() = std::move(b);
    }
    const plat::ReadOnlyFile& file_;
    int64_t from_, to_;
    int64_t cached_ = -1, cachedLen_ = 0;
    std::unique_ptr<char[]> buf_;
};

// The index of the last workplace of that name, -1 for none.
int tvkFindByName(std::string_view name) {
    int found = -1;
    for (size_t i = 0; i < aTvkCore.size(); ++i)
        if (aTvkCore[i].ModulName == name) found = static_cast<int>(i);
    return found;
}

AnsiString inQuotes(std::string_view s) { return "\"" + AnsiString(s) + "\""; }

// The data.xml lock is waited for by trying it in short steps rather than with a timed lock:
// the thread sanitizer cannot follow a timed lock of this mutex and would report every unlock.
constexpr std::chrono::milliseconds kLockStep(10);

bool dataXmlLockFor(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (csDataXml.try_lock()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kLockStep);
    }
}

// The temporary-file lock and then the data.xml lock, the order of the 20-second move. While
// the data.xml lock is busy (an answer is being read out) the temporary-file lock is given
// back, so that the device threads' records are not held up behind a long transfer.
class TDayFileLocks {
public:
    explicit TDayFileLocks(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            csTempFile.lock();
            if (csDataXml.try_lock()) {
                ok_ = true;
                return;
            }
            csTempFile.unlock();
            if (std::chrono::steady_clock::now() >= deadline) return;
            std::this_thread::sleep_for(kLockStep);
        }
    }
    ~TDayFileLocks() {
        if (!ok_) return;
        csDataXml.unlock();
        csTempFile.unlock();
    }
    TDayFileLocks(const TDayFileLocks&) = delete;
    TDayFileLocks& operator=(const TDayFileLocks&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace

// ---- Query texts ----

AnsiString HttpUrlDecode(std::string_view text, bool plusIsBlank) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    AnsiString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

THttpParams HttpQueryParse(std::string_view query) {
    THttpParams p;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                p.items.emplace_back(HttpUrlDecode(pair), AnsiString());
            else
                p.items.emplace_back(HttpUrlDecode(pair.substr(0, eq)), HttpUrlDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return p;
}

AnsiString THttpParams::Value(std::string_view name) const {
    for (const auto& [n, v] : items)
        if (plat::AnsiSameText(n, name)) return v;
    return {};
}

bool THttpParams::Has(std::string_view name) const {
    for (const auto& it : items)
        if (plat::AnsiSameText(it.first, name)) return true;
    return false;
}

bool HttpPlainFileName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

bool HttpDocPathInside(std::string_view docPath) {
    bool anyPart = false;
    size_t start = 0;
    while (start <= docPath.size()) {
        size_t end = docPath.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = docPath.size();
        const std::string_view part = docPath.substr(start, end - start);
        if (part == "..") return false;
        for (char c : part)
            if (c == ':' || static_cast<unsigned char>(c) < 32) return false;
        anyPart = anyPart || !part.empty();
        start = end + 1;
    }
    return anyPart;
}

namespace {

// The real path of a folder with its trailing '/', looked up once for each folder setting (every
// request asks, and a look-up resolves every part of the path); empty while it does not exist.
class TRealFolders {
public:
    std::string of(const QString& folder) {
        std::lock_guard g(m_);
        for (const auto& [f, real] : known_)
            if (f == folder) return real;
        std::string real;
        if (!plat::CanonicalPath(folder, real)) return {};
        if (real.empty() || real.back() != '/') real += '/';
        // A handful of folders: the data folder, the configuration folder, the key folder, and
        // those of tests that set them again and again.
        if (known_.size() >= 16) known_.erase(known_.begin());
        known_.emplace_back(folder, real);
        return real;
    }

private:
    std::mutex m_;
    std::vector<std::pair<QString, std::string>> known_;
};

TRealFolders& realFolders() {
    static TRealFolders f;
    return f;
}

// An absolute path whose every part is a name: no empty part, "." or "..".
bool plainAbsolutePath(std::string_view p) {
    if (p.empty() || p[0] != '/') return false;
    for (size_t at = 1; at <= p.size();) {
        size_t end = p.find('/', at);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view part = p.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// A real path below the real folder `root` (with its trailing '/').
bool underRoot(const std::string& real, const std::string& root) {
    return !root.empty() && real.size() > root.size() && real.compare(0, root.size(), root) == 0;
}

// The real path of `path` lies inside `folder`.
bool realPathInside(const QString& path, const QString& folder) {
    std::string real;
    return plat::CanonicalPath(path, real) && underRoot(real, realFolders().of(folder));
}

// The real path of the secret-store key folder, looked up again only when the common folder
// changes; while the folder does not exist, one look costs a single stat.
std::string keyFolderReal() {
    static std::mutex m;
    static QString common;
    static std::string real;
    std::lock_guard g(m);
    if (common != CommonAppDataDir || real.empty()) {
        common = CommonAppDataDir;
        real.clear();
        const QString folder = InstallationSecretStore().keyFolder();
        if (QFileInfo::exists(folder)) plat::CanonicalPath(folder, real);
    }
    return real;
}

}  // namespace

bool HttpServedFileOpen(const QString& path, const QString& folder, plat::ReadOnlyFile& file, int64_t& size) {
    bool noLinks = false;
    if (!file.openRegular(path, size, noLinks)) return false;
    auto refuse = [&file, &size] {
        file.close();
        size = -1;
        return false;
    };
    // Through its real path, so that no link or second name leads out of the folder or into the
    // key folder: the path itself when it was opened with no link on the way and names each part
    // once, else the open file's own name, which the system knows without resolving anything.
    std::string real;
    if (noLinks) real = QFile::encodeName(path).toStdString();
    if (!(noLinks && plainAbsolutePath(real)) && !file.realPath(real) && !plat::CanonicalPath(path, real))
        return refuse();
    if (!underRoot(real, realFolders().of(folder))) return refuse();
    const std::string keys = keyFolderReal();
    if (!keys.empty()) {
        if (real.compare(0, keys.size(), keys) == 0 && (real.size() == keys.size() || real[keys.size()] == '/'))
            return refuse();
    }
    std::string name(real.substr(real.rfind('/') + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const kDenied[] = {".udl", ".db", ".db3", ".sqlite", ".sqlite3", ".mdf", ".ldf",
                                          "-journal", "-wal", "-shm", ".pid"};
    for (const char* tail : kDenied)
        if (name.ends_with(tail)) return refuse();
    if (name.starts_with(plat::kSecretKeyFileName) || name == "quillon.ini" || name.starts_with("tvkcntbase") ||
        name.starts_with("dblogqueue"))
        return refuse();
    // A database under any other name.
    char head[16] = {};
    if (size >= 16 && file.readAt(head, sizeof head, 0) == 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0)
        return refuse();
    return true;
}

// ---- data.xml ----

namespace {

// One data.xml request: the file asked for, the size the client holds, and for a block
// (size -1 with a seek and a count) its position and length in KiB.
struct TDataAsk {
    AnsiString name, size, seek, count, signo;
    int64_t seekI = -1, countI = -1, sizeI = 0;
    bool block = false;
};

TDataAsk dataAsk(const AnsiString& name, const AnsiString& size, const AnsiString& seek, const AnsiString& count,
                 const AnsiString& signo) {
    TDataAsk a{name, size, seek, count, signo};
    a.seekI = AnStrToIntDef(seek, -1);
    a.countI = AnStrToIntDef(count, -1);
    a.sizeI = AnStrToIntDef(size, -2);
    a.block = a.sizeI == -1 && a.seekI >= 0 && a.countI > 0 && name.find("xxxxxx") == AnsiString::npos;
    if (a.sizeI == -1) a.sizeI = 0;
    return a;
}

// The day files of the data folder, one <day> each, or <dir/> when there are none.
AnsiString dayListXml() {
    AnsiString days;
    for (const plat::DirEntry& e : plat::ListDirectory(LogDataDir)) {
        const AnsiString entry = An(e.name);
        if (!dayFileMask(entry) || !e.regular) continue;
        days += "\t\t<day";
        attrAdd(days, "name", entry);
        attrAdd(days, "CoreFiSize", AnIntToStr(e.size));
        days += "/>\n";
    }
    return days.empty() ? AnsiString("\t<dir/>\n") : "\t<dir>\n" + days + "\t</dir>\n";
}

// The file a name leads to: Kordel.ini of the configuration folder, or a servable file of the
// data folder (a .tvkd day falls back to the older .csv form of the same day); open for reading
// when it exists.
struct TServedFile {
    bool set = false;  // Kordel.ini
    AnsiString shown;  // the name the answer, the screen and the error log give it
    plat::ReadOnlyFile file;
    int64_t size = -1;
    bool exists = false;
};

TServedFile servedFile(const AnsiString& name) {
    TServedFile f;
    f.set = name == KordelIni::FileName;
    f.shown = fileNamePart(name);
    if (f.set) {
        const QString path = CfgGlobDirX + KordelIni::FileName;
        // Its passwords leave only in protected form: one typed in by hand is protected first
        // (the file is opened again after that), and a file that cannot be protected is not
        // served. Nothing is written through a link that leads out of the folder.
        f.exists = HttpServedFileOpen(path, CfgGlobDirX, f.file, f.size) && ProtectPlainPasswords(path) &&
                   HttpServedFileOpen(path, CfgGlobDirX, f.file, f.size);
        return f;
    }
    if (!HttpPlainFileName(name)) return f;
    f.exists = HttpServedFileOpen(LogDataDir + Wi(name), LogDataDir, f.file, f.size);
    if (f.exists || !endsWithNoCase(name, ".tvkd")) return f;
    const AnsiString csv = name.substr(0, name.size() - 5) + ".csv";
    if (HttpServedFileOpen(LogDataDir + Wi(csv), LogDataDir, f.file, f.size)) {
        f.exists = true;
        f.shown = csv;
    }
    return f;
}

}  // namespace

// The CDATA section's content: the check text and the file's range [from, to), escaped as they
// are sent. `reader` keeps the piece it read last, so a range of one piece is read once.
struct TDataXmlAnswer::Range {
    plat::ReadOnlyFile file;
    std::unique_ptr<TPieceReader> reader;
    int64_t from = 0, to = 0;
    AnsiString check;
    TPieceReader& pieces() {
        if (!reader) reader = std::make_unique<TPieceReader>(file, from, to);
        reader->setEnd(to);
        return *reader;
    }
};

TDataXmlAnswer::TDataXmlAnswer() = default;
TDataXmlAnswer::~TDataXmlAnswer() = default;
TDataXmlAnswer::TDataXmlAnswer(TDataXmlAnswer&&) noexcept = default;
TDataXmlAnswer& TDataXmlAnswer::operator=(TDataXmlAnswer&&) noexcept = default;

namespace {

// Escaped pieces go to the sink in parts of this many bytes of the file.
constexpr size_t kEscapeStep = 64 * 1024;

bool escapedTo(plat::ByteSink& out, std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += kEscapeStep) {
        const std::string_view part = bytes.substr(at, kEscapeStep);
        char* p = out.space(3 * part.size() + kEnCodeCDataSlack);
        if (!p || !out.commit(EnCodeCDataTo(p, part))) return false;
    }
    return true;
}

}  // namespace

bool TDataXmlAnswer::WriteTo(plat::ByteSink& out) {
    if (!out.put(head_)) return false;
    if (!range_) return true;
    Range& r = *range_;
    if (!escapedTo(out, r.check)) return false;
    bool sinkOk = true;
    const bool read = r.pieces().forEach([&](const char* p, int64_t n) {
        sinkOk = escapedTo(out, std::string_view(p, static_cast<size_t>(n)));
        return sinkOk;
    });
    if (!read) {
        // The file was counted and cannot be read now: the client gets a broken answer, never a
        // wrong one.
        if (sinkOk) logFi("CoreXMLNameSizeToStr " + AnU8(" Chyba při čtení") + where_);
        return false;
    }
    return out.put(tail_);
}

namespace {

// What the answer of a file lacks before it can be sent: the check text and the file's range,
// fixed under the data lock. `err` names a failing step.
struct TDataRange {
    std::unique_ptr<TDataXmlAnswer::Range>* range = nullptr;
    AnsiString checkLen = "-1";
    int64_t readKept = -1;
    AnsiString err;
};

// A block: `count` KiB from `seek`, never past the end of the file, a full block cut after its
// last line feed.
void blockRange(const TDataAsk& a, const TServedFile& f, TDataXmlAnswer::Range& g, TDataRange& r) {
    r.checkLen = "0";
    const int64_t want = a.countI * 1024;
    // Never more than the file holds: the block size is the sender's number.
    const int64_t n = std::min(want, std::max<int64_t>(0, f.size - a.seekI));
    // A position within the file is always there: only one beyond it is asked of the system.
    const int64_t pos = a.seekI <= f.size ? a.seekI : g.file.seek(a.seekI);
    if (pos != a.seekI) {
        r.err = "(FiSeek=" + a.seek + ")<>(result=" + AnIntToStr(pos) + ")";
        return;
    }
    g.from = a.seekI;
    g.to = a.seekI + n;
    int64_t lastLf = -1;
    if (!g.pieces().lastLf(lastLf)) {
        // The read fails: no data, and "read" says so.
        g.to = g.from;
        return;
    }
    if (n == want && lastLf >= 0 && lastLf + 1 < g.to) g.to = lastLf + 1;
    r.readKept = g.to - g.from;
}

// What the client lacks: the file from the size it holds, with the check text before it.
void tailRange(const TDataAsk& a, const TServedFile& f, TDataXmlAnswer::Range& g, TDataRange& r) {
    const int64_t L = a.sizeI;
    const int64_t pos = L >= 0 && L <= f.size ? L : g.file.seek(L);
    if (L < 0 || pos != L) {
        r.err = "(LocalFiSize=" + AnIntToStr(L) + ")<>(result=" + AnIntToStr(L < 0 ? -1 : pos) + ")";
        return;
    }
    g.check = GetLastLogLines(g.file.fd(), L);
    g.from = L;
    g.to = f.size;
    r.checkLen = AnIntToStr(static_cast<int64_t>(g.check.size()));
}

void dataRange(const TDataAsk& a, TServedFile& f, TDataRange& r) {
    const int64_t L = a.sizeI;
    if (L == f.size) {
        r.checkLen = "0";
        return;
    }
    if (f.size < L) {
        r.err = "(LocalFiSize=" + AnIntToStr(L) + ")>(sr.size=" + AnIntToStr(f.size) + ")";
        return;
    }
    auto g = std::make_unique<TDataXmlAnswer::Range>();
    g->file = std::move(f.file);
    if (a.block)
        blockRange(a, f, *g, r);
    else
        tailRange(a, f, *g, r);
    *r.range = std::move(g);
}

// The escaped length of the check text and the range; -1 when a read fails.
int64_t escapedSize(TDataXmlAnswer::Range& g) {
    int64_t n = static_cast<int64_t>(EnCodeCDataSize(g.check));
    const bool read = g.pieces().forEach([&n](const char* p, int64_t k) {
        n += static_cast<int64_t>(EnCodeCDataSize(std::string_view(p, static_cast<size_t>(k))));
        return true;
    });
    return read ? n : -1;
}

// The <data> element of one file (<set> for Kordel.ini, <day> otherwise) into `out` up to its
// CDATA section's content, with what follows it in `tail` (empty without a section); on a file
// error only r.err is set.
void dataElemAppend(AnsiString& out, AnsiString& tail, const TDataAsk& a, TServedFile& f, TDataRange& r) {
    AnsiString elem = "\t\t<";
    elem += f.set ? "set" : "day";
    attrAdd(elem, "name", f.shown);
    if (!f.exists) {
        attrAdd(elem, "CoreFiSize", "-1");
        attrAdd(elem, "LocalFiSize", "-1");
    } else {
        attrAdd(elem, "CoreFiSize", AnIntToStr(f.size));
        attrAdd(elem, "LocalFiSize", a.size);
        dataRange(a, f, r);
    }
    if (!r.err.empty()) return;
    TDataXmlAnswer::Range* g = r.range->get();
    const bool cdataOn = g && g->to > g->from;
    attrAdd(elem, "CheStrSize", r.checkLen);
    if (a.block) {
        attrAdd(elem, "signo", a.signo);
        attrAdd(elem, "seek", a.seek);
        attrAdd(elem, "count", a.count);
        attrAdd(elem, "read", AnIntToStr(r.readKept));
        attrAdd(elem, "result", cdataOn ? "1" : "-1");
    }
    out += "\t<data>\n";
    out += elem;
    if (cdataOn) {
        out += "><![CDATA[";
        tail = "]]></";
        tail += f.set ? "set" : "day";
        tail += ">\n\t</data>\n</root>\n";
    } else {
        r.range->reset();
        out += "/>\n\t</data>\n</root>\n";
    }
}

}  // namespace

bool CoreXMLNameSizeToStr(const AnsiString& ip, const AnsiString& name, TDataXmlAnswer& answer, const AnsiString& size,
                          const AnsiString& seek, const AnsiString& count, const AnsiString& signo) {
    answer = TDataXmlAnswer();
    const TDataAsk a = dataAsk(name, size, seek, count, signo);
    AnsiString fileName;  // the file as the screen and the error log name it
    TDataRange r;
    r.range = &answer.range_;
    try {
        AnsiString out = kXmlHead;
        out += "<root>\n";
        if (name == "logxxxxxx.csv" || name == "logxxxxxx.tvkd") {
            fileName = name == "logxxxxxx.csv" ? "Log??????.csv" : "Log??????.tvkd";
            out += dayListXml();
            out += "</root>\n";
        } else {
            TServedFile f = servedFile(name);
            fileName = f.shown;
            dataElemAppend(out, answer.tail_, a, f, r);
        }
        answer.size_ = static_cast<int64_t>(out.size() + answer.tail_.size());
        if (r.err.empty() && answer.range_) {
            const int64_t escaped = escapedSize(*answer.range_);
            if (escaped < 0)
                r.err = AnU8("čtení");
            else
                answer.size_ += escaped;
        }
        answer.head_ = std::move(out);
    } catch (const std::exception& e) {
        answer = TDataXmlAnswer();
        logFi("CoreXMLNameSizeToStr " + AnU8(" Chyba při přípravě dat pro HTTP get IP=") + ip + " " + e.what());
        return false;
    }
    if (!r.err.empty()) {
        answer = TDataXmlAnswer();
        logFi("CoreXMLNameSizeToStr " + AnU8(" Chyba při ") + r.err + " ,  FileName=" + fileName + " , IP=" + ip);
        return false;
    }
    answer.where_ = " ,  FileName=" + fileName + " , IP=" + ip;
    if (screenLinesKept()) {
        AnsiString line = " HTTP GET  -  RemoteIP=" + ip + ",  FileName=" + fileName +
                          ",  XML lenght=" + AnIntToStr(answer.size_);
        if (a.block) line += ",  Seek=" + seek + ",  Read=" + AnIntToStr(r.readKept) + ",  No.=" + signo;
        scrDT(line, clScrSkyBlue);
    }
    return true;
}

// ---- note.xml, barcode.xml, input.xml, stat.xml ----

bool NoteToDayFile(const AnsiString& ip, const AnsiString& name, const AnsiString& tvk, const AnsiString& hour,
                   const AnsiString& text, std::chrono::milliseconds wait) {
    AnsiString line;
    {
        std::shared_lock tableSize(csTvkCoreSize);  // the table may be rebuilt meanwhile
        NoteLineMake('H', tvk, hour, text, line);
    }
    bool ok = false;
    if (line.empty()) {
        scrDT(AnU8(" Nelze vytvořit poznámku z :") + tvk + " , " + hour + " , " + text, clScrRed);
    } else {
        const AnsiString shown = An(LogDataDir) + name;
        const QString path = LogDataDir + Wi(name);
        int64_t sz = -1;
        // A link in the data folder that leads out of it is no day file.
        if (!HttpPlainFileName(name) || !plat::IsRegularFile(path, &sz) || !realPathInside(path, LogDataDir)) {
            scrDT(" Soubor neexistuje ,  FileName=" + shown, clScrRed);
        } else {
            // The 20-second move appends to the same file under these locks, and a data.xml
            // answer reads it under the second one: neither meets half a note.
            TDayFileLocks locks(wait);
            plat::ExclusiveFile f;
            plat::ExclusiveFile::Status st = plat::ExclusiveFile::Status::Error;
            if (locks.ok()) st = f.openExisting(path, true);
            if (st == plat::ExclusiveFile::Status::Missing) {
                scrDT(" Soubor neexistuje ,  FileName=" + shown, clScrRed);
            } else if (st != plat::ExclusiveFile::Status::Ok || !DayFileSeekEndOnNewLine(f) || !f.writeAll(line + "\r\n") ||
                       !f.flush()) {
                scrDT(AnU8(" Chyba při zápisu ,  FileName=") + shown, clScrRed);
            } else {
                ok = true;
                scrDT(" HTTP GET  -  RemoteIP=" + ip + ",  FileName=" + shown, clScrSkyBlue);
            }
        }
    }
    NoteToEmlAdd(tvk, text);
    return ok;
}

bool BarCodeFromHttp(const AnsiString& /*ip*/, const AnsiString& tvk, const AnsiString& /*hour*/,
                     const AnsiString& /*minute*/, const AnsiString& text) {
    std::shared_lock tableSize(csTvkCoreSize);  // the table may be rebuilt meanwhile
    const int ndx = tvkFindByName(tvk);
    if (ndx < 0) {
        scrDT(AnU8(" Nelze najít jméno pracoviště :") + tvk, clScrRed);
        return false;
    }
    if (text.empty()) {
        scrDT(AnU8(" Chybí čárový kód "), clScrRed);
        return false;
    }
    EvalAndBarStrToLog(ndx, -1, text, -1);
    return true;
}

bool InputFromHttp(const AnsiString& ip, const AnsiString& tvk, const AnsiString& /*hour*/,
                   const AnsiString& /*minute*/, const AnsiString& no, const AnsiString& cnt, const AnsiString& stt,
                   const AnsiString& err) {
    std::shared_lock tableSize(csTvkCoreSize);  // the table may be rebuilt meanwhile
    const int ndx = tvkFindByName(tvk);
    if (ndx < 0) {
        scrDT(AnU8(" Nelze najít jméno pracoviště ") + inQuotes(tvk), clScrRed);
        return false;
    }
    TModulRec& m = aTvkCore[static_cast<size_t>(ndx)];
    m.setText(&TModulRec::IpGetAdrX, ip);

    const int noI = AnStrToIntDef(no, -1);
    const int cntI = AnStrToIntDef(cnt, -1);
    const int sttI = AnStrToIntDef(stt, -1);
    const int errI = AnStrToIntDef(err, -1);
    const bool valid = noI >= 1 && noI <= 3;
    const uint16_t in = static_cast<uint16_t>(valid ? noI : 0);
    bool any = false;
    if (valid && sttI != -1) {
        const uint8_t state = sttI == 1 ? 1 : 0;
        if (CoreWindows)
            CoreWindows->ScrModulLine(ndx, false, 'A', clScrNavy, AnIntToStr(sttI), -1, state, state, in);
        InputToLogFile(ndx, false, 0x31, in, state);
        InputToDbLog(ndx, 0x31, in, state);
        ++m.AnyReWriCnt;
        any = true;
    }
    if (valid && cntI != -1) {
        if (CoreWindows) CoreWindows->ScrModulLine(ndx, false, 'A', clScrNavy, AnIntToStr(cntI), cntI, 1, 1, in);
        InputToLogFile(ndx, false, 0x60, in, cntI);
        InputToDbLog(ndx, 0x60, in, cntI);
        ++m.AnyReWriCnt;
        any = true;
    }
    if (errI > 0) {
        AnsiString text;
        uint16_t kind = 0;
        if (errI == 1) {
            text = AnU8("Nepodařilo se připojit k čidlu ") + inQuotes(m.ModulName);
            kind = 5;
        } else if (errI == 2) {
            text = AnU8("Čidlo na pracovišti ") + inQuotes(m.ModulName) + AnU8(" hlásí chybu");
            kind = 6;
        } else {
            text = AnU8("Neznámá chyba čídlo ") + AnIntToStr(errI) + AnU8(" z pracoviště ") + inQuotes(m.ModulName);
        }
        scrDT(" " + text, clScrRed);
        if (kind) {
            ModulMsgToLogFile(ndx, kind, text);
            ModulMsgToDbLog(ndx, kind, text);
        }
        ++m.AnyReWriCnt;
        any = true;
    }
    if (!any) {
        AnsiString last;
        if (!valid) {
            last = AnU8("Chybné číslo vstupu pracoviště ") + inQuotes(tvk);
            ++m.AnyErrorCnt;
            scrDT(" " + last, clScrRed);
        }
        if (sttI == -1 && cntI == -1) {
            last = AnU8("Chybí informace ze vstupu pracoviště ") + inQuotes(tvk);
            ++m.AnyErrorCnt;
            scrDT(" " + last, clScrRed);
        }
        if (!last.empty()) {
            m.setText(&TModulRec::ReWriErrStr, last);
            m.ReWriErrOut = true;
        }
    }
    m.ReWriAnyEnd = true;
    const TDateTime now = Now();
    if (m.ReWriBeginDT.load() < now) {
        const int64_t ms = MilliSecondsBetweenSigned(m.ReWriBeginDT.load(), now);
        m.ReWriBeEndTi = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
    }
    return any;
}

void TvkStatToXMLStr(const AnsiString& ip, AnsiString& answer) {
    std::shared_lock tableSize(csTvkCoreSize);  // the table may be rebuilt meanwhile
    AnsiString places;
    int cnt = 0;
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        const TModulRec& m = aTvkCore[i];
        if (!m.AktivityX) continue;
        places += "\t\t<place";
        attrAdd(places, "name", m.ModulName);
        attrAdd(places, "ConnectOK", m.ConnectOK ? "true" : "false");
        attrAdd(places, "IP", m.getText(&TModulRec::IpAdresa));
        attrAdd(places, "DevType", AnIntToStr(m.DevType.load()));
        attrAdd(places, "ProductID", AnIntToStr(m.ProductID.load()));
        attrAdd(places, "LastTime", FormatDateTime("yyyy-mm-dd hh:nn:ss", m.LastConnOk.load(), vFmtISO));
        places += "/>\n";
        ++cnt;
    }
    answer = kXmlHead;
    answer += "<root>\n\t<places";
    attrAdd(answer, "now", FormatDateTime("yyyy-mm-dd hh:nn:ss", Now(), vFmtISO));
    answer += places.empty() ? AnsiString("/>\n") : ">\n" + places + "\t</places>\n";
    answer += "</root>\n";
    scrDT(" HTTP GET  -  RemoteIP=" + ip + ",  Cnt=" + AnIntToStr(cnt), clScrSkyBlue);
}

// ---- The data module ----

struct TdmCoreHttpSrv::Impl {
    std::mutex m;  // opening and closing
    // Refused and ended connections, once in 10 s with the number of the others (before the
    // server, whose threads write to it, so that it outlives them).
    TSrvRefusalLog refusals{[](const AnsiString& line) { logFi("IdHTTPServer " + line); }};
    plat::HttpServer server;
    int port = 8181;
};

TdmCoreHttpSrv::TdmCoreHttpSrv() : d_(std::make_unique<Impl>()) {}

TdmCoreHttpSrv::~TdmCoreHttpSrv() {
    try {
        SetActive(false);
    } catch (...) {
    }
}

void TdmCoreHttpSrv::SetPort(int port) {
    std::lock_guard g(d_->m);
    d_->port = port;
}

bool TdmCoreHttpSrv::Active() const {
    std::lock_guard g(d_->m);
    return d_->server.running();
}

int TdmCoreHttpSrv::Port() const {
    std::lock_guard g(d_->m);
    return d_->server.running() ? d_->server.port() : d_->port;
}

void TdmCoreHttpSrv::IdHttpSrvException(const char* message) {
    const AnsiString text = message ? "OnException IdHTTPServer " + AnsiString(message)
                                    : AnsiString("OnException IdHTTPServer AException not assign");
    logFi(text);
    scrDT(text, clScrRed);
}

namespace {

// Takes one request through the client rules; true when it may run (the entry is marked running).
bool clientStart(const AnsiString& ip, const AnsiString& query, AnsiString& errTxt, bool& close) {
    std::lock_guard g(csHttpGetCli);
    THttpGetCliRec* c = nullptr;
    for (auto& e : aHttpGetCli)
        if (e.IpAdr == ip) c = &e;
    if (!c) {
        THttpGetCliRec n;
        n.IpAdr = ip;
        n.LGetTime = n.GetTiEnd = n.EgGetTout = MaxDateTime;
        n.EqGetCntX = 1;
        aHttpGetCli.push_back(n);
        c = &aHttpGetCli.back();
    }
    const TDateTime now = Now();
    if (now > c->EgGetTout) {
        c->LastGet.clear();
        c->EgGetTout = now + kRepeatWindowMs / MSecsPerDay;
    }
    if (!c->LastGet.empty() && c->LastGet == query) {
        ++c->EqGetCntX;
        if (c->EqGetCntX % 100 == 2)
            errTxt = "EqGetIgnore IP:" + ip + " No:" + AnIntToStr(c->EqGetCntX) + " Get:" + query;
        close = true;
        return false;
    }
    if (c->LGetRun) {
        ++c->RunBreak;
        if (c->RunBreak % 100 == 1)
            errTxt = "RunGetBreak IP:" + ip + " No:" + AnIntToStr(c->RunBreak) + " Get:" + query;
        close = true;
        return false;
    }
    c->LGetRun = true;
    c->LGetRes = false;
    c->LastGet = query;
    c->LGetTime = now;
    c->GetTiEnd = now;
    c->EgGetTout = now + kRepeatWindowMs / MSecsPerDay;
    c->EqGetCntX = 1;
    c->RunBreak = 0;
    return true;
}

void clientEnd(const AnsiString& ip, bool ok) {
    std::lock_guard g(csHttpGetCli);
    // Looked up again: monitoring start may have emptied the table meanwhile.
    THttpGetCliRec* c = nullptr;
    for (auto& e : aHttpGetCli)
        if (e.IpAdr == ip) c = &e;
    if (!c) return;
    c->LGetRun = false;
    c->LGetRes = ok;
    c->GetTiEnd = Now();
}

void cliUpdate() { HttpCliUpdateGo = true; }

AnsiString answerStamp(bool ok) { return AnDateTimeToStr(Now()) + (ok ? "OK" : "Error"); }

}  // namespace

bool TdmCoreHttpSrv::GetToXmlStrFunc(const AnsiString& ip, const AnsiString& name, TDataXmlAnswer& answer,
                                     const AnsiString& size, const AnsiString& seek, const AnsiString& count,
                                     const AnsiString& signo) {
    std::lock_guard g(csDataXml);
    AnsiString err;
    bool ok = false;
    try {
        ok = CoreXMLNameSizeToStr(ip, name, answer, size, seek, count, signo);
    } catch (const std::exception& e) {
        err = "CoreXMLNameSizeToStr " + name + " " + e.what();
        ok = false;
    }
    if (!err.empty()) logFi("GetToXmlStrFunc " + err);
    return ok;
}

namespace {

// One GET past its refusals: its parameters, and what its step reports back. `failed`: an
// answer that could not be built (its reason is logged where it arose).
struct TGet {
    const AnsiString& ip;
    const THttpParams& P;
    std::chrono::milliseconds wait;
    TdmCoreHttpSrv::TReply& reply;
    AnsiString& errTxt;     // refusals and step labels
    AnsiString& noteDbErr;  // the note's database queue
    bool& failed;
    AnsiString dec(const char* n) const { return DeCodeString(P.Value(n)); }
    void stamped(bool ok) {
        failed = !ok;
        reply.contentType = kTextXml;
        reply.body = answerStamp(ok);
    }
};

// A request that gets no answer of a document: not a GET, no address, no query, an ignored
// repeat or a request of a busy address.
bool getRefused(const AnsiString& method, const AnsiString& ip, const AnsiString& query, AnsiString& errTxt,
                TdmCoreHttpSrv::TReply& reply) {
    if (method != "GET") {
        errTxt = AnU8("Není to GET");
        reply.status = 405;
        reply.close = true;
    } else if (ip.empty()) {
        errTxt = AnU8("Chybí IP adresa");
        reply.status = 400;
    } else if (query.empty()) {
        errTxt = AnU8("Chybí parametry");
        reply.status = 400;
    } else if (!clientStart(ip, query, errTxt, reply.close)) {
        // An ignored repeat or a request of a busy address: no content.
        reply.status = 503;
    } else {
        return false;
    }
    return true;
}

void dataXmlGet(TGet& g, TdmCoreHttpSrv& srv) {
    const THttpParams& P = g.P;
    const AnsiString name = P.Value("Name"), size = P.Value("size"), signo = P.Value("signo"), seek = P.Value("seek"),
                     count = P.Value("count");
    TDataXmlAnswer answer;
    bool ok = false;
    if (!dataXmlLockFor(g.wait)) {
        g.errTxt += ",Tout_Data";
        g.reply.close = true;
    } else {
        std::lock_guard held(csDataXml, std::adopt_lock);
        srv.GetToXmlStrRun = true;
        try {
            ok = srv.GetToXmlStrFunc(g.ip, name, answer, size, seek, count, signo);
        } catch (...) {
            g.errTxt += ",ToXml_Data";
        }
        srv.GetToXmlStrRun = false;
    }
    g.failed = !ok;
    g.reply.contentType = kTextXml;
    if (ok)
        g.reply.data = std::make_shared<TDataXmlAnswer>(std::move(answer));
    else
        g.reply.body = "err";
}

// The note's row of table `log`, under the workplace's name or "?????" for an unknown one.
void noteDbRow(TGet& g, const AnsiString& name, const AnsiString& tvk, const AnsiString& hour, const AnsiString& user,
               const AnsiString& pc, const AnsiString& text) {
    try {
        bool known;
        {
            std::shared_lock tableSize(csTvkCoreSize);
            known = tvkFindByName(tvk) >= 0;
        }
        const AnsiString wp = known ? tvk : AnsiString("?????");
        QString dbErr;
        AddNoteToDbThrLog(name, wp, hour, dbErr, pc, user, "Server", text);
        if (!dbErr.isEmpty()) scrDT(" " + An(dbErr), clScrRed);
    } catch (const std::exception& e) {
        g.noteDbErr = AnU8("Chyba při volání TvkNoteToSqlDbGlob | ") + e.what();
    }
}

void noteXmlGet(TGet& g) {
    AnsiString name, tvk, hour, user, pc, text;
    try {
        name = g.P.Value("name");
        tvk = g.dec("tvk");
        hour = g.P.Value("hour");
        user = g.dec("user");
        pc = g.dec("pc");
        text = g.dec("Text");
    } catch (const std::exception&) {
        g.errTxt += ",ParamsAndIP_Note";
    }
    g.stamped(NoteToDayFile(g.ip, name, tvk, hour, text, g.wait));
    noteDbRow(g, name, tvk, hour, user, pc, text);
}

void barcodeXmlGet(TGet& g) {
    AnsiString tvk, hour, minute, text;
    try {
        tvk = g.dec("tvk");
        hour = g.P.Value("hour");
        minute = g.P.Value("minute");
        g.dec("user");
        g.dec("pc");
        text = g.dec("Text");
    } catch (const std::exception&) {
        g.errTxt += ",ParamsAndIP_BarCode";
    }
    g.stamped(BarCodeFromHttp(g.ip, tvk, hour, minute, text));
}

void inputXmlGet(TGet& g) {
    AnsiString tvk, hour, minute, no, cnt, stt, err;
    try {
        tvk = g.dec("tvk");
        hour = g.P.Value("hour");
        minute = g.P.Value("minute");
        no = g.P.Value("no");
        cnt = g.P.Value("cnt");
        stt = g.P.Value("stt");
        err = g.P.Value("err");
        g.dec("user");
        g.dec("pc");
    } catch (const std::exception&) {
        g.errTxt += ",ParamsAndIP_Input";
    }
    g.stamped(InputFromHttp(g.ip, tvk, hour, minute, no, cnt, stt, err));
}

void statXmlGet(TGet& g) {
    AnsiString answer;
    try {
        TvkStatToXMLStr(g.ip, answer);
    } catch (const std::exception&) {
        g.errTxt += ",TvkStatToXMLStr";
    }
    g.reply.contentType = kTextXml;
    g.reply.body = std::move(answer);
}

// Kordel.ini under any letter case, wherever it stands (the share folder holds a copy).
bool isKordelIni(const QString& path) {
    return path.section('/', -1).compare(KordelIni::FileName, Qt::CaseInsensitive) == 0;
}

// A plain file of the configuration folder, never outside it.
void plainFileGet(TGet& g, const AnsiString& document) {
    g.errTxt += ",Document...";
    int64_t sz = -1;
    QString path;
    if (HttpDocPathInside(document)) {
        AnsiString rel = document;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        QString root = CfgDirLo;
        while (root.endsWith('/')) root.chop(1);
        path = root + (rel.starts_with('/') ? Wi(rel) : "/" + Wi(rel));
    }
    // Kordel.ini's passwords leave only in protected form (see servedFile): it is opened again
    // once they are.
    if (path.isEmpty() || !HttpServedFileOpen(path, CfgDirLo, g.reply.file, sz) ||
        (isKordelIni(path) && !(ProtectPlainPasswords(path) && HttpServedFileOpen(path, CfgDirLo, g.reply.file, sz)))) {
        g.reply.file.close();
        g.reply.status = 404;
    } else {
        g.reply.fileSize = sz;
    }
}

// The step of the document asked for: the first of the known names the path holds.
void documentGet(TGet& g, TdmCoreHttpSrv& srv, const AnsiString& document) {
    auto has = [&document](const char* n) { return document.find(n) != AnsiString::npos; };
    if (has("data.xml"))
        dataXmlGet(g, srv);
    else if (has("note.xml"))
        noteXmlGet(g);
    else if (has("barcode.xml"))
        barcodeXmlGet(g);
    else if (has("input.xml"))
        inputXmlGet(g);
    else if (has("stat.xml"))
        statXmlGet(g);
    else
        plainFileGet(g, document);
}

}  // namespace

void TdmCoreHttpSrv::IdHttpSrvCommandGet(const AnsiString& method, const AnsiString& document,
                                         const AnsiString& target, const AnsiString& ip, TReply& reply) {
    thread_local bool named = false;
    if (!named) plat::SetCurrentThreadName(kThreadName);
    named = true;
    reply = TReply{};
    AnsiString errTxt;     // refusals and step labels
    AnsiString excTxt;     // an exception that escaped a step
    AnsiString noteDbErr;  // the note's database queue
    bool failed = false;
    bool started = false;
    const size_t q = target.find('?');
    const AnsiString query = q == AnsiString::npos ? AnsiString() : target.substr(q + 1);
    const std::chrono::milliseconds wait(DataXmlWaitMs.load());

    try {
        if (!getRefused(method, ip, query, errTxt, reply)) {
            started = true;
            cliUpdate();
            const THttpParams P = HttpQueryParse(query);
            TGet g{ip, P, wait, reply, errTxt, noteDbErr, failed};
            documentGet(g, *this, document);
        }
    } catch (const std::exception& e) {
        excTxt = e.what();
        failed = true;
        reply.status = 500;
    }

    if (started) clientEnd(ip, !failed && errTxt.empty() && excTxt.empty() && noteDbErr.empty());
    for (const AnsiString* t : {&excTxt, &noteDbErr, &errTxt})
        if (!t->empty()) logFi("IdHttpSrvCommandGet " + *t);
    if (started) cliUpdate();
}

namespace {

// The answer's bytes: one request per connection (the clients open one for each), so every
// answer closes its connection (serveRequest ends it) and no idle connection holds a thread.
void sendReply(TdmCoreHttpSrv::TReply& r, plat::HttpAnswer& out) {
    if (r.data) {
        if (out.begin(r.status, r.contentType, r.data->Size())) r.data->WriteTo(out);
    } else if (r.file.isOpen()) {
        const int64_t n = std::max<int64_t>(0, r.fileSize);
        if (out.begin(r.status, "application/octet-stream", n)) out.sendFile(r.file.fd(), 0, n);
    } else {
        const std::string_view body = r.contentType.empty() ? std::string_view() : std::string_view(r.body);
        if (out.begin(r.status, r.contentType, static_cast<int64_t>(body.size()))) out.put(body);
    }
    out.send();
}

void serveRequest(TdmCoreHttpSrv& srv, const plat::HttpRequest& rq, plat::HttpAnswer& out) {
    TRequestLines lines;
    TdmCoreHttpSrv::TReply r;
    try {
        const size_t q = rq.target.find('?');
        const AnsiString document = HttpUrlDecode(std::string_view(rq.target).substr(0, q), false);
        srv.IdHttpSrvCommandGet(rq.method, document, rq.target, rq.remote, r);
    } catch (const std::exception& e) {
        TdmCoreHttpSrv::IdHttpSrvException(e.what());
        r = TdmCoreHttpSrv::TReply{};
        r.status = 500;
    } catch (...) {
        TdmCoreHttpSrv::IdHttpSrvException(nullptr);
        r = TdmCoreHttpSrv::TReply{};
        r.status = 500;
    }
    sendReply(r, out);
    // Once every byte is out and before the end that the client waits for, so that the screen
    // shows a request by the time its client has the answer.
    lines.show();
    out.finish();
}

AnsiString noticeText(plat::HttpServer::Notice n, const std::string& remote) {
    using N = plat::HttpServer::Notice;
    const AnsiString from = " IP adresy " + AnsiString(remote);
    switch (n) {
        case N::RefusedAddress: return AnU8("Odmítnuto spojení z") + from + AnU8(" (příliš mnoho spojení z této adresy)");
        case N::RefusedReserve:
        case N::RefusedFull: return AnU8("Odmítnuto spojení z") + from + AnU8(" (všechna spojení obsazena)");
        case N::TakenOver: return AnU8("Ukončeno spojení z") + from + AnU8(" (požadavek nepřišel, místo dostal nový klient)");
        case N::RequestTimedOut: return AnU8("Ukončeno spojení z") + from + AnU8(" (požadavek nepřišel celý včas)");
        case N::RequestTooLarge: return AnU8("Odmítnut požadavek z") + from + AnU8(" (příliš dlouhá hlavička)");
    }
    return {};
}

}  // namespace

int TdmCoreHttpSrv::Connections() const { return d_->server.connections(); }

void TdmCoreHttpSrv::SetActive(bool active) {
    std::lock_guard g(d_->m);
    if (!active) {
        // Waits for the requests being served.
        d_->server.stop();
        return;
    }
    if (d_->server.running()) return;

    plat::HttpServer::Options o;
    o.port = d_->port;
    o.limits.total = std::max(1, MaxConnections.load());
    o.limits.perAddress = std::max(1, MaxConnectionsPerAddress.load());
    o.limits.reserve = o.limits.total / 4;
    o.limits.requestMs = 1000ll * std::max(1, RequestTimeoutSec.load());
    o.requestBytes = kRequestBytes;
    // A request may wait up to 20 s for the data lock: its thread meanwhile serves nothing else,
    // and the pool is large enough for a floor of reporting programs waiting at once.
    o.threads = kThreadCount;
    o.sendTimeoutMs = static_cast<int>(o.limits.requestMs);
    o.threadName = kThreadName;
    TSrvRefusalLog& refusals = d_->refusals;
    o.tick = [&refusals] { refusals.Flush(); };
    d_->server.start(
        o, [this](const plat::HttpRequest& rq, plat::HttpAnswer& out) { serveRequest(*this, rq, out); },
        [&refusals](plat::HttpServer::Notice n, const std::string& remote) { refusals.Note(noticeText(n, remote)); });
}

void CoreHttpSrvRegister() {
    CoreModuleRegister(TCoreModuleId::HttpSrv, [] { return std::make_unique<TdmCoreHttpSrv>(); });
}
