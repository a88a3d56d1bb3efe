/*
 * Loads, searches, extends and saves XML report documents, and builds the XSLT text that shows
 * such a document as an HTML table. A document runs from Open, through Child and Set, which find
 * or append elements by a key attribute, to Save, which serializes it, replaces the file and hands
 * the tree to a one-entry cache. The next Open takes the tree from there if path and file stamp
 * still match. Trees hold UTF-8 as libxml2 does, while callers and files use windows-1250, so text
 * is converted on the way in and again on the way out.
 */
#include "reporting/reports/uReportXml.h"

#include "common/uAnsiCompat.h"
#include "common/uXmlUtils.h"
#include "platform/Files.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// libxml2 keeps its trees in UTF-8, so a windows-1250 value must pass through here before it is
// stored or compared.
std::string utf8(std::string_view ansi) {
    // Numbers and most names are ASCII, the same bytes in both codes.
    if (std::all_of(ansi.begin(), ansi.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        return std::string(ansi);
    const QByteArray b = plat::AnsiToWide(ansi).toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The value of an attribute as libxml2 keeps it (one text child), compared without copying.
bool attrEquals(xmlNodePtr node, const char* key, const std::string& value) {
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        // An attribute in a namespace is passed over even when its local name is the key.
        if (!xmlStrEqual(a->name, X(key)) || a->ns) continue;
        const xmlNode* t = a->children;
        // An attribute without a text child stands for the empty text, so it matches an empty
        // value.
        if (!t) return value.empty();
        if (t->type == XML_TEXT_NODE && !t->next)
            return xmlStrEqual(t->content, reinterpret_cast<const xmlChar*>(value.c_str())) != 0;
        // Reached when the value is split over several nodes or holds an entity reference. The
        // joined copy belongs to this function and must go back through xmlFree.
        xmlChar* whole = xmlNodeListGetString(node->doc, a->children, 1);
        const bool eq = xmlStrEqual(whole, reinterpret_cast<const xmlChar*>(value.c_str())) != 0;
        xmlFree(whole);
        return eq;
    }
    // A node that lacks the attribute matches nothing, not even an empty value.
    return false;
}

// The document saved last and the stamp of the file it wrote (main thread only).
struct TSavedDoc {
    QString path;
    // Taken right after the write. Open compares it with the file's present stamp, so a file
    // changed since then is parsed again.
    plat::FileStamp stamp;
    std::shared_ptr<xmlDoc> doc;
};
TSavedDoc& savedDoc() {
    static TSavedDoc s;
    return s;
}

// UTF-8 text of a serialized document appended in windows-1250; a character the code page
// lacks becomes a character reference (the document holds no such character in a name). The
// bytes used: an incomplete character at the end waits for the rest.
size_t Utf8ToCp1250(std::string_view in, AnsiString& out) {
    // The reverse of the code page's upper half, built once on the first call by decoding the
    // bytes 0x80 to 0xFF one at a time. Bytes that decode to no character are left out.
    static const std::unordered_map<uint32_t, char> high = [] {
        std::unordered_map<uint32_t, char> m;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char ch = static_cast<char>(b);
            const QString w = plat::AnsiToWide(std::string_view(&ch, 1));
            if (w.size() == 1 && w[0] != QChar::ReplacementCharacter) m.emplace(w[0].unicode(), ch);
        }
        return m;
    }();
    size_t i = 0;
    while (i < in.size()) {
        size_t ascii = i;
        while (ascii < in.size() && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
        out.append(in.data() + i, ascii - i);
        i = ascii;
        if (i == in.size()) break;
        const unsigned char b = static_cast<unsigned char>(in[i]);
        // The lead byte gives the length of the sequence. For the bytes C5 99 it is 2, and cp
        // becomes (0x05 << 6) | 0x19 = 0x159, which windows-1250 holds as one byte. CE A9 gives
        // 0x3A9, which it lacks, so "&#937;" is written.
        const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // The sequence runs past the end of the input. i still points at its lead byte, so the
        // returned count excludes it and the caller can offer it again with more bytes.
        if (i + len > in.size()) break;
        uint32_t cp = b & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        i += len;
        const auto it = high.find(cp);
        if (it != high.end()) out += it->second;
        else out += "&#" + std::to_string(cp) + ";";
    }
    return i;
}

// Only processing instructions, elements without namespaces and attributes of plain text.
bool plainTree(xmlNodePtr n) {
    // Decides whether writeNode can write the tree. Text, comments, a DTD or an attribute value
    // made of several nodes give false, because writeNode has no branch for them. Text() passes
    // the document itself as n, so its top-level nodes are checked as well.
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_PI_NODE) continue;
        if (c->type != XML_ELEMENT_NODE || c->ns || c->nsDef) return false;
        for (xmlAttrPtr a = c->properties; a; a = a->next)
            if (a->ns || (a->children && (a->children->type != XML_TEXT_NODE || a->children->next))) return false;
        if (!plainTree(c)) return false;
    }
    return true;
}

// An attribute value as libxml2 writes it (markup characters and line breaks as references),
// in windows-1250.
void writeAttrValue(const xmlChar* v, AnsiString& out) {
    if (!v) return;
    const char* s = reinterpret_cast<const char*>(v);
    const char* run = s;
    // Writes the pending stretch of ordinary characters in one conversion. Stretches end only at
    // ASCII characters or at the end of the value, so a multi-byte character is never cut and the
    // returned count can be ignored.
    const auto flush = [&](const char* end) {
        if (end > run) Utf8ToCp1250(std::string_view(run, static_cast<size_t>(end - run)), out);
    };
    for (; *s; ++s) {
        const char* ref = nullptr;
        switch (*s) {
            case '<': ref = "&lt;"; break;
            case '>': ref = "&gt;"; break;
            case '&': ref = "&amp;"; break;
            case '"': ref = "&quot;"; break;
            case '\n': ref = "&#10;"; break;
            case '\r': ref = "&#13;"; break;
            case '\t': ref = "&#9;"; break;
            // Leaves the character in the current run. For a<b the run "a" is flushed at the '<',
            // "&lt;" is added, and a new run starts at "b".
            default: continue;
        }
        flush(s);
        out += ref;
        run = s + 1;
    }
    flush(s);
}

// One node of a plain tree, indented by a tab per level, without its line end.
void writeNode(xmlNodePtr n, int depth, AnsiString& out) {
    out.append(static_cast<size_t>(depth), '\t');
    if (n->type == XML_PI_NODE) {
        out += "<?";
        out += reinterpret_cast<const char*>(n->name);
        if (n->content) {
            out += ' ';
            Utf8ToCp1250(reinterpret_cast<const char*>(n->content), out);
        }
        out += "?>";
        return;
    }
    out += '<';
    out += reinterpret_cast<const char*>(n->name);
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        out += ' ';
        out += reinterpret_cast<const char*>(a->name);
        out += "=\"";
        if (a->children) writeAttrValue(a->children->content, out);
        out += '"';
    }
    // An element without children closes itself. Otherwise each child gets its own line one tab
    // deeper, and the end tag returns to this element's depth.
    if (!n->children) {
        out += "/>";
        return;
    }
    out += ">\n";
    for (xmlNodePtr c = n->children; c; c = c->next) {
        writeNode(c, depth + 1, out);
        out += '\n';
    }
    out.append(static_cast<size_t>(depth), '\t');
    out += "</";
    out += reinterpret_cast<const char*>(n->name);
    out += '>';
}

// Where the serializer's output goes: converted as it comes.
struct TCp1250Sink {
    AnsiString out;
    // The first bytes of a character whose rest has not come yet, at most three. Anything left
    // here after the last chunk means the output broke off inside a character.
    std::string carry;
};
int sinkWrite(void* context, const char* buffer, int len) {
    auto* s = static_cast<TCp1250Sink*>(context);
    std::string_view in(buffer, static_cast<size_t>(len));
    if (s->carry.empty()) {
        // Converts straight from libxml2's buffer and keeps just the unused tail. If a chunk ends
        // in C5, that byte waits here, and the next call joins it with the 99 that follows.
        s->carry.assign(in.substr(Utf8ToCp1250(in, s->out)));
    } else {
        s->carry.append(in);
        s->carry.erase(0, Utf8ToCp1250(s->carry, s->out));
    }
    // Reports the whole chunk as taken, carried bytes included; a smaller count would not match
    // what has been consumed.
    return len;
}
// Nothing to release: the sink is a local of Text(), which reads it after the close.
int sinkClose(void*) { return 0; }

// Returns null for text that is not well-formed, without printing a message. The caller owns the
// tree and must free it or pass it to Own.
xmlDocPtr parse(const char* bytes, size_t n, const char* url) {
    // Blank text between elements is dropped so that the saved document is indented afresh.
    return xmlReadMemory(bytes, static_cast<int>(n), url, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

}  // namespace

// ---- TReportDoc ----

AnsiString TReportDoc::InitialText(const QString& stylesheet) {
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r<?xml-stylesheet href=\"" +
           XmlEscAn(plat::WideToAnsi(stylesheet), xeQuot) + "\" type=\"text/xsl\"?>\r<root/>";
}

TReportDoc TReportDoc::New(const QString& stylesheet) {
    const AnsiString text = InitialText(stylesheet);
    xmlDocPtr doc = parse(text.data(), text.size(), "new.xml");
    if (!doc) throw EReportXml("the initial text of a report document does not parse");
    return Own(doc);
}

TReportDoc TReportDoc::Open(const QString& path, const QString& stylesheet) {
    // Taken out of the cache, so that a writer failing halfway leaves the file to be read again.
    TSavedDoc saved = std::exchange(savedDoc(), {});
    // On a hit neither the file nor the stylesheet argument is used. A saved stamp with a negative
    // size never counts as a match, even if the file gives the same stamp now.
    if (saved.doc && saved.path == path && saved.stamp.size >= 0 && saved.stamp == plat::StampOfFile(path))
        return TReportDoc(std::move(saved.doc));
    QFile f(path);
    if (!f.exists()) return New(stylesheet);
    if (!f.open(QIODevice::ReadOnly)) throw EReportXml("cannot open " + path.toStdString());
    const QByteArray bytes = f.readAll();
    xmlDocPtr doc = parse(bytes.constData(), static_cast<size_t>(bytes.size()), QFile::encodeName(path).constData());
    // The tree has no owner until Own is called, so one without a root element has to be freed
    // here before the throw.
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        throw EReportXml("not a report document: " + path.toStdString());
    }
    return Own(doc);
}

xmlNodePtr TReportDoc::Find(xmlNodePtr parent, const char* name, const char* key, std::string_view value) {
    if (!parent) return nullptr;
    // Converted once, ahead of the scan, so that each attribute can be compared byte by byte in
    // UTF-8.
    const std::string v = utf8(value);
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(name)) && attrEquals(c, key, v)) return c;
    return nullptr;
}

xmlNodePtr TReportDoc::Child(xmlNodePtr parent, const char* name, const char* key, std::string_view value,
                             bool* added) {
    xmlNodePtr c = Find(parent, name, key, value);
    // Set in both cases, so the caller can fill in the remaining attributes just once, when the
    // element is new. A new element gets no attribute here but its key.
    if (added) *added = c == nullptr;
    if (c) return c;
    c = xmlNewChild(parent, nullptr, X(name), nullptr);
    Set(c, key, value);
    return c;
}

void TReportDoc::Set(xmlNodePtr node, const char* attr, std::string_view value) {
    AnsiString clean(value);
    // The cast matters where char is signed: a byte such as 0xF8 would be negative there, count as
    // below 0x20 and turn into a blank.
    for (char& ch : clean)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') ch = ' ';
    // The value goes in unescaped, since markup characters are escaped when the document is
    // written. xmlSetProp makes its own copy, so the temporary string may end with this statement.
    xmlSetProp(node, X(attr), reinterpret_cast<const xmlChar*>(utf8(clean).c_str()));
}

AnsiString TReportDoc::Text() const {
    AnsiString out = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n";
    // The writers' documents hold elements with attributes only, written here directly; a file
    // of another shape (text, comments) goes through libxml2's serializer.
    if (plainTree(reinterpret_cast<xmlNodePtr>(doc_.get()))) {
        for (xmlNodePtr n = doc_->children; n; n = n->next) {
            writeNode(n, 0, out);
            out += '\n';
        }
    } else {
        // Written as UTF-8 and converted as it comes: libxml2's own windows-1250 output moves
        // its buffer on every flush.
        const char* oldIndent = xmlTreeIndentString;
        const int oldIndentOutput = xmlIndentTreeOutput;
        // These are settings of libxml2 itself, not of this document. They are put back before the
        // failure check below, so that a throw does not leave them changed for other users of the
        // library.
        xmlTreeIndentString = "\t";
        xmlIndentTreeOutput = 1;
        TCp1250Sink sink;
        sink.out = std::move(out);
        // The serializer must leave out its own declaration: one is already in the sink, and it
        // names windows-1250, the code the bytes end up in.
        xmlSaveCtxtPtr ctx = xmlSaveToIO(sinkWrite, sinkClose, &sink, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
        const bool ok = ctx && xmlSaveDoc(ctx, doc_.get()) >= 0;
        // Closing flushes what libxml2 still buffers through sinkWrite, so it has to come before
        // carry is checked and the text is taken out.
        if (ctx) xmlSaveClose(ctx);
        xmlTreeIndentString = oldIndent;
        xmlIndentTreeOutput = oldIndentOutput;
        if (!ok || !sink.carry.empty()) throw EReportXml("a report document could not be serialized");
        out = std::move(sink.out);
    }
    return out;
}

void TReportDoc::Save(const QString& path) && {
    // Not synced: a report is made again by its next run, and a sync per day or page was most of
    // a run's time.
    plat::AtomicWriteOptions o;
    o.sync = false;
    // On a failure the throw comes before the cache is filled, so the cache never holds a tree
    // that differs from its file because of a failed write.
    if (plat::WriteFileAtomic(path, Text(), o) != plat::AtomicWriteResult::Written)
        throw EReportXml("cannot write " + path.toStdString());
    savedDoc() = {path, plat::StampOfFile(path), std::move(doc_)};
}

// ---- Texts of values ----

AnsiString ReportDateText(const QString& dayFileName) {
    const AnsiString n = plat::WideToAnsi(dayFileName);
    // The last character read is at index 8, hence the nine needed. Log240307 with any extension
    // gives 2024-03-07.
    if (n.size() < 9) return {};
    return "20" + n.substr(3, 2) + "-" + n.substr(5, 2) + "-" + n.substr(7, 2);
}

AnsiString ReportDayText() { return ReportDateText(SelDayFiName); }

AnsiString ReportMinText(int minutes) {
    const int a = std::abs(minutes);
    char b[32];
    // The sign is written apart from the hours because integer division would lose it: -5 minutes
    // has 0 hours and must read -00:05. Hours do not wrap at a day, so 1500 gives 25:00.
    std::snprintf(b, sizeof b, "%s%02d:%02d", minutes < 0 ? "-" : "", a / 60, a % 60);
    return b;
}

AnsiString ReportIntText(int64_t value) { return AnIntToStr(value); }
AnsiString ReportRealText(double value) { return AnFloatToStr(value); }

AnsiString ReportShiftText() {
    const int s = MinOdDoShiftNo();
    return s >= 1 && s <= 3 ? AnIntToStr(s) : AnsiString("-");
}

xmlNodePtr ReportFilterNode(TReportDoc& doc) {
    bool added = false;
    xmlNodePtr f = doc.Child(doc.Root(), "filter", "from", ReportIntText(FtrMinFrom), &added);
    // An existing element is returned as it stands: its key is the window's start alone, and `to`
    // and `shift` keep the values they got when it was added.
    if (added) {
        TReportDoc::Set(f, "to", ReportIntText(RepMinTo));
        TReportDoc::Set(f, "shift", ReportShiftText());
    }
    return f;
}

xmlNodePtr ReportDayFilterNode(TReportDoc& doc, bool withShift) {
    const AnsiString day = ReportDayText(), from = ReportIntText(FtrMinFrom);
    bool added = false;
    // With the day 2024-03-07 and a start of 360 the key is "2024-03-07 360". A day written again
    // with the same start gets its existing element back instead of a second one.
    xmlNodePtr pass = doc.Child(doc.Root(), "date-filter", "day-from", day + " " + from, &added);
    if (added) {
        TReportDoc::Set(pass, "day", day);
        TReportDoc::Set(pass, "from", from);
        TReportDoc::Set(pass, "to", ReportIntText(RepMinTo));
        if (withShift) TReportDoc::Set(pass, "shift", ReportShiftText());
    }
    return pass;
}

TReportPlaceSel::TReportPlaceSel() {
    for (const auto& [name, value] : SelPlaceList) {
        if (value == "1") sel_.insert(name);
        else sel_.erase(name);
    }
}

// ---- Stylesheets ----

namespace {
constexpr const char* kEol = "\r\n";
}

AnsiString XslEsc(std::string_view text) { return XmlEscAn(text, xeQuot | xeApos | xeCtrlBlank); }

// The path is put into a double-quoted attribute unescaped, so it must not contain a double quote,
// '<' or '&'.
AnsiString XslValueCell(std::string_view path) {
    return "<td><xsl:value-of select=\"" + AnsiString(path) + "\"/></td>";
}

AnsiString XslHeadCell(std::string_view text, int colspan) {
    // A colspan of zero or less gives a plain cell. The text is escaped here, so callers pass it
    // unescaped.
    const AnsiString open = colspan > 0 ? "<th colspan=\"" + AnIntToStr(colspan) + "\">" : AnsiString("<th>");
    return open + XslEsc(text) + "</th>";
}

AnsiString XslText(const TXslTable& t) {
    AnsiString s;
    const auto line = [&s](int indent, std::string_view text) {
        s.append(static_cast<size_t>(indent), ' ');
        s += text;
        s += kEol;
    };
    s += "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";
    s += kEol;
    s += "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    s += kEol;
    s += "<xsl:output method=\"html\" encoding=\"windows-1250\"/>";
    s += kEol;
    s += kEol;
    line(0, "<xsl:template match=\"root\">");
    line(0, "<html>");
    line(2, "<body>");
    line(4, "<table border=\"1\">");
    line(8, "<tr>");
    for (const auto& row : t.extraRows) {
        line(8, "<tr>");
        for (const AnsiString& cell : row) line(12, cell);
        line(8, "</tr>");
    }
    // Headings and cells both come from t.columns in the same order, which keeps each heading
    // above its own cell.
    for (const TXslColumn& c : t.columns) line(12, c.headingMarkup ? "<th>" + c.heading + "</th>" : XslHeadCell(c.heading));
    line(8, "</tr>");
    int indent = 8;
    // Each loop's select is relative to the element of the loop around it, the first one to
    // `root`. Two loops open at indents 8 and 10, the row stands at 12, and the ends come back at
    // 10 and 8. Without loops a single row is written for `root`.
    for (const AnsiString& loop : t.loops) {
        line(indent, "<xsl:for-each select=\"" + loop + "\" >");
        indent += 2;
    }
    line(indent, "<tr>");
    for (const TXslColumn& c : t.columns) line(indent + 2, c.cell);
    line(indent, "</tr>");
    for (size_t i = 0; i < t.loops.size(); ++i) {
        indent -= 2;
        line(indent, "</xsl:for-each>");
    }
    line(4, "</table>");
    line(2, "</body>");
    line(0, "</html>");
    line(0, "</xsl:template>");
    s += "</xsl:stylesheet>";
    return s;
}

bool XslFileWrite(const QString& path, const AnsiString& text) {
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        const QByteArray old = f.readAll();
        // The sizes must be compared first: the view spans text.size() bytes and would reach past
        // the end of a shorter old file.
        if (old.size() == static_cast<qsizetype>(text.size()) && std::string_view(old.constData(), text.size()) == text)
            return true;
    }
    // Also reached when the file exists but cannot be opened for reading; it is then replaced
    // without a comparison.
    return plat::ReplaceFileAtomic(path, text);
}
