/*
 * Passes browser operations to one of three window objects, chosen by a shared target number. The
 * lookup replaces an empty slot or an unknown number with an object that does nothing, so callers
 * need no null checks. Showing a page of the per-minute report reads the row count from its file
 * first and then navigates like the other calls.
 */
#include "reporting/views/uWebBro.h"

#include "common/uTvgGlob.h"
#include "reporting/reports/uReportWriters.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <array>

namespace {

std::array<IWebBroHost*, 3> gHosts{};
int gTarget = WebBroMain;

IWebBroHost& current() { return WebBroHost(gTarget); }

}  // namespace

void InstallWebBroHost(int host, IWebBroHost* window) {
    // The pointer is kept, not owned: a window must take itself out before it is destroyed.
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
    // The results window is shown before it gets the address.
    if (gTarget == WebBroExtProg && !host.HostVisible()) host.HostShow();
    host.Navigate(url);
}

void WebBroExecCmd(int cmdId, int option) { current().ExecCmd(cmdId, option); }
void WebBroPagePanelShow(bool visible) { current().PagePanelShow(visible); }
void WebBroPageInfoSet() { current().PageInfoSet(TotalReportCnt, PageBrowserCnt); }

QString WebBroMinPagePath(int page) {
    // The number is padded to six digits: page 12 is 000012.xml.
    return CfgDirLo + "ReportByMinutes/" + QString::number(page).rightJustified(6, '0') + ".xml";
}

void WebBroMinPageShow(int page) {
    const QString path = WebBroMinPagePath(page);
    QFile f(path);
    if (page < 1 || !f.open(QIODevice::ReadOnly)) return;
    // Only the filter element under the document element is wanted; the rows are not read.
    QXmlStreamReader xml(&f);
    int depth = 0;
    while (!xml.atEnd()) {
        // The document element has depth 1 and its direct children depth 2, so a filter element
        // nested deeper is passed over. The end of an element lowers the depth, which keeps later
        // siblings at 2.
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth == 2 && xml.name() == u"filter") {
            const auto liNum = xml.attributes().value("LiNum");
            if (!liNum.isNull()) current().PageRowsShow(liNum.toString());
            break;
        }
    }
    f.close();
    WebBroNavigate(QUrl::fromLocalFile(path).toString());
}

int WebBroPageStep(int selected, int count, bool up) {
    if (count <= 0) return -1;
    // With 3 entries, up from 2 gives 1, up from 0 gives -1 and down from 2 gives -1; down with
    // nothing selected (-1) gives 0.
    if (up) return selected > 0 ? selected - 1 : -1;
    return selected < count - 1 ? selected + 1 : -1;
}

