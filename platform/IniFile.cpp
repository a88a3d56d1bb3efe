#include "IniFile.h"

#include "Files.h"
#include "Numbers.h"

#include <QFile>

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

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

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
    if (!end || *end != '\0') return false;
    out = d;
    return true;
}

}  // namespace

IniDocument::Line IniDocument::classify(std::string raw) {
    Line l;
    std::string_view t = trim(raw);
    if (t.empty()) l.kind = Kind::Blank;
    else if (t[0] == ';') l.kind = Kind::Comment;
    else if (t[0] == '[') {
        l.kind = Kind::Section;
        size_t close = t.find(']');
        l.name = std::string(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else {
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) l.kind = Kind::Other;
        else {
            l.kind = Kind::Key;
            l.name = std::string(trim(t.substr(0, eq)));
            l.value = std::string(trim(t.substr(eq + 1)));
        }
    }
    l.raw = std::move(raw);
    return l;
}

std::string IniDocument::indexKey(std::string_view name) { return AnsiUpper(trim(name)); }

void IniDocument::reindex() {
    index_.clear();
    live_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (!sections_[i].hasHeader || sections_[i].erased) continue;
        const std::string key = indexKey(sections_[i].header.name);
        index_.emplace(key, i);
        ++live_[key];
    }
}

void IniDocument::parse(std::string_view bytes) {
    sections_.clear();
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
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    reindex();
}

std::string IniDocument::serialize() const {
    std::string out;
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

const IniDocument::Section* IniDocument::findSection(std::string_view section) const {
    auto it = index_.find(indexKey(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

IniDocument::Section* IniDocument::findSection(std::string_view section) {
    auto it = index_.find(indexKey(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

int IniDocument::findKey(const Section& s, std::string_view key) {
    std::string_view want = trim(key);
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].kind == Kind::Key && AnsiSameText(s.lines[i].name, want)) return static_cast<int>(i);
    return -1;
}

bool IniDocument::readValue(std::string_view section, std::string_view key, std::string& value) const {
    const Section* s = findSection(section);
    if (!s) return false;
    int k = findKey(*s, key);
    if (k < 0) return false;
    value = unquote(s->lines[k].value);
    return true;
}

bool IniDocument::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

std::vector<std::string> IniDocument::sectionKeys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = findSection(section))
        for (const auto& l : s->lines)
            if (l.kind == Kind::Key) out.push_back(l.name);
    return out;
}

std::vector<std::string> IniDocument::sectionValues(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = findSection(section))
        for (const auto& l : s->lines)
            if (l.kind == Kind::Key) out.push_back(unquote(l.value));
    return out;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // The index names the first section of each name; later ones of the same name are skipped.
        if (s.hasHeader && !s.erased && index_.at(indexKey(s.header.name)) == i) out.push_back(s.header.name);
    }
    return out;
}

std::string IniDocument::readString(std::string_view section, std::string_view key, std::string_view def) const {
    std::string v;
    if (readValue(section, key, v)) return v;
    return std::string(def);
}

int IniDocument::readInteger(std::string_view section, std::string_view key, int def) const {
    std::string v;
    int r;
    return readValue(section, key, v) && parseInt(v, r) ? r : def;
}

bool IniDocument::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniDocument::readFloat(std::string_view section, std::string_view key, double def) const {
    std::string v;
    double d;
    return readValue(section, key, v) && parseFloat(v, d) ? d : def;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Line line = classify(std::string(trim(key)) + "=" + std::string(value));
    Section* s = findSection(section);
    if (!s) {
        if (sections_.empty()) sections_.emplace_back();
        Section& n = sections_.emplace_back();
        n.hasHeader = true;
        n.header = classify("[" + std::string(trim(section)) + "]");
        n.lines.push_back(std::move(line));
        const std::string key = indexKey(n.header.name);
        index_.emplace(key, sections_.size() - 1);
        ++live_[key];
        return;
    }
    int k = findKey(*s, key);
    if (k >= 0) {
        s->lines[k] = std::move(line);
        return;
    }
    // After the last line of the section that is not blank, so the blank line before the
    // next section stays where it is.
    size_t pos = s->lines.size();
    while (pos > 0 && s->lines[pos - 1].kind == Kind::Blank) --pos;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return false;
    int k = findKey(*s, key);
    if (k < 0) return false;
    s->lines.erase(s->lines.begin() + k);
    return true;
}

bool IniDocument::eraseSection(std::string_view section) {
    const std::string key = indexKey(section);
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const size_t at = it->second;
    sections_[at].erased = true;
    sections_[at].lines.clear();
    // A later section of the same name (a file written by hand) becomes the one that is found.
    if (--live_[key] == 0) {
        index_.erase(it);
        live_.erase(key);
        return true;
    }
    for (size_t i = at + 1; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (s.hasHeader && !s.erased && indexKey(s.header.name) == key) {
            it->second = i;
            break;
        }
    }
    return true;
}

bool IniDocument::validSectionName(std::string_view name) {
    if (trim(name).empty()) return false;
    for (char c : name)
        if (c == '[' || c == ']' || c == '\r' || c == '\n') return false;
    return true;
}

bool IniDocument::validKeyName(std::string_view name) {
    std::string_view t = trim(name);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    for (char c : name)
        if (c == '=' || c == '\r' || c == '\n') return false;
    return true;
}

bool IniDocument::validValue(std::string_view value) {
    return value.find('\r') == std::string_view::npos && value.find('\n') == std::string_view::npos;
}

IniFile::IniFile(const QString& path) : path_(path) {}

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
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    doc_.parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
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
    std::ostringstream o;
    o << def;
    ignored(section, key, v, o.str());
    return def;
}

IniDocument IniFile::Snapshot() const {
    std::lock_guard g(mutex_);
    refresh();
    return doc_;
}

QString IniFile::ReadStringW(const QString& section, const QString& key, const QString& def) const {
    return AnsiToWide(ReadString(WideToAnsi(section), WideToAnsi(key), WideToAnsi(def)));
}

bool IniFile::Modify(const std::function<void(IniDocument&)>& change) {
    std::lock_guard g(mutex_);
    QByteArray name = QFile::encodeName(path_);
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        // Another writer may have replaced the file while we waited for its lock.
        struct stat a {}, b {};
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
        std::string out = doc.serialize();
        // Replaced whole, so that a reader never sees a half-written file; the lock stays on the
        // old file until the new one is in place.
        const bool ok = out == bytes || ReplaceFileAtomic(path_, out, a.st_mode & 07777);
        ::close(fd);
        if (ok) {
            doc_ = std::move(doc);
            for (auto& s : stamp_) s = -2;  // stat again at the next read
        }
        return ok;
    }
    return false;
}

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
        const size_t f = first.try_emplace(AnsiUpper(trim(keys[i])), i).first->second;
        out.push_back(keys[i] + "=" + values[f]);
    }
    return out;
}

bool IniFile::EraseSection(std::string_view section) {
    return Modify([&](IniDocument& d) { d.eraseSection(section); });
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    return Modify([&](IniDocument& d) { d.deleteKey(section, key); });
}

}  // namespace plat
