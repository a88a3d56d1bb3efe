/*
 * Reads and edits INI files while keeping the text of untouched lines, so that comments, order and
 * spacing survive a change. IniDocument holds the text as sections of classified lines, with a
 * hash index over the section names and a remembered place that makes writes in file order cheap;
 * serialize turns it back into bytes. IniSection finds a section once for many reads. IniFile ties
 * a document to a path: cached reads call refresh under mutex_, which parses again when the file's
 * stamp has changed, and writes go through Modify, which parses the file anew under a file lock
 * and replaces it whole.
 */
#include "IniFile.h"

#include "AnsiFold.h"
#include "Files.h"
#include "Numbers.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// The result is a view into s, so the text behind s must outlive it. A '\r' is taken off at the
// end only.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A value as it is read: one pair of enclosing quotes stripped.
std::string_view unquoted(std::string_view v) {
    // The size check keeps a lone quote from counting as both ends. "a" in quotes gives a, but a
    // text whose first and last quotes differ stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

std::string unquote(const std::string& v) { return std::string(unquoted(v)); }

bool parseInt(std::string_view s, int& out) {
    int64_t v;
    if (!ParseInt32Text(trim(s), true, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// A number with ',' or '.' as decimal separator; false for an empty text.
bool parseFloat(std::string_view text, double& out) {
    std::string_view t = trim(text);
    if (t.empty()) return false;
    std::string s(t);
    for (auto& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // strtod must have used up the whole text. "1,5" is read as "1.5", but "1.234,5" becomes
    // "1.234.5", stops at the second point and is refused, with out left as it was.
    if (!end || *end != '\0') return false;
    out = d;
    return true;
}

// Names are compared without letter case (code-page 1250 pairs), so they are hashed that way.
uint64_t foldHash(std::string_view name) { return AnsiFoldHash(name); }

// Mixes both halves of the 64-bit hash into the 32 bits kept with a line. Equal hashes are only a
// hint: findKey still compares the names.
uint32_t keyHash(std::string_view name) {
    const uint64_t h = foldHash(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Names without regard to letter case; a name is nearly always written as it is asked for, and
// then its bytes say so at once.
bool sameName(std::string_view a, std::string_view b) { return a == b || AnsiSameText(a, b); }

// The line "key=value" as setValue writes it.
bool isLine(const std::string& raw, std::string_view key, std::string_view value) {
    return raw.size() == key.size() + 1 + value.size() && raw.compare(0, key.size(), key) == 0 &&
           raw[key.size()] == '=' && raw.compare(key.size() + 1, value.size(), value) == 0;
}

}  // namespace

// The first character that is not blank decides the kind. raw is kept as it came beside the
// trimmed name and value, because serialize writes raw while lookups use the others. A line
// without '=' becomes Other: it is written back but no key lookup finds it.
IniDocument::Line IniDocument::classify(std::string raw) {
    Line l;
    std::string_view t = trim(raw);
    if (t.empty()) l.kind = Kind::Blank;
    else if (t[0] == ';') l.kind = Kind::Comment;
    else if (t[0] == '[') {
        l.kind = Kind::Section;
        size_t close = t.find(']');
        // Without a ']' the name runs to the end of the line. For "[ Main ] x" the bracket is at
        // 7, so 6 characters from 1 are taken and trimmed to "Main".
        l.name = std::string(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else {
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) l.kind = Kind::Other;
        else {
            l.kind = Kind::Key;
            // The first '=' splits the line: "a = b=c" gives the name "a" and the value "b=c".
            // Quotes stay in the value here and come off when it is read.
            l.name = std::string(trim(t.substr(0, eq)));
            l.value = std::string(trim(t.substr(eq + 1)));
            l.hash = keyHash(l.name);
        }
    }
    // Moved last, since t is a view into raw and must stay valid until name and value have been
    // copied from it.
    l.raw = std::move(raw);
    return l;
}

// Builds the lookup anew: index_ holds the first section for a name's hash, and nextSame leads to
// the next section with that hash. The places remembered by setValue are dropped, because they are
// positions in the former contents.
void IniDocument::reindex() {
    index_.clear();
    lastSet_ = lastKey_ = kNone;
    // From the last section to the first, so that each chain runs in file order.
    for (size_t i = sections_.size(); i-- > 0;) {
        Section& s = sections_[i];
        if (!s.hasHeader || s.erased) continue;
        s.hash = foldHash(s.header.name);
        // With the same name at 1 and 3, section 3 enters first and ends the chain. Section 1 then
        // finds 3 in the index, takes it as nextSame and becomes the head.
        auto [it, added] = index_.try_emplace(s.hash, i);
        s.nextSame = added ? kNone : it->second;
        it->second = i;
    }
}

// The new section goes to the end of its hash chain, so an earlier one of the same name stays the
// one that is found. The returned reference holds only until sections_ grows again.
IniDocument::Section& IniDocument::appendSection(std::string_view name) {
    const size_t at = sections_.size();
    Section& n = sections_.emplace_back();
    n.hasHeader = true;
    n.header = classify("[" + std::string(trim(name)) + "]");
    n.hash = foldHash(n.header.name);
    auto [it, added] = index_.try_emplace(n.hash, at);
    if (!added) {
        size_t last = it->second;
        while (sections_[last].nextSame != kNone) last = sections_[last].nextSame;
        sections_[last].nextSame = at;
    }
    return n;
}

void IniDocument::parse(std::string_view bytes) {
    sections_.clear();
    // Section 0 has no header and takes the lines before the first one, so sections_.back() below
    // has a section to refer to even in a file without headers.
    sections_.emplace_back();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Line l = classify(std::string(line));
        if (l.kind == Kind::Section) {
            Section& s = sections_.emplace_back();
            s.hasHeader = true;
            s.header = std::move(l);
        } else {
            sections_.back().lines.push_back(std::move(l));
        }
        // A last line without '\n' ends the loop here; a text ending in '\n' ends it by the loop's
        // condition. Both "a=1" and "a=1\n" therefore give one line, with no blank line after it.
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    reindex();
}

// Each line is written with CR LF, also where a bare LF was read or the last line had no line end.
std::string IniDocument::serialize() const {
    // The size first, so that a file of megabytes is not copied as it grows.
    size_t size = 0;
    for (const auto& s : sections_) {
        if (s.erased) continue;
        if (s.hasHeader) size += s.header.raw.size() + 2;
        for (const auto& l : s.lines) size += l.raw.size() + 2;
    }
    std::string out;
    out.reserve(size);
    for (const auto& s : sections_) {
        if (s.erased) continue;
        if (s.hasHeader) {
            out += s.header.raw;
            out += "\r\n";
        }
        for (const auto& l : s.lines) {
            out += l.raw;
            out += "\r\n";
        }
    }
    return out;
}

// Gives the first section of that name that is not erased, or kNone. A chain can hold erased
// sections and other names with the same hash, so both are checked at each step.
size_t IniDocument::findSection(std::string_view section) const {
    const std::string_view want = trim(section);
    auto it = index_.find(foldHash(want));
    if (it == index_.end()) return kNone;
    for (size_t i = it->second; i != kNone; i = sections_[i].nextSame)
        if (!sections_[i].erased && sameName(sections_[i].header.name, want)) return i;
    return kNone;
}

// Gives the first matching line, or -1, so a repeated key further down is not seen by reads. The
// stored hash spares a text comparison on nearly all other lines.
int IniDocument::findKey(const Section& s, std::string_view key) {
    const std::string_view want = trim(key);
    const uint32_t h = keyHash(want);
    for (size_t i = 0; i < s.lines.size(); ++i) {
        const Line& l = s.lines[i];
        if (l.kind == Kind::Key && l.hash == h && sameName(l.name, want)) return static_cast<int>(i);
    }
    return -1;
}

// Looks the section up at every call; for many keys of one section, a single IniSection does that
// once.
bool IniDocument::readValue(std::string_view section, std::string_view key, std::string& value) const {
    return IniSection(*this, section).readValue(key, value);
}

bool IniDocument::sectionExists(std::string_view section) const { return findSection(section) != kNone; }

std::vector<std::string> IniDocument::sectionKeys(std::string_view section) const {
    std::vector<std::string> out;
    if (const size_t s = findSection(section); s != kNone)
        for (const auto& l : sections_[s].lines)
            if (l.kind == Kind::Key) out.push_back(l.name);
    return out;
}

// Walks the same lines as sectionKeys, repeated keys included, so the value at a position belongs
// to the key at that position. ReadSectionValues relies on this.
std::vector<std::string> IniDocument::sectionValues(std::string_view section) const {
    std::vector<std::string> out;
    if (const size_t s = findSection(section); s != kNone)
        for (const auto& l : sections_[s].lines)
            if (l.kind == Kind::Key) out.push_back(unquote(l.value));
    return out;
}

// Comments, blank lines and enclosing quotes do not count, but key names must agree in letter
// case, unlike in lookups: x="1" equals x=1, while X=1 differs.
bool IniDocument::sameSection(const IniDocument& other, std::string_view section) const {
    static const std::vector<Line> kNoLines;
    const size_t a = findSection(section), b = other.findSection(section);
    // The key lines in order, as reads give them: what any read of the section finds. A missing
    // section reads as one without keys.
    const std::vector<Line>& x = a == kNone ? kNoLines : sections_[a].lines;
    const std::vector<Line>& y = b == kNone ? kNoLines : other.sections_[b].lines;
    for (size_t i = 0, j = 0;; ++i, ++j) {
        while (i < x.size() && x[i].kind != Kind::Key) ++i;
        while (j < y.size() && y[j].kind != Kind::Key) ++j;
        // Once one side has no key left, the sections are equal only if the other has none left at
        // the same step.
        if (i == x.size() || j == y.size()) return i == x.size() && j == y.size();
        if (x[i].name != y[j].name || unquoted(x[i].value) != unquoted(y[j].value)) return false;
    }
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // Only the first section of each name; later ones of the same name are skipped.
        if (s.hasHeader && !s.erased && findSection(s.header.name) == i) out.push_back(s.header.name);
    }
    return out;
}

std::string IniDocument::readString(std::string_view section, std::string_view key, std::string_view def) const {
    return IniSection(*this, section).readString(key, def);
}

int IniDocument::readInteger(std::string_view section, std::string_view key, int def) const {
    return IniSection(*this, section).readInteger(key, def);
}

bool IniDocument::readBool(std::string_view section, std::string_view key, bool def) const {
    return IniSection(*this, section).readBool(key, def);
}

double IniDocument::readFloat(std::string_view section, std::string_view key, double def) const {
    return IniSection(*this, section).readFloat(key, def);
}

// ---- IniSection ----

IniSection::IniSection(const IniDocument& doc, std::string_view section) : doc_(doc), at_(doc.findSection(section)) {}

// value is left untouched when the section or the key is missing. A key with nothing after its '='
// does exist: it gives true and an empty text, so readString then returns that and not the
// default.
bool IniSection::readValue(std::string_view key, std::string& value) const {
    if (at_ == IniDocument::kNone) return false;
    const IniDocument::Section& s = doc_.sections_[at_];
    const int k = IniDocument::findKey(s, key);
    if (k < 0) return false;
    value = unquote(s.lines[static_cast<size_t>(k)].value);
    return true;
}

std::string IniSection::readString(std::string_view key, std::string_view def) const {
    std::string v;
    if (readValue(key, v)) return v;
    return std::string(def);
}

int IniSection::readInteger(std::string_view key, int def) const {
    std::string v;
    int r;
    // r is read only after parseInt has set it, as the && is evaluated before the choice.
    return readValue(key, v) && parseInt(v, r) ? r : def;
}

// Any integer but 0 counts as true; a text that parseInt refuses gives the default.
bool IniSection::readBool(std::string_view key, bool def) const { return readInteger(key, def ? 1 : 0) != 0; }

double IniSection::readFloat(std::string_view key, double def) const {
    std::string v;
    double d;
    return readValue(key, v) && parseFloat(v, d) ? d : def;
}

// Replaces the first line with this key, or adds the key, and adds the section when there is none.
// lastSet_ and lastKey_ remember the section and line written, so that setting keys in file order
// needs no search for each. The texts are not checked here; IniFile::WriteString does that with
// the valid... functions.
void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view name = trim(key);
    // The remembered section may have been erased since, as eraseSection leaves lastSet_ alone;
    // then it is searched for again.
    size_t at = lastSet_;
    if (at == kNone || sections_[at].erased || !sameName(sections_[at].header.name, trim(section)))
        at = findSection(section);
    if (at == kNone) {
        // Keeps place 0 for the part without a header, as parse does.
        if (sections_.empty()) sections_.emplace_back();
        appendSection(section);
        at = sections_.size() - 1;
        lastSet_ = at;
        lastKey_ = 0;
        sections_[at].lines.push_back(classify(std::string(name) + "=" + std::string(value)));
        return;
    }
    // lastKey_ is a line number within lastSet_, so it means nothing in another section.
    if (at != lastSet_) lastKey_ = kNone;
    lastSet_ = at;
    Section& s = sections_[at];
    // 0 is not yet known, 1 unique, 2 not proven unique. The answer keeps holding after later
    // writes, since a line is added only when its name was not found and a replaced line keeps its
    // name.
    if (s.uniqueKeys == 0) s.uniqueKeys = keysUnique(s) ? 1 : 2;
    int k = -1;
    // The line after the last one written, when no other line can hold the name before it.
    if (s.uniqueKeys == 1 && lastKey_ != kNone && lastKey_ + 1 < s.lines.size()) {
        const Line& next = s.lines[lastKey_ + 1];
        if (next.kind == Kind::Key && next.hash == keyHash(name) && sameName(next.name, name))
            k = static_cast<int>(lastKey_ + 1);
    }
    if (k < 0) k = findKey(s, name);
    if (k >= 0) {
        lastKey_ = static_cast<size_t>(k);
        Line& l = s.lines[static_cast<size_t>(k)];
        // An equal line is left alone. Otherwise the whole line is replaced, with the caller's
        // spelling and no spaces around '=': setting "port" to 81 turns "Port = 80" into
        // "port=81".
        if (!isLine(l.raw, name, value)) l = classify(std::string(name) + "=" + std::string(value));
        return;
    }
    // After the last line of the section that is not blank, so the blank line before the
    // next section stays where it is.
    size_t pos = s.lines.size();
    while (pos > 0 && s.lines[pos - 1].kind == Kind::Blank) --pos;
    // With the lines "a=1" and "" the new key goes in at 1, between them; in a section with only
    // blank lines it goes in at 0, right under the header.
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(pos),
                   classify(std::string(name) + "=" + std::string(value)));
    lastKey_ = pos;
}

bool IniDocument::keysUnique(const Section& s) {
    // By the hashes: two names of one hash count as the same, which only forgoes the shortcut.
    std::vector<uint32_t> hashes;
    hashes.reserve(s.lines.size());
    for (const Line& l : s.lines)
        if (l.kind == Kind::Key) hashes.push_back(l.hash);
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    const size_t s = findSection(section);
    if (s == kNone) return false;
    const int k = findKey(sections_[s], key);
    if (k < 0) return false;
    sections_[s].lines.erase(sections_[s].lines.begin() + k);
    // The lines after the erased one have moved up, so the remembered line number may now point at
    // another key.
    lastKey_ = kNone;
    return true;
}

// The section is marked and not taken out of sections_, because index_, nextSame and lastSet_ hold
// positions that would shift. findSection and serialize skip it from then on.
bool IniDocument::eraseSection(std::string_view section) {
    const size_t at = findSection(section);
    if (at == kNone) return false;
    // A later section of the same name (a file written by hand) becomes the one that is found.
    sections_[at].erased = true;
    sections_[at].lines.clear();
    return true;
}

// Unless another copy of the section remains, the new one is built at the end of the document.
// With no entries the erased section is simply gone.
void IniDocument::rewriteSection(std::string_view section,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
    eraseSection(section);
    // A file written by hand may hold the section twice: the keys then go where setValue puts
    // them, into the later copy.
    if (findSection(section) != kNone || entries.empty()) {
        for (const auto& [key, value] : entries) setValue(section, key, value);
        return;
    }
    if (sections_.empty()) sections_.emplace_back();
    Section& s = appendSection(section);
    lastSet_ = sections_.size() - 1;
    lastKey_ = kNone;
    // Known without a check, because the loop below merges repeated keys before they become lines.
    s.uniqueKeys = 1;
    s.lines.reserve(entries.size());
    // A key given twice is written once, where setValue would leave it: in its first place.
    std::unordered_map<uint32_t, std::vector<size_t>> seen;
    for (const auto& [key, value] : entries) {
        Line line = classify(std::string(trim(key)) + "=" + value);
        std::vector<size_t>& same = seen[line.hash];
        size_t k = kNone;
        for (size_t i : same)
            if (AnsiSameText(s.lines[i].name, line.name)) k = i;
        if (k != kNone) {
            // The later entry wins but keeps the earlier place: a=1, b=2, A=3 gives the lines
            // "A=3" and "b=2".
            s.lines[k] = std::move(line);
            continue;
        }
        same.push_back(s.lines.size());
        s.lines.push_back(std::move(line));
    }
}

// A bracket or a line break in the name would make the written header read back as another name or
// as two lines.
bool IniDocument::validSectionName(std::string_view name) {
    if (trim(name).empty()) return false;
    for (char c : name)
        if (c == '[' || c == ']' || c == '\r' || c == '\n') return false;
    return true;
}

// An '=' would move the split between name and value, and a leading ';' or '[' would turn the line
// into a comment or a header. The first character is taken after trimming, as classify does.
bool IniDocument::validKeyName(std::string_view name) {
    std::string_view t = trim(name);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    for (char c : name)
        if (c == '=' || c == '\r' || c == '\n') return false;
    return true;
}

// A line break would end the value early and make its rest a line of its own.
bool IniDocument::validValue(std::string_view value) {
    return value.find('\r') == std::string_view::npos && value.find('\n') == std::string_view::npos;
}

IniFile::IniFile(const QString& path) : path_(path) {}

// Brings doc_ up to date; called with mutex_ held, since it changes doc_ and stamp_ even from
// const reads. The stamp is inode, size and modification time in seconds and nanoseconds. An inode
// of 0 in it marks a missing file, so the document is emptied once and not at every read.
void IniFile::refresh() const {
    QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (stamp_[0] != 0) {
            doc_ = IniDocument();
            stamp_[0] = 0;
            stamp_[1] = stamp_[2] = stamp_[3] = -1;
        }
        return;
    }
    int64_t now[4] = {static_cast<int64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
    if (now[0] == stamp_[0] && now[1] == stamp_[1] && now[2] == stamp_[2] && now[3] == stamp_[3]) return;
    QFile f(path_);
    // The old document and stamp stay when the file cannot be opened, so the next read tries
    // again.
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    doc_.parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // The stamp was taken before the file was read. If the file changes in between, the stamp is
    // the older one, and the next read notices the difference and parses again.
    for (int i = 0; i < 4; ++i) stamp_[i] = now[i];
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_.readString(section, key, def);
}

void IniFile::ignored(std::string_view section, std::string_view key, std::string_view value,
                      std::string_view def) const {
    if (onIgnored_ && !trim(value).empty()) onIgnored_(section, key, value, def);
}

// A missing key gives the default silently. A value that is there but is no integer also gives the
// default, and ignored reports it unless it is blank.
int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    std::string v;
    {
        std::lock_guard g(mutex_);
        refresh();
        int r;
        if (!doc_.readValue(section, key, v)) return def;
        if (parseInt(v, r)) return r;
    }
    // Outside the lock: the handler may read this file itself.
    ignored(section, key, v, std::to_string(def));
    return def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    std::string v;
    {
        std::lock_guard g(mutex_);
        refresh();
        double d;
        if (!doc_.readValue(section, key, v) || trim(v).empty()) return def;
        if (parseFloat(v, d)) return d;
    }
    // A stream writes 0.5 as "0.5", where std::to_string would give "0.500000".
    std::ostringstream o;
    o << def;
    ignored(section, key, v, o.str());
    return def;
}

// The copy is made under the lock and does not follow later changes of the file, so several reads
// from it agree with each other.
IniDocument IniFile::Snapshot() const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_;
}

// Parses the file into a document of its own, touching neither doc_ nor stamp_, and therefore
// needs no lock. A file that cannot be opened gives an empty document.
IniDocument IniFile::ReadDocument() const {
    IniDocument doc;
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        doc.parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    return doc;
}

QString IniFile::ReadStringW(const QString& section, const QString& key, const QString& def) const {
    return AnsiToWide(ReadString(WideToAnsi(section), WideToAnsi(key), WideToAnsi(def)));
}

// Runs change on the file as it is now, not on doc_, so edits by other processes are kept. change
// is called at most once, as the retries come before it. It must not call Modify for the same
// path: flock belongs to the open file, and a second one would wait for the first without end.
bool IniFile::Modify(const std::function<void(IniDocument&)>& change, IniDocument* written) {
    std::lock_guard g(mutex_);
    QByteArray name = QFile::encodeName(path_);
    for (int attempt = 0; attempt < 50; ++attempt) {
        // O_CREAT makes a missing file, with 0644 less the umask; an existing file keeps its mode
        // through a.st_mode below. O_CLOEXEC keeps a started program from inheriting the
        // descriptor and with it the lock.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        // Another writer may have replaced the file while we waited for its lock.
        struct stat a {}, b {};
        // Suppose two writers open inode 10 and the first puts inode 11 in its place. The second
        // then gets the lock on 10, whose text lacks the first one's change, so it lets go and
        // opens the path again.
        if (::fstat(fd, &a) != 0 || ::stat(name.constData(), &b) != 0 || a.st_ino != b.st_ino) {
            ::close(fd);
            continue;
        }
        std::string bytes;
        if (!ReadToEnd(fd, bytes)) {
            ::close(fd);
            return false;
        }
        IniDocument doc(bytes);
        change(doc);
        // An unchanged text counts as success and leaves the file and its time alone. A file with
        // bare LF line ends differs from out even when change did nothing, and is replaced.
        std::string out = doc.serialize();
        // Replaced whole, so that a reader never sees a half-written file; the lock stays on the
        // old file until the new one is in place.
        const bool ok = out == bytes || ReplaceFileAtomic(path_, out, a.st_mode & 07777);
        ::close(fd);
        if (ok) {
            // The caller's copy or ours, read again at the next read (a large file is not copied).
            if (written)
                *written = std::move(doc);
            else
                doc_ = std::move(doc);
            // No file has a size of -2, so the next refresh cannot take the stamp as equal. It
            // parses the file again even where doc_ was not given the new content.
            for (auto& s : stamp_) s = -2;  // stat again at the next read
        }
        return ok;
    }
    return false;
}

// Texts that would not read back as one key line are refused before the file is opened.
bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IniDocument::validSectionName(section) || !IniDocument::validKeyName(key) || !IniDocument::validValue(value))
        return false;
    return Modify([&](IniDocument& d) { d.setValue(section, key, value); });
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char b[64];
    // 15 digits write 0.1 as "0.1" and not as 0.10000000000000001; a value that needs 16 or 17
    // digits comes back rounded.
    std::snprintf(b, sizeof b, "%.15g", value);
    return WriteString(section, key, b);
}

bool IniFile::WriteStringW(const QString& section, const QString& key, const QString& value) {
    return WriteString(WideToAnsi(section), WideToAnsi(key), WideToAnsi(value));
}

bool IniFile::SectionExists(std::string_view section) const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_.sectionExists(section);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    std::lock_guard g(mutex_);
    refresh();
    std::string v;
    return doc_.readValue(section, key, v);
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_.sectionKeys(section);
}

std::vector<std::string> IniFile::ReadSections() const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_.sections();
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::lock_guard g(mutex_);
    refresh();
    // In one pass: a long list section (a plant's hundred thousand workplace names) must not
    // look every key up again. A repeated key gives the value of its first line, as ReadString.
    const std::vector<std::string> keys = doc_.sectionKeys(section);
    const std::vector<std::string> values = doc_.sectionValues(section);
    std::unordered_map<std::string, size_t> first;
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        // try_emplace keeps the line stored first for a name: a=1, b=2, A=3 gives "a=1", "b=2" and
        // "A=1".
        const size_t f = first.try_emplace(AnsiUpper(trim(keys[i])), i).first->second;
        out.push_back(keys[i] + "=" + values[f]);
    }
    return out;
}

// True means that the file is in the wanted state, also when it had no such section; DeleteKey
// answers in the same way.
bool IniFile::EraseSection(std::string_view section) {
    return Modify([&](IniDocument& d) { d.eraseSection(section); });
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    return Modify([&](IniDocument& d) { d.deleteKey(section, key); });
}

}  // namespace plat
