#pragma once
// The table a real browser shows for a report document: chromium (headless, local files
// allowed) opens the document with its stylesheet and its page is read back as rows of cells,
// each cell's text as it shows it.
#include "reporting/views/uReportView.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <libxml/HTMLparser.h>

namespace reportfix {

inline const QString kChromium = "/usr/bin/chromium";

namespace browserpage {

inline bool isElement(const xmlNode* n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST name) == 0;
}

inline void rowsOf(xmlNode* n, TReportRows& rows) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) continue;
        if (isElement(n, "tr")) {
            std::vector<QString> cells;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (!isElement(c, "td") && !isElement(c, "th")) continue;
                xmlChar* t = xmlNodeGetContent(c);
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(t)).simplified());
                xmlFree(t);
            }
            rows.push_back(std::move(cells));
            continue;
        }
        rowsOf(n->children, rows);
    }
}

inline xmlNode* firstTable(xmlNode* n) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) return n;
        if (xmlNode* t = firstTable(n->children)) return t;
    }
    return nullptr;
}

}  // namespace browserpage

// The rows of the first table of the page chromium builds from the document.
inline TReportRows browserRows(const QString& xmlPath, const QString& profile) {
    testsupport::ChildProcess p;
    EXPECT_TRUE(p.start(kChromium,
                        {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                         "--user-data-dir=" + profile, "--dump-dom", "file://" + xmlPath},
                        {}, testsupport::ChildProcess::Output::Pipe));
    QByteArray dom;
    for (QByteArray part; !(part = p.read(120000)).isEmpty();) dom += part;
    EXPECT_TRUE(p.waitFinished(120000));
    TReportRows rows;
    htmlDocPtr doc = htmlReadMemory(dom.constData(), static_cast<int>(dom.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return rows;
    if (xmlNode* table = browserpage::firstTable(xmlDocGetRootElement(doc))) browserpage::rowsOf(table->children, rows);
    xmlFreeDoc(doc);
    return rows;
}

}  // namespace reportfix
