// The merge of one data.xml answer into the local mirror: a list answer refills the files to
// fetch, a file answer appends the new part of a day file after its control check, replaces
// Kordel.ini, or adds one block of an older day file to its temporary copy. Runs on the fetch
// thread; the first problem ends the merge and every message of it goes out as one alert.
#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebThread.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kOnlineHoldMs = 80000.0;

xmlNodePtr firstElement(xmlNodePtr n) {
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

AnsiString nodeName(xmlNodePtr n) { return n && n->name ? AnsiString(reinterpret_cast<const char*>(n->name)) : ""; }

bool attr(xmlNodePtr n, const char* name, AnsiString& value) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return false;
    value = An(QString::fromUtf8(reinterpret_cast<const char*>(v)));
    xmlFree(v);
    return true;
}

AnsiString attrStr(xmlNodePtr n, const char* name, const AnsiString& def) {
    AnsiString v;
    return attr(n, name, v) ? v : def;
}

int64_t attrInt(xmlNodePtr n, const char* name, int64_t def) {
    AnsiString v;
    if (!attr(n, name, v)) return def;
    bool ok = false;
    const qlonglong r = QByteArray::fromStdString(v).trimmed().toLongLong(&ok);
    return ok ? r : -1;
}

// ---- The data section of an answer ----

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

// Where the first CDATA section of a document opens, found by walking its markup: tags (with
// their quoted attribute values), comments and processing instructions. npos when there is none,
// or when a document type declaration would need the whole reader.
size_t firstCDataOpen(std::string_view b) {
    size_t p = 0;
    while ((p = b.find('<', p)) != std::string_view::npos) {
        const std::string_view at = b.substr(p);
        if (at.starts_with(kCDataOpen)) return p;
        size_t next = std::string_view::npos;
        if (at.starts_with("<!--")) {
            next = b.find("-->", p + 4);
            if (next != std::string_view::npos) next += 3;
        } else if (at.starts_with("<?")) {
            next = b.find("?>", p + 2);
            if (next != std::string_view::npos) next += 2;
        } else if (!at.starts_with("<!")) {
            char quote = 0;
            for (size_t i = p + 1; i < b.size() && next == std::string_view::npos; ++i) {
                const char c = b[i];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    next = i + 1;
            }
        }
        if (next == std::string_view::npos) return std::string_view::npos;
        p = next;
    }
    return std::string_view::npos;
}

// A character no document may hold: the controls other than tab and the line ends.
bool forbiddenControl(unsigned char c) { return c < 32 && c != '\t' && c != '\n' && c != '\r'; }

// The end ("]]>") of the CDATA section whose text starts at `from`; false when the section is not
// closed or holds a character that makes the document no document.
bool cdataClose(std::string_view b, size_t from, size_t& end, AnsiString& error) {
    const char* const s = b.data();
    size_t i = from;
    auto look = [&](size_t k) {
        if (s[k] == ']') return b.substr(k).starts_with(kCDataClose) ? 1 : 0;
        if (forbiddenControl(static_cast<unsigned char>(s[k]))) return -1;
        return 0;
    };
    auto found = [&](int r, size_t k) {
        if (r < 0) {
            error = "invalid character in the CDATA section";
            return false;
        }
        end = k;
        return true;
    };
#if defined(__SSE2__)
    // The collector encodes every control and bracket, so its data hold neither but at the end.
    const __m128i rb = _mm_set1_epi8(']'), below = _mm_set1_epi8(31);
    for (; i + 16 <= b.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, rb), _mm_cmpeq_epi8(_mm_min_epu8(v, below), v));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit)); m != 0; m &= m - 1) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(m));
            if (const int r = look(k)) return found(r, k);
        }
    }
#endif
    for (; i < b.size(); ++i)
        if (const int r = look(i)) return found(r, i);
    error = "CDATA section not finished";
    return false;
}

xmlNodePtr firstCData(xmlNodePtr n) {
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next) {
        if (c->type == XML_CDATA_SECTION_NODE) return c;
        if (c->type == XML_ELEMENT_NODE)
            if (xmlNodePtr f = firstCData(c)) return f;
    }
    return nullptr;
}

// Decodes the text of a CDATA section into spans given to out(const char*, size_t), which
// returns false to stop: line ends as the XML reader reads them (CR LF and a lone CR become LF),
// then the collector's code undone (DeCodeCData: the byte 127 and two letters from '@' to 'O'
// are one byte, a 127 without them and bytes above 127 are dropped), then every LF without a CR
// before it stored as CR LF.
template <typename Out>
void decodeCData(std::string_view in, Out&& out) {
    constexpr size_t kBuf = 65536;
    char buf[kBuf + 64];  // room for the stores of one block beyond its end
    char* w = buf;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const end = p + in.size();
    bool lastCr = false;  // the last decoded byte was CR
    bool rawCr = false;   // the last byte read was a CR, whose LF the reader swallows
    auto put = [&](char c) {
        if (c == '\n' && !lastCr) *w++ = '\r';
        *w++ = c;
        lastCr = c == '\r';
    };
    auto nib = [](unsigned char c) { return c >= '@' && c <= 'O'; };
    // The byte at q, which is no plain text; the bytes it takes.
    auto special = [&](const unsigned char* q) -> size_t {
        const unsigned char c = *q;
        const bool cr = rawCr;
        rawCr = false;
        if (c == 127) {
            if (end - q < 3 || !nib(q[1]) || !nib(q[2])) return 1;
            put(static_cast<char>((q[1] - 64) * 16 + (q[2] - 64)));
            return 3;
        }
        if (c == '\r') {
            put('\n');
            rawCr = true;
        } else if (c == '\n') {
            if (!cr) put('\n');
        } else if (c < 127) {
            put(static_cast<char>(c));  // a tab
        }
        return 1;  // bytes from 128 up are dropped
    };
    while (p < end) {
        if (w - buf >= static_cast<ptrdiff_t>(kBuf)) {
            if (!out(buf, static_cast<size_t>(w - buf))) return;
            w = buf;
        }
#if defined(__SSE2__)
        // Sixteen bytes at a time: the plain text between the bytes that need a look is copied
        // whole. A block reads up to sixteen bytes beyond itself, so the last 31 bytes go
        // byte by byte.
        if (end - p >= 32) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed: bytes from 128 up count as below 32, as they must.
            unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(32)), _mm_cmpeq_epi8(v, _mm_set1_epi8(127)))));
            size_t at = 0;
            for (; m != 0; m &= m - 1) {
                const size_t k = static_cast<size_t>(__builtin_ctz(m));
                if (k < at) continue;
                if (k > at) {
                    std::memcpy(w, p + at, 16);
                    w += k - at;
                    lastCr = rawCr = false;
                }
                at = k + special(p + k);
            }
            if (at < 16) {
                std::memcpy(w, p + at, 16);
                w += 16 - at;
                lastCr = rawCr = false;
                at = 16;
            }
            p += at;
            continue;
        }
#endif
        if (*p >= 32 && *p < 127) {
            *w++ = static_cast<char>(*p++);
            lastCr = rawCr = false;
        } else {
            p += special(p);
        }
    }
    if (w > buf) out(buf, static_cast<size_t>(w - buf));
}

// The data of a file answer: its CDATA text decoded, without a leading "<![CDATA[" and a trailing
// "]]>". The data are decoded once, where they go (store); their length is known from that pass.
// Before it only the first bytes are looked at, which also give the whole length of short data;
// total() counts the rest when it is asked for earlier.
class TPayload {
public:
    explicit TPayload(std::string_view text) : text_(text) {
        std::string first;
        const bool whole = decodeFirst(kProbe + 1, first);
        from0_ = first.starts_with(kCDataOpen) ? int64_t(kCDataOpen.size()) : 0;
        from_ = from0_;
        if (whole) endedWith(first);
    }
    // The length of the data (before dropFront).
    int64_t total() {
        if (!known_) pass(nullptr, nullptr, nullptr, nullptr);
        return to_ - from0_;
    }
    // The bytes that store() writes.
    int64_t size() {
        total();
        return std::max<int64_t>(0, to_ - from_);
    }
    // Short data were decoded whole by the first look; longer ones are never empty.
    bool empty() const { return known_ && to_ <= from0_; }
    // The first n bytes.
    AnsiString head(int64_t n) {
        n = std::max<int64_t>(n, 0);
        AnsiString out;
        if (!known_) {
            // Decoded with the three bytes after them: when the data end there, the end's mark
            // is known before the head is cut.
            std::string first;
            if (!decodeFirst(size_t(from_ + n) + kCDataClose.size(), first))
                return AnsiString(first.substr(size_t(from_), size_t(n)));
            endedWith(first);
        }
        pass(nullptr, nullptr, nullptr, nullptr, &out, std::min(to_, from_ + n));
        return out;
    }
    void dropFront(int64_t n) {
        from_ += std::max<int64_t>(n, 0);
        if (known_) from_ = std::min(to_, from_);
    }
    // Decodes the data into the file (when given, from its current position) and a copy (when
    // asked for). `written` counts the bytes the file took; a write that fails ends the file's
    // part and leaves its message in `error`, and the data are still counted.
    void store(QFile* file, AnsiString* copy, int64_t& written, QString& error) {
        written = 0;
        if (copy) copy->reserve(std::min(text_.size(), size_t(64) << 20));
        pass(file, copy, &written, &error);
    }

private:
    // The first look stops after the decoder's first piece once it holds more than this: data up
    // to this long are then known whole, longer ones are counted where they are stored.
    static constexpr size_t kProbe = 4096;

    // Decodes into `first` until it holds at least `atLeast` bytes (whole pieces of the decoder);
    // true when the data ended before that, so that `first` is all of them.
    bool decodeFirst(size_t atLeast, std::string& first) const {
        bool stopped = false;
        decodeCData(text_, [&](const char* s, size_t n) {
            first.append(s, n);
            stopped = first.size() >= atLeast;
            return !stopped;
        });
        return !stopped;
    }
    void endedWith(const std::string& all) {
        ended(int64_t(all.size()), std::string_view(all).substr(all.size() - std::min(all.size(), kCDataClose.size())));
    }
    void ended(int64_t total, std::string_view last) {
        known_ = true;
        to_ = total;
        if (to_ - from0_ >= int64_t(kCDataClose.size()) && last == kCDataClose) to_ -= int64_t(kCDataClose.size());
        from_ = std::min(to_, from_);
    }

    // One decoding of the whole text. The bytes from from_ go to the file, the copy and `head`
    // (up to headTo); the last three decoded bytes are held back until the end tells whether they
    // are the section's closing mark.
    void pass(QFile* file, AnsiString* copy, int64_t* written, QString* error, AnsiString* head = nullptr,
              int64_t headTo = -1) {
        const int64_t emitTo = head ? headTo : std::numeric_limits<int64_t>::max();
        int64_t at = 0;     // decoded bytes so far, held ones included
        char held[3];
        size_t nHeld = 0;
        auto give = [&](const char* s, int64_t k, int64_t off) {
            // [off, off + k) of the decoded bytes, of which [from_, emitTo) is wanted.
            const int64_t b = std::max(off, from_), e = std::min(off + k, emitTo);
            if (e <= b) return;
            const char* d = s + (b - off);
            const size_t n = size_t(e - b);
            if (head) head->append(d, n);
            if (copy) copy->append(d, n);
            if (file) {
                const qint64 w = file->write(d, qint64(n));
                if (w < 0) {
                    *error = file->errorString();
                    file = nullptr;
                } else {
                    *written += w;
                    if (w < qint64(n)) file = nullptr;
                }
            }
        };
        decodeCData(text_, [&](const char* s, size_t n) {
            // The held bytes and this span, all but their last three, are final.
            const int64_t k = int64_t(n);
            const int64_t all = int64_t(nHeld) + k;
            const int64_t safe = std::max<int64_t>(0, all - int64_t(sizeof held));
            const int64_t heldOut = std::min<int64_t>(safe, int64_t(nHeld));
            const int64_t base = at - int64_t(nHeld);  // decoded offset of held[0]
            give(held, heldOut, base);
            give(s, safe - heldOut, base + int64_t(nHeld));
            // The new held bytes: what is left of the old ones, then the end of this span.
            char next[3];
            size_t nNext = 0;
            for (int64_t i = safe; i < all; ++i) next[nNext++] = i < int64_t(nHeld) ? held[i] : s[i - int64_t(nHeld)];
            std::memcpy(held, next, nNext);
            nHeld = nNext;
            at += k;
            return !head || at < emitTo;
        });
        if (head) {
            // Known data end at or after emitTo: no held byte before it is the closing mark.
            give(held, int64_t(nHeld), at - int64_t(nHeld));
            return;
        }
        ended(at, std::string_view(held, nHeld));
        give(held, std::min<int64_t>(int64_t(nHeld), to_ - (at - int64_t(nHeld))), at - int64_t(nHeld));
    }

    std::string_view text_;
    int64_t from0_ = 0;     // after the leading mark
    int64_t from_ = 0, to_ = 0;
    bool known_ = false;    // to_ is the end
};

AnsiString q(const QString& s) { return "\"" + An(s) + "\""; }
AnsiString n2s(int64_t v) { return AnIntToStr(v); }

class TMerge {
public:
    TMerge(const TCoreAnswer& answer, const QString& name, int64_t size) : answer_(answer), Name_(name), Size_(size) {}
    void run();

private:
    void fail(const AnsiString& text) { err_ += text + "\r"; }
    void list(xmlNodePtr dir);
    void file(xmlNodePtr data);

    const TCoreAnswer& answer_;
    QString Name_;
    int64_t Size_;
    AnsiString err_;
    bool kordelWritten_ = false;
};

void TMerge::run() {
    const xmlNodePtr first = firstElement(xmlDocGetRootElement(answer_.Doc()));
    if (!first) fail(LngAn("CoreFetchXMLNema", "CoreFetchXML nemá <root>"));
    else if (IsListName(Name_)) list(first);
    else file(first);
    if (!err_.empty()) {
        AddStrToAlerts(err_);
        SetOnlineDataUntil(0);
    } else if (kordelWritten_) {
        KordelIniFetched = true;
    }
}

void TMerge::list(xmlNodePtr dir) {
    if (nodeName(dir) != "dir") return fail(LngAn("CoreFetchXMLNema1", "CoreFetchXML nemá <dir>"));
    FetchFiList.clear();
    for (xmlNodePtr c = dir->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QString name = Wi(attrStr(c, "name", ""));
        const int64_t core = attrInt(c, "CoreFiSize", -1);
        if (!IsDayLogName(name)) {
            // Only day-log names ever become paths of the mirror.
            fail(AnU8("Odmítnuto jméno souboru v seznamu ") + q(name));
            continue;
        }
        {
            std::lock_guard g(csFetchHandOver);
            StartWinLbl3 << name;
        }
        const int64_t local = UserDataNotGet ? core : GetFiSize(LogDataDir + name);
        if (local == core) continue;
        // Today's and yesterday's files grow: a smaller copy is fetched on under its name, a
        // larger one no longer belongs to the collector's file.
        if (local >= 0 && (!IsTodayOrYesterdayName(name) || local > core)) RenameFiToErrInfo(LogDataDir, name, "", "");
        FetchFiList << name;
    }
    FileListSet();
}

void TMerge::file(xmlNodePtr dataNode) {
    if (nodeName(dataNode) != "data") return fail(LngAn("CoreFetchXMLNema2", "CoreFetchXML nemá <data>"));
    const xmlNodePtr node = firstElement(dataNode);
    if (!node) return fail(LngAn("CoreFetchXMLNema3", "CoreFetchXML nemá nod pro data"));
    const AnsiString kind = nodeName(node);
    if (kind != "day" && kind != "set")
        return fail(LngAn("CoreFetchXMLMaSp", "CoreFetchXML má špatné jméno nodu s daty <") + kind + ">");
    const bool isSet = kind == "set";

    const QString name = Wi(attrStr(node, "name", ""));
    const int64_t core = attrInt(node, "CoreFiSize", -1);
    int64_t localFi = attrInt(node, "LocalFiSize", -2);
    const int64_t signo = attrInt(node, "signo", -1);
    const int64_t seek = attrInt(node, "seek", -1);
    int64_t read = attrInt(node, "read", -1);
    const int64_t result = attrInt(node, "result", -1);
    int64_t size = Size_;

    if (localFi != size)
        return fail(LngAn("NeodpovidaSizepa", "Neodpovídá Size(parametr v HTTP-GET) a LocalFiSize(hodnota v XML)"));

    // The answered name becomes a local path, so it is checked before any file is touched: only
    // the requested day file, its older .csv form (the collector answers with it when it has no
    // .tvkd file of the day), or Kordel.ini itself.
    QString csvTwin = Name_;
    if (csvTwin.endsWith(".tvkd")) csvTwin = csvTwin.left(csvTwin.size() - 5) + ".csv";
    const bool nameOk = isSet ? name == "Kordel.ini" && Name_ == name
                              : IsDayLogName(name) && (name == Name_ || name == csvTwin);
    if (!nameOk)
        return fail(LngAn("NeodpovidaJmenoS", "Neodpovídá jméno souboru Name(parametr v HTTP-GET)") + " " + q(Name_) +
                    " " + LngAn("ANamehodnotaVXML", "a name(hodnota v XML)") + " " + q(name));
    // The .csv form answers for the file asked for; when it does not fit the request, it is not
    // the copy that request was made for, and the merge ends without a word.
    const bool twin = name != Name_;

    const QString folder = isSet ? CfgDirLo + "LocalSet/" : LogDataDir;
    const QString tempDir = CfgDirLo + "LocalTemp/";
    const bool block = seek > -1;
    const bool readOnly = UserDataNotGet && !isSet;
    bool lastBlock = false;
    if (block) {
        if (seek != BlockSeek)
            return fail(AnU8("Chybaná hodnota seek XML = ") + n2s(seek) + AnU8(" neodpovídá seek GET parametr = ") +
                        n2s(BlockSeek));
        // The block after the last one holds nothing; it still ends the file.
        const bool emptyEnd = read <= 0 && seek == core;
        if (emptyEnd) read = 0;
        if (!emptyEnd && result < 0) return fail(AnU8("Chyba při čtení bloku dat ze souboru ") + An(name));
        if (read < 0 || read > int64_t(FetchBlockMax) * 1024)
            return fail(AnU8("Chybná velikost přečteného bloku dat = ") + n2s(read) + " ze souboru " + An(name));
        BlockLastRead = read;
        lastBlock = BlockSeek + read == core;
        std::lock_guard g(csFetchHandOver);
        FetchProgress.BlockMax = FetchBlockMax > 0 ? static_cast<int32_t>((core / 1024) / FetchBlockMax) : 0;
        FetchProgress.BlockMin = 0;
    }
    if (!block && localFi >= 0 && core >= 0 && core < localFi && !isSet) {
        // The collector's file is shorter than ours: its history was rewritten.
        if (readOnly)
            return fail(AnU8("Nesedí velikost souboru. ") + An(name) + "\r" +
                        AnU8("Přepište soubor ve složce dat, souborem ze serveru"));
        RenameFiToErrInfo(folder, name, "", "");
        return fail(AnU8("Místní soubor je větší než soubor serveru, přejmenován soubor ") + An(folder + name));
    }
    if (localFi == -1) {
        if (QFile::exists(folder + name)) {
            if (isSet) {
                QFile::remove(folder + "Old" + name);
                QFile::rename(folder + name, folder + "Old" + name);
            } else if (readOnly) {
                fail(AnU8("Nesedí velikost souboru. ") + An(name) + "\r" +
                     AnU8("Přepište soubor ve složce dat, souborem ze serveru"));
            } else {
                RenameFiToErrInfo(folder, name, "", "");
            }
        }
        localFi = 0;
        size = 0;
    }
    AnsiString cheAttr;
    if (!attr(node, "CheStrSize", cheAttr)) return fail(LngAn("VCoreFetchXMLChy", "V CoreFetchXML chybí ") + "CheStrSize");
    const int64_t che = attrInt(node, "CheStrSize", -1);

    TPayload data(answer_.CDataOf(node));
    if (!block && data.empty()) {
        if (UserDataNotGet) SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
        return;
    }
    // The data are decoded once, straight into the file, and their length is checked against the
    // answer's numbers when that pass has counted it; a length that does not fit takes back what
    // the pass wrote. Any other refusal before the pass counts the length first, so that a wrong
    // length is what the user is told of, whichever else is wrong too.
    auto lengthRefused = [&](int64_t len) {
        if (block) {
            if (len == read) return false;
            fail(AnU8("Nesedí velikost CData =") + n2s(len) + AnU8(" a velikost přečteného bloku dat ") + n2s(read));
            return true;
        }
        const bool fits = che >= 0 && che <= len && len - che == core - size;
        const bool kordelLonger = name == "Kordel.ini" && size == 0 && che == 0 && len > core;
        if (fits || kordelLonger) return false;
        if (!twin)
            fail(LngAn("VCoreFetchXMLNes", "V CoreFetchXML nesedí velikost CData") + "\r" + "CoreFiSizeInt=" +
                 n2s(core) + " ParLoFiSize=" + n2s(size) + " Length(StrCData)=" + n2s(len) + " CheStrSize=" + n2s(che));
        return true;
    };

    const QString target = (block && !readOnly ? tempDir : folder) + name;
    for (const QString& dir : {folder, block ? tempDir : folder})
        if (!QDir().mkpath(dir)) {
            if (lengthRefused(data.total())) return;
            return fail(LngAn("NelzeVytvoritSlo", "Nelze vytvořit složku") + " " + q(dir));
        }
    QFile f(target);
    const bool existed = f.exists();
    if (readOnly && !existed) {
        if (lengthRefused(data.total())) return;
        return fail("Neexistuje soubor (1) " + An(target));
    }
    // Unbuffered: the decoded data go to the file in large pieces of their own.
    if (!f.open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (lengthRefused(data.total())) return;
        return fail(LngAn("NepodariloSeOtev", "Nepodařilo se otevřít soubor ") + An(target));
    }
    // A refusal before anything was written: a file opened only for this answer goes again.
    auto undoOpen = [&] {
        f.close();
        if (!existed) f.remove();
    };
    const int64_t n = f.size();
    if (block) {
        if (n != seek) {
            if (lengthRefused(data.total())) return undoOpen();
            return fail(AnU8("Neodpovídá Seek a velikost dočasného souboru ") + An(target));
        }
    } else {
        if (n != size) {
            undoOpen();
            if (lengthRefused(data.total()) || twin) return;
            return fail(LngAn("NeodpovidaSizepa1", "Neodpovídá Size(parametr v HTTP-GET) a skutečná velikost souboru"));
        }
        if (che > 0) {
            const AnsiString ctl = GetLastLogLines(f.handle(), n);
            const AnsiString head = data.head(che);
            if (ctl != head) {
                if (lengthRefused(data.total())) return undoOpen();
                f.close();
                if (readOnly)
                    return fail(AnU8("Nesedí kontrolní data. Přepište dnešní soubor ve složce dat, souborem ze serveru"));
                RenameFiToErrInfo(folder, name, ctl, head);
                return fail(LngAn("NesediKontrolniD", "Nesedí kontrolní data, přejmenován soubor ") + An(target));
            }
            data.dropFront(che);
        }
    }
    // Today's new lines also go to the on-line state, and an incremental answer's to the journal.
    const bool keepText = !block && IsTodayName(name);
    AnsiString text;
    int64_t written = 0;
    QString writeError;
    QFile* const out = !readOnly && f.seek(block ? seek : n) ? &f : nullptr;
    data.store(out, keepText ? &text : nullptr, written, writeError);
    if (lengthRefused(data.total())) {
        // The file as it was before this answer.
        if (out) f.resize(block ? seek : n);
        return undoOpen();
    }
    if (!writeError.isEmpty()) {
        written = 0;
        fail(AnU8("Chyba v při zápisu ") + An(writeError) + "\r" + "Do souboru " + An(target));
    }
    if (readOnly) written = data.size();
    if (keepText) {
        std::lock_guard g(csFetchHandOver);
        OnlineTextBlock += text;
    }
    f.close();
    AnsiString journal;
    if (IsTodayName(name) && localFi > 0)
        journal = std::move(text);
    else
        journal = FormatDateTime("hh:nn:ss", Now(), vFmtISO) + " FileName = " + An(name) +
                  ",  Data Length = " + n2s(static_cast<int64_t>(data.size()));
    if (block) journal += ", seek = " + n2s(seek) + ", No. = " + n2s(signo);
    if (!journal.empty() && journal.back() != '\r' && journal.back() != '\n') journal += "\r";
    AddEventsInfo(journal);
    SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
    if (!err_.empty()) return;
    if (written != static_cast<int64_t>(data.size()))
        return fail(AnU8("Podařilo se zapsat pouze (") + n2s(written) + ") z bloku délky (" +
                    n2s(static_cast<int64_t>(data.size())) + ") dat souboru " + q(name));
    if (block) {
        if (read != written)
            return fail(AnU8("Neodpovídá velikost přečteného (") + n2s(read) + AnU8(") a zapsaného (") + n2s(written) +
                        ") bloku dat souboru " + q(name));
        if (!lastBlock) {
            BlockContinue = true;
            return;
        }
        BlockFiName.clear();
        BlockRun = false;
        if (readOnly) return;
        const QString final = folder + name;
        if (QFile::exists(final) && !QFile::remove(final)) return fail("Nelze smazat soubor " + q(final));
        if (!QFile::rename(target, final))
            return fail(AnU8("Nelze přejmenovat soubor z ") + q(target) + " na " + q(final));
        std::lock_guard g(csFetchHandOver);
        FetchProgress.BlockPos = FetchProgress.BlockMin;
        FetchProgress.BlockChanged = true;
        return;
    }
    kordelWritten_ = isSet;
}

}  // namespace

// ---- TCoreAnswer ----

TCoreAnswer::~TCoreAnswer() {
    if (doc_) xmlFreeDoc(doc_);
}

// The XML reader gets the answer with its data section cut down to one byte: the section's text
// is the only large part, and it needs nothing of the reader but the check of its characters.
bool TCoreAnswer::Read(std::string_view bytes) {
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
    slot_ = nullptr;
    data_ = {};
    error_.clear();
    std::string envelope;
    std::string_view xml = bytes;
    const size_t open = firstCDataOpen(bytes);
    if (open != std::string_view::npos) {
        const size_t from = open + kCDataOpen.size();
        size_t close = 0;
        if (!cdataClose(bytes, from, close, error_)) return false;
        data_ = bytes.substr(from, close - from);
        const std::string_view after = bytes.substr(close + kCDataClose.size());
        envelope.reserve(open + after.size() + 16);
        envelope.append(bytes.substr(0, open)).append("<![CDATA[.]]>").append(after);
        xml = envelope;
    }
    if (xml.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error_ = "the answer is too large";
        return false;
    }
    doc_ = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "data.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc_ || !xmlDocGetRootElement(doc_)) {
        const xmlError* e = xmlGetLastError();
        if (e && e->message) error_ = e->message;
        return false;
    }
    // The first CDATA section of the document is the one cut down.
    if (open != std::string_view::npos) slot_ = firstCData(xmlDocGetRootElement(doc_));
    return true;
}

std::string_view TCoreAnswer::CDataOf(xmlNodePtr node) const {
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_CDATA_SECTION_NODE) continue;
        if (c == slot_) return data_;
        if (c->content) return reinterpret_cast<const char*>(c->content);
    }
    return {};
}

void TWebThread::AddCoreToLocalData(const TCoreAnswer& answer, const QString& name, int64_t size) {
    TMerge m(answer, name, size);
    try {
        m.run();
    } catch (const std::exception& e) {
        AddStrToAlerts("Chyba v AddCoreToLocalData " + AnsiString(e.what()));
        SetOnlineDataUntil(0);
    }
}
