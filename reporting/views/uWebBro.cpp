#include "reporting/views/uWebBro.h"

#include "common/uTvgGlob.h"
#include "reporting/reports/uReportWriters.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>

namespace {

std::array<IWebBroHost*, 3> gHosts{};
int gTarget = WebBroMain;

IWebBroHost& current() { return WebBroHost(gTarget); }

}  // namespace

void InstallWebBroHost(int host, IWebBroHost* window) {
    if (host >= 0 && host < int(gHosts.size())) gHosts[size_t(host)] = window;
}

IWebBroHost& WebBroHost(int host) {
    static IWebBroHost none;
    if (host < 0 || host >= int(gHosts.size()) || !gHosts[size_t(host)]) return none;
    return *gHosts[size_t(host)];
}

int WebBroTarget() { return gTarget; }
void WebBroSetTarget(int host) { gTarget = host; }

void WebBroNavigate(const QString& url) {
    IWebBroHost& host = current();
    if (gTarget == WebBroExtProg && !host.HostVisible()) host.HostShow();
    host.Navigate(url);
}

void WebBroExecCmd(int cmdId, int option) { current().ExecCmd(cmdId, option); }
void WebBroPagePanelShow(bool visible) { current().PagePanelShow(visible); }
void WebBroPageInfoSet() { current().PageInfoSet(TotalReportCnt, PageBrowserCnt); }

QString WebBroMinPagePath(int page) {
    return CfgDirLo + "ReportByMinutes/" + QString::number(page).rightJustified(6, '0') + ".xml";
}

namespace {

// Attribute LiNum of the element filter under the document element; null when there is none.
// The pages are written in windows-1250, which libxml2 reads and Qt's XML reader does not.
QString pageRowCount(const QString& path) {
    xmlDoc* doc = xmlReadFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return {};
    QString rows;
    const xmlNode* root = xmlDocGetRootElement(doc);
    for (const xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "filter") != 0) continue;
        if (xmlChar* v = xmlGetProp(n, BAD_CAST "LiNum")) {
            rows = QString::fromUtf8(reinterpret_cast<const char*>(v));
            xmlFree(v);
        }
        break;
    }
    xmlFreeDoc(doc);
    return rows;
}

}  // namespace

void WebBroMinPageShow(int page) {
    const QString path = WebBroMinPagePath(page);
    if (page < 1 || !QFileInfo(path).isFile()) return;
    const QString rows = pageRowCount(path);
    if (!rows.isNull()) current().PageRowsShow(rows);
    WebBroNavigate(QUrl::fromLocalFile(path).toString());
}

int WebBroPageStep(int selected, int count, bool up) {
    if (count <= 0) return -1;
    if (up) return selected > 0 ? selected - 1 : -1;
    return selected < count - 1 ? selected + 1 : -1;
}

