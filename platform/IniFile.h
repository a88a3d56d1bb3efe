#pragma once
// INI files with the semantics the programs were written against: section and key names
// compared without letter case (code-page 1250 pairs), the first match wins, one pair of
// enclosing quotes is stripped on read, ';' starts a comment line, new keys go to the end of
// their section, lines end with CR LF and hold 8-bit text.
//
// Writes go to disk at once and re-read the file first (under flock), because two programs
// write Kordel.ini: a key written by one is never lost by the other's next write.
#include "AnsiCodec.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

class IniSection;

// The parsed text of one INI file; lines that are not touched keep their bytes. Sections are
// found through an index, so a file of thousands of sections (a large plant's Kordel.ini) is
// read and rewritten in one pass instead of a scan per key.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view bytes) { parse(bytes); }
    void parse(std::string_view bytes);
    std::string serialize() const;

    bool readValue(std::string_view section, std::string_view key, std::string& value) const;
    bool sectionExists(std::string_view section) const;
    std::vector<std::string> sectionKeys(std::string_view section) const;
    // The value of every key line of the section in file order (repeated keys included), as
    // readValue gives values.
    std::vector<std::string> sectionValues(std::string_view section) const;
    std::vector<std::string> sections() const;

    // Typed reads with the conversions of IniFile.
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    double readFloat(std::string_view section, std::string_view key, double def) const;

    void setValue(std::string_view section, std::string_view key, std::string_view value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    // Names and values that would break the file's line structure.
    static bool validSectionName(std::string_view name);
    static bool validKeyName(std::string_view name);
    static bool validValue(std::string_view value);

    // Erases the section and writes it anew at the end of the file with these keys in this
    // order: what eraseSection and a setValue for each key in turn do, in one pass.
    void rewriteSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
    // The keys of the section read the same in both documents (same keys, same values as reads
    // give them, same order); a missing section reads as one without keys.
    bool sameSection(const IniDocument& other, std::string_view section) const;

private:
    friend class IniSection;
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Line {
        std::string raw;
        Kind kind = Kind::Other;
        uint32_t hash = 0;  // of a key's name without letter case
        std::string name;   // section or key name as written (trimmed)
        std::string value;  // key value, trimmed, quotes kept
    };
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // One section: its header line and the lines up to the next header. The first section of a
    // document has no header; it holds what stands before the first header.
    struct Section {
        bool hasHeader = false;
        bool erased = false;  // left in place so that erasing never moves the others
        uint64_t hash = 0;    // of the name without letter case
        size_t nextSame = kNone;  // the next section whose name has the same hash
        // Whether no key name comes twice: 0 not known yet, 1 so, 2 not so. Writes keep it, as
        // setValue adds a key only where its name is missing.
        int uniqueKeys = 0;
        Line header;
        std::vector<Line> lines;
    };
    static Line classify(std::string raw);
    // The first section of that name that is not erased, or kNone. Names are found through
    // their hash without letter case, so a lookup copies nothing.
    size_t findSection(std::string_view section) const;
    static int findKey(const Section& s, std::string_view key);
    static bool keysUnique(const Section& s);
    // A new section at the end, found from now on after those of its name before it.
    Section& appendSection(std::string_view name);
    void reindex();
    std::vector<Section> sections_;
    std::unordered_map<uint64_t, size_t> index_;  // name hash -> first section with it
    // The section the last setValue wrote to: a save writes many keys of one section in a row.
    size_t lastSet_ = kNone;
    // The line of that section the last setValue wrote: the next key is looked for after it
    // first, as a save writes the keys in the order the file holds them.
    size_t lastKey_ = kNone;
};

// The keys of one section of a document, read one after another: the section is looked up once,
// not for every key (a large plant's file has thousands of sections of dozens of keys each).
// The reads are those of IniDocument. Valid while the document lives and is not changed.
class IniSection {
public:
    IniSection(const IniDocument& doc, std::string_view section);
    bool exists() const { return at_ != IniDocument::kNone; }
    bool readValue(std::string_view key, std::string& value) const;
    std::string readString(std::string_view key, std::string_view def) const;
    int readInteger(std::string_view key, int def) const;
    bool readBool(std::string_view key, bool def) const;
    double readFloat(std::string_view key, double def) const;

private:
    const IniDocument& doc_;
    size_t at_;
};

class IniFile {
public:
    explicit IniFile(const QString& path);
    const QString& fileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // A number other than 0 is true; a value that is no number gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    QString ReadStringW(const QString& section, const QString& key, const QString& def) const;

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    bool WriteFloat(std::string_view section, std::string_view key, double value);
    bool WriteStringW(const QString& section, const QString& key, const QString& value);

    // Told when a number or switch is read whose value is there but no number: the reader gets
    // its default, and the program can say which key was ignored. Set before other threads
    // read the file; called on the reading thread.
    using IgnoredValueHandler = std::function<void(std::string_view section, std::string_view key,
                                                   std::string_view value, std::string_view def)>;
    void SetIgnoredValueHandler(IgnoredValueHandler handler) { onIgnored_ = std::move(handler); }

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    // "key=value" for every key of the section, values as ReadString gives them.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    // The document as it is on disk now (a reader that takes many values in one pass).
    IniDocument Snapshot() const;
    // The same for a caller that keeps the document (a large file read once): parsed straight
    // into the result, not kept for this object's reads.
    IniDocument ReadDocument() const;
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view key);

    // Several changes in one re-read and rewrite (a whole entity saved by the editor). The
    // function may be called again if another writer replaced the file meanwhile. When given,
    // `written` takes the document as written.
    bool Modify(const std::function<void(IniDocument&)>& change, IniDocument* written = nullptr);

private:
    void refresh() const;  // re-reads the file when it changed on disk
    void ignored(std::string_view section, std::string_view key, std::string_view value, std::string_view def) const;
    QString path_;
    IgnoredValueHandler onIgnored_;
    mutable std::mutex mutex_;
    mutable IniDocument doc_;
    mutable int64_t stamp_[4] = {-1, -1, -1, -1};  // inode, size, mtime s, mtime ns
};

}  // namespace plat
