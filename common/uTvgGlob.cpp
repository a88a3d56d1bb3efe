/*
 * Defines the process-wide settings, folder paths and localized texts as plain globals, together
 * with stateless helpers for text encoding, time indexes and address checks. Start-up values flow
 * one way: ApplyFolderSettings derives the folder globals from a TFolderSettings, the two PreToArr
 * routines split the prefix texts into lists, and LoadGlobTexts swaps in the language texts. These
 * assignments take no lock; the day text in YYMMDDNow is the exception and carries its own mutex.
 * The CDATA encoder is layered: EnCodeCData calls EnCodeCDataAppend, which feeds pieces to
 * EnCodeCDataTo, while EnCodeCDataSize predicts the length by counting the same bytes. The vector
 * loops and the byte table must therefore agree on which bytes are escaped.
 */
#include "uTvgGlob.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "platform/SpecialDirs.h"
#include "platform/SystemInfo.h"
#include "uAnsiCompat.h"
#include "uLanguage.h"
#include "uUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif


// Initial values are those of the Czech build; LoadGlobTexts replaces the localized ones.
QString L_Nezarazene = QString::fromUtf8("Nezařazené");
AnsiString L_Vse = AnU8("Vše");
QString sHardDrive = QString::fromUtf8("pevný disk");
AnsiString L_NeVySoubor = AnU8("Nepodařilo se vytvořit soubor");
AnsiString L_NeVySlozku = AnU8("Nepodařilo se vytvořit složku");
AnsiString L_NeCistSoubor = AnU8("Nepodařilo se číst soubor");
AnsiString L_NeZapsSoubor = AnU8("Nepodařilo se zapsat do soubou");
AnsiString L_NeSmazSoubor = AnU8("Nepodařilo se odstranit soubor");
QString L_NeCopySoubor = QString::fromUtf8("Nepodařilo se zkopírovat soubor");
AnsiString L_Vyslano = AnU8(">> vysláno <<");
AnsiString L_ZmenaStavu = AnU8("/\\ změna stavu \\/");
AnsiString L_Prijatox = AnU8(">> přijato <<");
AnsiString L_VysPrij = AnU8("<< vys >> přij <<");
AnsiString L_Automat = AnU8("** automat **");
AnsiString L_Pozor = AnU8("Pozor!");
AnsiString L_Error = AnU8("Chyba");

AnsiString BarAsNotePre = "#,!,?";
const AnsiString BarAsNotePreDef = "#,!,?";
// Separator for both prefix lists, the one of NoteAsPlanPre included. splitPrefixes trims it in
// place.
AnsiString BarAsNoteCut = ",";
// Stays empty until BarAsNotePreToArr runs; changing BarAsNotePre or BarAsNoteCut does not update
// it by itself.
std::vector<AnsiString> BarAsNotePreArr;
AnsiString NoteAsPlanPre = "#";
const AnsiString NoteAsPlanPreDef = "#";
std::vector<AnsiString> NoteAsPlanPreArr;
AnsiString NoteToEmlPre = "@";
const AnsiString NoteToEmlPreDef = "@";
AnsiString OperAnyEndStr = "OperEnd";
AnsiString IdentAnyEndStr = "IdentEnd";
AnsiString IdleAnyEndStr = "IdleEnd";
QString AutoActPreBegin = "(";
QString AutoActPreEnd = ")";

QString Application_ExeNameStr;
QString Application_NameStr;
QString Application_DefDataDir;

// Starts empty, so get() returns an empty text until set() or ensure() has stored a day.
TSyncDayText YYMMDDNow;

QString CommonAppDataDir;
QString LocalAppDataDir;
QString LogDirModeStr;
QString CoreDirSel;
QString CoreDirOwn;
QString RegDataDir;
QString LogReportDir;
QString CfgGlobDirOff;
QString CfgDirLo;
QString UserDataDir;
QString DBName = "Tarvex";
QString DBUser = "sa_Tarvex";
QString DBPass;
QString ExtDbName = "ExtTarvoDB";
QString ExtTable = "ExtTable";
QString CfgNameDB;
QString LogDataDir;
QString LogTempDir;
QString CfgGlobDirX;
bool UserDataNotGet = false;
QString LogDataDirNotGet;
std::vector<TExtDbRec> aExtDbTab;

bool RunMonAuto = true;
bool Debug = false;
bool IpOrMac = true;
int32_t HttpPort = 8181;
int32_t ApiPort = 10010;
bool ApiSw = false;
bool BakDataSw = false;
QString BakDataDir;
bool ShareDataSw = false;
int32_t InspPort = 8182;
bool DataToDB = false;
bool NoteToDB = false;
bool WorkRepToDB = false;
bool UdpSw = false;
int32_t UdpPort = 10011;
AnsiString UdpAdr = "255.255.255.255";
AnsiString LantronixAdr = "255.255.255.255";
int32_t LantronixPort = 30718;
bool AutoActAdd = false;
bool AutoActAutoEnd = false;
int32_t AutoActEndTOut = 10;
bool Act1OnTvkSw = false, Act1TypDownTiSw = false, Act1TypSrvSw = false, Act1TypIdentSw = false,
     Act1TypNilSw = false;
bool BarAsNoteSw = false;
bool NoteAsPlanSw = false;
bool NoteToEmlSw = false;
bool OperAnyEndSw = false;
bool IdentAnyEndSw = false;
bool IdleAnyEndSw = false;
int32_t CountQueryPeriod = 1;
bool ErrTestSw = false;
TEmlAccount EmlAdmin;
QString ProgUserName;
QString ComputerName;
QString CompUserName;

// The text goes in and out as a copy of its own: a Qt string shared between threads counts its
// owners inside Qt, where the thread sanitizer cannot follow the order, and six characters cost
// nothing to copy.
namespace {
QString ownCopy(const QString& s) { return QString(s.constData(), s.size()); }
}  // namespace

QString TSyncDayText::get() const {
    std::lock_guard g(m_);
    return ownCopy(v_);
}

void TSyncDayText::set(const QString& value) {
    std::lock_guard g(m_);
    v_ = ownCopy(value);
}

// The test and the assignment share one lock, so a thread cannot slip a new day in between and
// have it overwritten. After clear() the next call takes the date from the clock again.
QString TSyncDayText::ensure() {
    std::lock_guard g(m_);
    if (v_.isEmpty()) v_ = Wi(FormatDateTime("yymmdd", Now()));
    return ownCopy(v_);
}

QString IncludeTrailingSlash(const QString& folder) {
    if (folder.isEmpty()) return folder;
    QString f = plat::ToSlashes(folder);
    while (f.endsWith("//")) f.chop(1);
    // By now at most one slash is left at the end, so "C:/Data//" has become "C:/Data/" and only a
    // text without a slash gets one added.
    if (!f.endsWith('/')) f += '/';
    return f;
}

TFolderSettings DefaultFolderSettings() {
    TFolderSettings s;
    s.CommonAppDataDir = plat::CommonAppDataRoot() + "/Velkaro/Tarvex/";
    s.LocalAppDataDir = plat::LocalAppDataRoot() + "/Velkaro/Tarvex/";
    s.CoreDirSel = s.CommonAppDataDir;
    s.ExeFolder = plat::ExecutableDir();
    return s;
}

// The order matters, since each folder is built from one set before it: CoreDirSel "C:/Cfg" gives
// CfgGlobDirX "C:/Cfg/", then LogDataDir "C:/Cfg/Data/", then LogReportDir "C:/Cfg/WorkReports/".
// The global CoreDirSel is not touched; only the field of that name in the argument is read.
void ApplyFolderSettings(const TFolderSettings& s) {
    CommonAppDataDir = IncludeTrailingSlash(s.CommonAppDataDir);
    LocalAppDataDir = IncludeTrailingSlash(s.LocalAppDataDir);
    Application_DefDataDir = CommonAppDataDir;
    CfgGlobDirX = IncludeTrailingSlash(s.CoreDirSel);
    CfgDirLo = CfgGlobDirX;
    LogDataDir = CfgGlobDirX + "Data/";
    // The folder that contains the data folder, then WorkReports.
    QString parent = LogDataDir.left(LogDataDir.size() - 1);
    // The final slash was cut off above, so the last one found is the slash in front of the data
    // folder's name: "C:/Cfg/Data" is cut to "C:/Cfg".
    int cut = parent.lastIndexOf('/');
    LogReportDir = (cut >= 0 ? parent.left(cut) : QString()) + "/WorkReports/";
    LogTempDir = CommonAppDataDir + "Temp/";
    RegDataDir.clear();
    if (!s.ExeFolder.isEmpty()) {
        AppExeFolder = plat::ToSlashes(s.ExeFolder);
        while (AppExeFolder.size() > 1 && AppExeFolder.endsWith('/')) AppExeFolder.chop(1);
    }
}

namespace {

// Splits source at BarAsNoteCut into target, dropping empty pieces: "#,!,?" gives three prefixes
// and "#,,!" gives two. The old content of target is lost even when nothing is added.
void splitPrefixes(const AnsiString& source, std::vector<AnsiString>& target) {
    target.clear();
    BarAsNoteCut = AnTrim(BarAsNoteCut);
    const AnsiString& sep = BarAsNoteCut;
    // Without this exit an empty separator would be found at position 0 again and again, and the
    // loop below would never end.
    if (sep.empty()) return;
    // The extra separator closes the last piece, so the loop needs no special case for the text
    // after the final cut.
    AnsiString rest = source + sep;
    size_t pos;
    while ((pos = rest.find(sep)) != AnsiString::npos) {
        if (pos > 0) target.push_back(rest.substr(0, pos));
        rest.erase(0, pos + sep.size());
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Call these again after changing a prefix text, and call both after changing BarAsNoteCut,
// because the lists are copies made at the time of the call.
void BarAsNotePreToArr() { splitPrefixes(BarAsNotePre, BarAsNotePreArr); }
void NoteAsPlanPreToArr() { splitPrefixes(NoteAsPlanPre, NoteAsPlanPreArr); }

QString GetNumWithRightDecimaslSeparatorW(const QString& text) {
    QString s = text;
    QChar sep = QChar::fromLatin1(plat::DefaultFormatSettings().DecimalSeparator);
    // Every comma and dot is replaced, wherever it stands, so the text should hold at most one of
    // them: with ',' as the separator, "1.5" becomes "1,5" but "1.234,5" becomes "1,234,5".
    for (auto& c : s)
        if (c == ',' || c == '.') c = sep;
    return s;
}

AnsiString GetNumWithRightDecimaslSeparatorA(std::string_view text) {
    AnsiString s(text);
    const char sep = plat::DefaultFormatSettings().DecimalSeparator;
    for (char& c : s)
        if (c == ',' || c == '.') c = sep;
    return s;
}

QStringList ShiftLabelsSetTexts(const int (&from)[3], const int (&to)[3]) {
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    QStringList out;
    for (int k = 0; k < 3; ++k)
        out << QString::number(k + 1) + " - " + LngWi("od", "od") + " " + two(from[k]) + ":00 " + LngWi("do", "do") +
                   " " + two(to[k]) + ":59 " + LngWi("Hodmin", "hod:min");
    return out;
}

// EnCodeString yields printable ASCII only, a zero byte coming out as "$00", so neither the
// Latin-1 conversion nor c_str() can lose anything.
QString EnCodeStringW(std::string_view text) { return QString::fromLatin1(EnCodeString(text).c_str()); }

QString ShellExecuteErrStr(int code) {
    if (code > 32) return QString();
    const char* why = nullptr;
    switch (code) {
        case 2: why = "file not found"; break;
        case 3: why = "path not found"; break;
        case 5: why = "access denied"; break;
        case 8: why = "not enough memory"; break;
        case 26: why = "sharing violation"; break;
        case 27: why = "filename association incomplete or invalid"; break;
        case 28: why = "DDE request timed out"; break;
        case 29: why = "DDE transaction failed"; break;
        case 30: why = "DDE busy"; break;
        case 31: why = "no application associated with the given filename extension"; break;
        case 32: why = "dynamic-link library not found"; break;
        // Codes without a text of their own keep their number in the message, so the caller can
        // still look them up.
        default: return "ShellExecute any error no.:" + QString::number(code);
    }
    return QString("ShellExecute ") + why;
}

TDateTime DateOrNow(TDateTime dt) { return dt > 0 ? dt : Now(); }

// Both limits are included: noon of the day before (-12 * 60) to noon of the day after (36 * 60).
bool MinOfDayValid(int minutes) { return minutes >= -720 && minutes <= 2160; }

QString MinToHodMinStr(int minutes, int minute) {
    // The remainder of a negative index is negative too, hence abs: -90 splits into hour -1 and
    // minute 30. A minute other than -1 replaces only the minute part, so (800, 59) gives "13:59".
    const int m = minute == -1 ? std::abs(minutes % 60) : minute;
    return QString::number(minutes / 60) + ":" + QString::number(m).rightJustified(2, '0');
}

int HodMinStrToMin(const QString& text) {
    const int colon = text.indexOf(':');
    // Text without a colon that is no number ends up as -40 * 60 = -2400, well below the -720 that
    // MinOfDayValid accepts.
    const int h = AnStrToIntDef((colon < 0 ? text : text.left(colon)).toStdString(), -40) * 60;
    if (colon < 0) return h;
    const int m = AnStrToIntDef(text.mid(colon + 1).toStdString(), -2000);
    // The sign stands on the hour but covers the minutes as well: "-1:30" is -60 - 30 = -90, while
    // "1:30" is 60 + 30 = 90.
    return h < 0 ? h - m : h + m;
}

// Decodes from left to right and stops at the first bad escape. On false, out holds the part
// decoded so far and must not be used as a result. As out is cleared first, text must not be a
// view into it.
bool TryDeCodeString(std::string_view text, AnsiString& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out.push_back(text[i++]);
            continue;
        }
        // '$' with up to two following characters, all of which must be hexadecimal digits.
        size_t n = std::min<size_t>(2, text.size() - i - 1);
        // A '$' at the very end has no digit to read. One digit is accepted only when the text
        // ends after it: a final "$A" is byte 10, but "$AG" fails because both following
        // characters are taken.
        if (n == 0) return false;
        int v = 0;
        for (size_t k = 1; k <= n; ++k) {
            int d = hexDigit(text[i + k]);
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v & 0xFF));
        i += 1 + n;
    }
    return true;
}

AnsiString DeCodeString(std::string_view text) {
    AnsiString out;
    if (!TryDeCodeString(text, out)) throw EConvertError("'" + AnsiString(text) + "' is not a valid encoded text");
    return out;
}

// Writes two digits for each escaped byte, so the decoder cannot take a following character for
// part of the number: "a b" becomes "a$20b". The '$' itself is code 36 and is not kept; it becomes
// "$24", which keeps decoding unambiguous.
AnsiString EnCodeString(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(text.size());
    for (char ch : text) {
        // Must be unsigned: a byte from 128 up in a signed char would be negative and would index
        // outside the hex table below.
        unsigned char c = static_cast<unsigned char>(ch);
        bool keep = c == 33 || c == 37 || (c >= 40 && c <= 42) || (c >= 44 && c <= 59) || c == 61 ||
                    (c >= 63 && c <= 126);
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('$');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

namespace {
// The codes of every byte in a table, so that the escaping runs without a branch per byte.
struct TCDataTable {
    // Holds 1 or 3, the number of valid bytes in the matching code entry. Entries are four bytes
    // wide so that a fixed-size copy can write any of them; the writer then advances by len and
    // the surplus is overwritten.
    uint8_t len[256];
    char code[256][4];
    TCDataTable() {
        for (int c = 0; c < 256; ++c) {
            // The SSE2 and AVX2 comparisons further down repeat this condition. Change them
            // together, or the encoded text will depend on a byte's position and EnCodeCDataSize
            // will give wrong lengths. Since ']' and '>' are escaped, the text cannot close the
            // CDATA section early.
            const bool esc = c < 32 || c == '<' || c == '>' || c == '[' || c == ']' || c >= 127;
            len[c] = esc ? 3 : 1;
            code[c][0] = esc ? static_cast<char>(127) : static_cast<char>(c);
            // Each half of the byte is added to '@', giving a character from '@' to 'O': '<' is
            // 0x3C and becomes 127, 'C', 'L'.
            code[c][1] = static_cast<char>('@' + (c >> 4));
            code[c][2] = static_cast<char>('@' + (c & 15));
            code[c][3] = 0;
        }
    }
};
}  // namespace

// Writes are wider than the progress of w: 16 bytes are stored even when fewer count. As w is
// never more than three times the bytes consumed, the slack of 16 covers the overrun. The buffer
// must not overlap text.
size_t EnCodeCDataTo(char* out, std::string_view text) {
    static const TCDataTable t;
    char* w = out;
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    // Day files are runs of plain text between line ends and accented letters: sixteen bytes are
    // looked at at once, and the plain stretches between the bytes that need their code are
    // copied whole. A block reads up to sixteen bytes beyond itself, so the last 31 bytes go
    // through the byte loop below.
    const __m128i below = _mm_set1_epi8(32), del = _mm_set1_epi8(127), lt = _mm_set1_epi8('<'),
                  gt = _mm_set1_epi8('>'), lb = _mm_set1_epi8('['), rb = _mm_set1_epi8(']');
    while (end - p >= 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: bytes from 128 up count as below 32, as they must.
        __m128i e = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, del));
        e = _mm_or_si128(e, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
        e = _mm_or_si128(e, _mm_or_si128(_mm_cmpeq_epi8(v, lb), _mm_cmpeq_epi8(v, rb)));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(e));
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
            w += 16;
        } else {
            // Bytes 5 and 9 needing a code, for example: 5 plain bytes, a code of 3, the 3 plain
            // bytes 6 to 8, another code, then the last 6, which makes 20 = 16 + 2 * 2. Each copy
            // takes 16 bytes and the next one overwrites the excess.
            unsigned prev = 0;
            do {
                // Bit k of the mask stands for byte p[k]. The mask is non-zero on each pass, as
                // __builtin_ctz requires, and the lowest bit is cleared at the end of the pass.
                const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
                std::memcpy(w, p + prev, 16);
                w += k - prev;
                std::memcpy(w, t.code[static_cast<unsigned char>(p[k])], 4);
                w += 3;
                prev = k + 1;
                m &= m - 1;
            } while (m != 0);
            // When byte 15 needed a code, prev is 16 and w does not move. The copy still reads
            // p[16] to p[31], which the loop condition guarantees to exist.
            std::memcpy(w, p + prev, 16);
            w += 16 - prev;
        }
        p += 16;
    }
#endif
    // Handles the tail, or the whole text in a build without SSE2. Four bytes are always copied,
    // but w moves by one or three.
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p++);
        std::memcpy(w, t.code[c], 4);
        w += t.len[c];
    }
    return static_cast<size_t>(w - out);
}

namespace {

#if defined(__x86_64__)
// The bytes that need a code, 32 at a time where the processor can (an answer is counted before
// it is sent, so this runs over every byte of it once more). Per-byte counters (a byte that needs
// a code compares as -1) are summed up every 255 blocks, before one of them can overflow. `p`
// moves past the bytes counted.
__attribute__((target("avx2"))) size_t cdataEscapesAvx2(const char*& p, const char* end) {
    size_t escaped = 0;
    const __m256i below = _mm256_set1_epi8(32), del = _mm256_set1_epi8(127), lt = _mm256_set1_epi8('<'),
                  gt = _mm256_set1_epi8('>'), lb = _mm256_set1_epi8('['), rb = _mm256_set1_epi8(']');
    while (end - p >= 32) {
        __m256i counts = _mm256_setzero_si256();
        for (int i = 0; i < 255 && end - p >= 32; ++i, p += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            // Signed: bytes from 128 up count as below 32, as they must.
            __m256i e = _mm256_or_si256(_mm256_cmpgt_epi8(below, v), _mm256_cmpeq_epi8(v, del));
            e = _mm256_or_si256(e, _mm256_or_si256(_mm256_cmpeq_epi8(v, lt), _mm256_cmpeq_epi8(v, gt)));
            e = _mm256_or_si256(e, _mm256_or_si256(_mm256_cmpeq_epi8(v, lb), _mm256_cmpeq_epi8(v, rb)));
            counts = _mm256_sub_epi8(counts, e);
        }
        // Adds each group of eight byte counters into one 64-bit lane, at most 8 * 255 = 2040 per
        // lane and round; the four lanes are then added up.
        const __m256i s = _mm256_sad_epu8(counts, _mm256_setzero_si256());
        escaped += static_cast<size_t>(_mm256_extract_epi64(s, 0) + _mm256_extract_epi64(s, 1) +
                                       _mm256_extract_epi64(s, 2) + _mm256_extract_epi64(s, 3));
    }
    return escaped;
}
#endif

#if defined(__SSE2__)
// The 16-byte counterpart of the AVX2 counter, which also picks up what that one leaves. It stops
// with fewer than 16 bytes remaining, for the caller to count.
size_t cdataEscapesSse2(const char*& p, const char* end) {
    size_t escaped = 0;
    const __m128i below = _mm_set1_epi8(32), del = _mm_set1_epi8(127), lt = _mm_set1_epi8('<'),
                  gt = _mm_set1_epi8('>'), lb = _mm_set1_epi8('['), rb = _mm_set1_epi8(']');
    while (end - p >= 16) {
        __m128i counts = _mm_setzero_si128();
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i e = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, del));
            e = _mm_or_si128(e, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
            e = _mm_or_si128(e, _mm_or_si128(_mm_cmpeq_epi8(v, lb), _mm_cmpeq_epi8(v, rb)));
            counts = _mm_sub_epi8(counts, e);
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        // The sums lie in two 64-bit halves; the unpack moves the upper one down, where it can be
        // read.
        escaped += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
                   static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return escaped;
}
#endif

}  // namespace

// The stages share p, each continuing where the one before stopped, so no byte is counted twice:
// AVX2 leaves under 32 bytes, SSE2 under 16, and the table takes the rest. An escape adds two
// bytes, so "a<b" gives 3 + 2 = 5.
size_t EnCodeCDataSize(std::string_view text) {
    size_t escaped = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__x86_64__)
    // The AVX2 routine is compiled in regardless of the processor, so it may be called only after
    // this test, which is made once.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) escaped += cdataEscapesAvx2(p, end);
#endif
#if defined(__SSE2__)
    escaped += cdataEscapesSse2(p, end);
#endif
    static const TCDataTable t;
    for (; p < end; ++p) escaped += t.len[static_cast<unsigned char>(*p)] == 3;
    return text.size() + 2 * escaped;
}

// Bytes are encoded independently of their neighbours, so cutting the text every 16384 bytes does
// not change the result. The buffer, sized for every byte growing to three, takes about 48 KB of
// the calling thread's stack. text must not be a view into out, which may move as it grows.
void EnCodeCDataAppend(AnsiString& out, std::string_view text) {
    constexpr size_t kPiece = 16384;
    char buf[3 * kPiece + kEnCodeCDataSlack];
    for (size_t at = 0; at < text.size(); at += kPiece)
        out.append(buf, EnCodeCDataTo(buf, text.substr(at, kPiece)));
}

AnsiString EnCodeCData(std::string_view text) {
    AnsiString out;
    // Room for one escape in every sixteen bytes; it is only an estimate, and the string grows if
    // there are more.
    out.reserve(text.size() + text.size() / 8);
    EnCodeCDataAppend(out, text);
    return out;
}

// Reverses the code without reporting errors: 127, 'C', 'L' gives 3 * 16 + 12 = 60, which is '<'.
// A 127 without two valid characters after it is dropped and the text behind it is read normally;
// unescaped bytes from 128 up are dropped too.
AnsiString DeCodeCData(std::string_view text) {
    AnsiString out;
    out.reserve(text.size());
    auto nib = [](char c) { return c >= '@' && c <= 'O'; };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 127) {
            out.push_back(text[i]);
        } else if (c == 127 && i + 2 < text.size() && nib(text[i + 1]) && nib(text[i + 2])) {
            out.push_back(static_cast<char>((text[i + 1] - 64) * 16 + (text[i + 2] - 64)));
            i += 2;
        }
    }
    return out;
}

int64_t GetFiSize(const QString& path) { return plat::FileSize(path); }

// Each number is tested against its own range, not against the other: 0 and 65535 pass as first
// but not as second.
bool PortRangeOk(int64_t first, int64_t second) {
    return first >= 0 && first <= 65535 && second >= 1 && second <= 65534;
}

QString DriveTypeStr(const QString& path) {
    const QString head = path.left(3);
    // Network paths are recognised by their first characters, before the platform is asked about a
    // drive.
    if (head.contains("\\\\") || head.startsWith("//")) return LngWi("sitovaCesta", "síťová cesta");
    switch (plat::DriveTypeOf(path)) {
        case plat::DriveType::Missing: return LngWi("chybaDiskNeexist", "chyba - disk neexistuje");
        case plat::DriveType::Network: return LngWi("vzdalenyDisk", "vzdálený disk");
        case plat::DriveType::Ram: return LngWi("RAMDisk", "RAM disk");
        case plat::DriveType::CdRom: return LngWi("CDROM", "CD-ROM");
        case plat::DriveType::Removable: return LngWi("vyjimatelneZariz", "vyjímatelné zařízení");
        case plat::DriveType::Fixed: break;
    }
    return sHardDrive;
}

bool IpAdrErr(std::string_view text) {
    AnsiString s = AnsiString(text) + ".";
    bool wrong = false;
    for (int part = 0; part < 4; ++part) {
        size_t dot = s.find('.');
        if (dot == AnsiString::npos || dot < 1 || dot > 3) break;
        AnsiString piece = s.substr(0, dot);
        bool digits = true;
        for (char c : piece) digits = digits && c >= '0' && c <= '9';
        // std::stoi runs only on one to three digits, so it can neither throw nor overflow.
        if (!digits || std::stoi(piece) > 255) wrong = true;
        s.erase(0, dot + 1);
    }
    return wrong;
}

bool TvkIpAdrInvalid(std::string_view ip) {
    if (ip.empty()) return false;
    if (IpAdrErr(ip)) return true;
    int parts = 0;
    size_t from = 0;
    for (;;) {
        const size_t dot = ip.find('.', from);
        const std::string_view part = ip.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        // Catches doubled, leading and trailing dots, since "1.2.3.4." ends in an empty fifth
        // part. It also keeps the number below short enough for std::stoi.
        if (part.empty() || part.size() > 3) return true;
        for (char c : part)
            if (c < '0' || c > '9') return true;
        if (std::stoi(std::string(part)) > 255) return true;
        ++parts;
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    // Every part is a valid number here, so only the count remains: "1.2.3" is refused with 3
    // parts.
    return parts != 4;
}

bool TvkPortInvalid(int64_t port) { return port < 1 || port > 65535; }

// Replaces the texts by unlocked assignment, so no other thread may be reading them meanwhile.
// L_ZmenaStavu, L_Prijatox and L_Automat are not assigned here and keep their initial values.
void LoadGlobTexts() {
    L_Nezarazene = LngWi("Nezarazene", "Nezařazené");
    L_Vse = LngAn("Vse", "Vše");
    sHardDrive = LngWi("pevnyDisk", "pevný disk");
    L_NeVySoubor = LngAn("NepodariloSeVyFi", "Nepodařilo se vytvořit soubor");
    L_NeVySlozku = LngAn("NepodariloSeVySl", "Nepodařilo se vytvořit složku");
    L_NeCistSoubor = LngAn("NepodariloSeCist", "Nepodařilo se číst soubor");
    L_NeZapsSoubor = LngAn("NepodariloSeZaps", "Nepodařilo se zapsat do soubou");
    L_NeSmazSoubor = LngAn("NepodariloSeOdst", "Nepodařilo se odstranit soubor");
    L_NeCopySoubor = LngWi("NepodariloSeZkop", "Nepodařilo se zkopírovat soubor");
    L_Vyslano = LngAn("Vyslano", ">> vysláno <<");
    L_VysPrij = LngAn("VysPrij", "<< vys >> přij <<");
    L_Pozor = LngAn("Pozor", "Pozor!");
    L_Error = LngAn("Error", "Chyba");
}
