#pragma once
// Three windows show a report in a browser with a paging panel below it: the main window (host
// 0), the results window of a user-menu program (host 1) and the report window (host 2). The
// report run, its end, the per-minute report's pages and the user-menu programs talk to the
// current host only, so none of them needs to know where the result is shown. Main thread only.
#include <QString>

// What a host window does for the browser operations; each window installs its own object.
class IWebBroHost {
public:
    virtual ~IWebBroHost() = default;
    // The browser goes to the address (a file address or http(s)).
    virtual void Navigate(const QString& url) { (void)url; }
    // Host 1 only: its window is shown when a navigation finds it hidden.
    virtual bool HostVisible() { return true; }
    virtual void HostShow() {}
    // A browser command; 7 with option 2 is the print preview without asking.
    virtual void ExecCmd(int cmdId, int option) { (void)cmdId, (void)option; }
    // The paging panel pnl4 shown or hidden.
    virtual void PagePanelShow(bool visible) { (void)visible; }
    // lbl8 (rows of the whole report), lbl12 (pages) and cbb1 refilled with "1".."pages", the
    // first selected when there is any.
    virtual void PageInfoSet(int totalRows, int pages) { (void)totalRows, (void)pages; }
    // lbl10: the rows of the page shown.
    virtual void PageRowsShow(const QString& rows) { (void)rows; }
};

enum TWebBroHostId { WebBroMain = 0, WebBroExtProg = 1, WebBroReport = 2 };

// nullptr takes the host's window out again (its operations then do nothing).
void InstallWebBroHost(int host, IWebBroHost* window);
IWebBroHost& WebBroHost(int host);

// The current host: 0 at start; it stays until set again.
int WebBroTarget();
void WebBroSetTarget(int host);
void WebBroNavigate(const QString& url);
void WebBroExecCmd(int cmdId, int option);
void WebBroPagePanelShow(bool visible);
// From TotalReportCnt and PageBrowserCnt of the per-minute report.
void WebBroPageInfoSet();
// The file of page n (1-based) of the per-minute report.
QString WebBroMinPagePath(int page);
// Page n of the per-minute report: its row count (attribute LiNum of its element filter) on the
// current host's lbl10, then the host goes to the page. A missing page changes nothing.
void WebBroMinPageShow(int page);

// The paging panel's up-down control: the index of the page choice it selects (-1 nothing new)
// from the selected index and the number of entries; the control itself never moves.
int WebBroPageStep(int selected, int count, bool up);
