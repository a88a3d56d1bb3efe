#include "reporting/views/uReportView.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

// The messages of libxml2 and libxslt while one transform runs (main thread only).
QString* errorSink_ = nullptr;
QString allowedDir_;

void collectError(void*, const char* fmt, ...) {
    if (!errorSink_) return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    *errorSink_ += QString::fromUtf8(buf);
}

void collectStructured(void*, xmlError* e) {
    if (errorSink_ && e && e->message) *errorSink_ += QString::fromUtf8(e->message);
}

// Reads inside the report's folder only: document() may not reach other files of the user.
int readCheck(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    if (!value) return 0;
    QString path = QString::fromUtf8(value);
    if (path.startsWith("file://")) path = path.mid(7);
    if (path.contains("://")) return 0;
    const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return abs.startsWith(allowedDir_) ? 1 : 0;
}

// Collects the libraries' messages while it lives, instead of their printing to stderr.
struct TErrorSink {
    explicit TErrorSink(QString& into) {
        errorSink_ = &into;
        xmlSetGenericErrorFunc(nullptr, collectError);
        xmlSetStructuredErrorFunc(nullptr, collectStructured);
        xsltSetGenericErrorFunc(nullptr, collectError);
    }
    ~TErrorSink() {
        errorSink_ = nullptr;
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    TErrorSink(const TErrorSink&) = delete;
    TErrorSink& operator=(const TErrorSink&) = delete;
};

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TStyleFree {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct TCtxtFree {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct TPrefsFree {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

// No network, no external entities or DTDs: the documents are our own files.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

TDoc readDoc(const QString& path) {
    return TDoc(xmlReadFile(QFile::encodeName(path).constData(), nullptr, kParseOptions));
}

bool isElement(const xmlNode* n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST name) == 0;
}
bool isCell(const xmlNode* n) { return isElement(n, "td") || isElement(n, "th"); }

// The stylesheet that the document's xml-stylesheet instruction names: a bare file name, so it
// lies beside the document.
QString stylesheetOf(xmlDoc* doc, const QString& xmlPath) {
    for (xmlNode* n = doc->children; n; n = n->next) {
        if (n->type != XML_PI_NODE || xmlStrcmp(n->name, BAD_CAST "xml-stylesheet") != 0 || !n->content) continue;
        const QRegularExpressionMatch m =
            QRegularExpression(R"(href\s*=\s*["']([^"']*)["'])").match(QString::fromUtf8(reinterpret_cast<const char*>(n->content)));
        if (!m.hasMatch()) return {};
        const QString name = m.captured(1);
        if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.contains(':')) return {};
        return QFileInfo(xmlPath).absolutePath() + "/" + name;
    }
    return {};
}

// A row written inside the open first row (the title and group rows of some reports) is, for a
// browser, the end of that row: the browser closes it, keeps the inner row as a row of its own,
// and puts the cells that follow into a new row. The result tree is rebuilt the same way, so that
// the view and the table read from it agree with what a browser shows.
// Returns the last of the rows that now stand for the row given.
xmlNode* flattenRow(xmlNode* row) {
    xmlNode* last = row;
    xmlNode* current = row;  // the row that takes the cells; nullptr right after an inner row
    for (xmlNode* child = row->children; child;) {
        xmlNode* next = child->next;
        if (isElement(child, "tr")) {
            xmlUnlinkNode(child);
            xmlAddNextSibling(last, child);
            last = flattenRow(child);
            current = nullptr;
        } else if (current != row) {
            xmlUnlinkNode(child);
            if (isCell(child)) {
                if (!current) {
                    current = xmlNewDocNode(row->doc, nullptr, BAD_CAST "tr", nullptr);
                    xmlAddNextSibling(last, current);
                    last = current;
                }
                xmlAddChild(current, child);
            } else {
                xmlFreeNode(child);  // a browser moves stray text out of the table; it is no cell
            }
        }
        child = next;
    }
    return last;
}

void flattenTables(xmlNode* n) {
    for (; n; n = n->next) {
        if (isElement(n, "tr"))
            n = flattenRow(n);
        else
            flattenTables(n->children);
    }
}

// A cell's text as a browser shows it: runs of white space become one blank, none at the ends.
QString cellText(xmlNode* cell) {
    xmlChar* c = xmlNodeGetContent(cell);
    QString t = c ? QString::fromUtf8(reinterpret_cast<const char*>(c)) : QString();
    xmlFree(c);
    return t.simplified();
}

xmlNode* firstTable(xmlNode* n) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) return n;
        if (xmlNode* t = firstTable(n->children)) return t;
    }
    return nullptr;
}

void readRows(xmlNode* n, TReportRows& rows) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) continue;  // a nested table is not a row of this one
        if (isElement(n, "tr")) {
            std::vector<QString> cells;
            for (xmlNode* c = n->children; c; c = c->next)
                if (isCell(c)) cells.push_back(cellText(c));
            rows.push_back(std::move(cells));
            continue;
        }
        readRows(n->children, rows);
    }
}

QString resultHtml(xmlDoc* result) {
    xmlChar* mem = nullptr;
    int size = 0;
    // The page goes to the view as wide text: it is dumped as UTF-8 whatever the stylesheet's
    // output encoding.
    const xmlChar* enc = result->encoding;
    result->encoding = BAD_CAST "UTF-8";
    htmlDocDumpMemoryFormat(result, &mem, &size, 0);
    result->encoding = enc;
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return html;
}

}  // namespace

TReportResult ReportTransformWith(const QString& xmlPath, const QString& xslPath) {
    TReportResult r;
    QString errors;
    const TErrorSink sink(errors);
    auto fail = [&](const QString& what) {
        r.Error = what + (errors.isEmpty() ? QString() : " : " + errors.trimmed());
        return r;
    };

    TDoc doc = readDoc(xmlPath);
    if (!doc) return fail("Nelze načíst dokument " + xmlPath);
    if (xslPath.isEmpty()) return fail("Dokument neuvádí šablonu stylu " + xmlPath);
    TDoc styleDoc = readDoc(xslPath);
    if (!styleDoc) return fail("Nelze načíst šablonu stylu " + xslPath);

    std::unique_ptr<xsltSecurityPrefs, TPrefsFree> prefs(xsltNewSecurityPrefs());
    for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                 XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), o, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_FILE, readCheck);
    allowedDir_ = QDir::cleanPath(QFileInfo(xmlPath).absolutePath()) + "/";
    // Imports and includes are read while the stylesheet is compiled: the same rules apply.
    xsltSecurityPrefsPtr oldDefault = xsltGetDefaultSecurityPrefs();
    xsltSetDefaultSecurityPrefs(prefs.get());
    std::unique_ptr<xsltStylesheet, TStyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
    xsltSetDefaultSecurityPrefs(oldDefault);
    if (!style) return fail("Chybná šablona stylu " + xslPath);
    styleDoc.release();  // the stylesheet owns it now

    std::unique_ptr<xsltTransformContext, TCtxtFree> ctxt(xsltNewTransformContext(style.get(), doc.get()));
    if (!ctxt || xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get()) != 0) return fail("Transformace nelze spustit");
    TDoc result(xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, ctxt.get()));
    if (!result || ctxt->state != XSLT_STATE_OK) return fail("Chyba transformace " + xslPath);

    xmlNode* top = xmlDocGetRootElement(result.get());
    flattenTables(result->children);
    if (xmlNode* table = firstTable(result->children)) readRows(table->children, r.Rows);
    xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNode*>(result.get()));
    if (!text && top) text = xmlNodeGetContent(top);
    r.Text = text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
    xmlFree(text);
    r.Html = resultHtml(result.get());
    r.Ok = true;
    return r;
}

TReportResult ReportTransform(const QString& xmlPath) {
    QString ignored;  // the transform reads the document again and reports
    const TErrorSink sink(ignored);
    TDoc doc = readDoc(xmlPath);
    if (!doc) return ReportTransformWith(xmlPath, QString());
    return ReportTransformWith(xmlPath, stylesheetOf(doc.get(), xmlPath));
}
