// The browser hosts: every operation reaches the current host only, the results window of a
// user-menu program is shown by a navigation, and the per-minute report's pages are opened
// with their row counts.
#include "common/uTvgGlob.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/views/uWebBro.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A host window that records what reached it.
struct TFakeHost : IWebBroHost {
    void Navigate(const QString& url) override { calls << "navigate " + url; }
    // A query, so it is not recorded and does not disturb the expected call lists.
    bool HostVisible() override { return visible; }
    void HostShow() override {
        calls << "show";
        // The window counts as visible from here on, so a second navigation would not show it
        // again.
        visible = true;
    }
    void ExecCmd(int cmdId, int option) override { calls << QString("exec %1 %2").arg(cmdId).arg(option); }
    // The flag is written as 1 or 0.
    void PagePanelShow(bool on) override { calls << QString("panel %1").arg(on); }
    void PageInfoSet(int totalRows, int pages) override { calls << QString("info %1 %2").arg(totalRows).arg(pages); }
    void PageRowsShow(const QString& rows) override { calls << "rows " + rows; }
    QStringList calls;
    bool visible = true;
};

// Installs three recording hosts, one for each target number, in a temporary folder. The target,
// the folder and the page counts are globals, so they are saved or reset around each test.
class WebBroTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDir_ = CfgDirLo;
        savedTarget_ = WebBroTarget();
        // Ends with a slash because file names are appended to it directly.
        CfgDirLo = tmp_.path() + "/";
        // The index is the target number, which lets a test find the host it has just chosen.
        for (int h = 0; h < 3; ++h) InstallWebBroHost(h, &hosts_[h]);
    }
    void TearDown() override {
        // The hosts are members of the fixture, so they are removed before they are destroyed and
        // leave dangling pointers.
        for (int h = 0; h < 3; ++h) InstallWebBroHost(h, nullptr);
        WebBroSetTarget(savedTarget_);
        CfgDirLo = savedDir_;
        TotalReportCnt = PageBrowserCnt = 0;
    }
    void clearCalls() {
        for (TFakeHost& h : hosts_) h.calls.clear();
    }
    // A page as the per-minute report writes it: windows-1250, the filter after the title.
    void writePage(int n, const char* filterAttrs) {
        QDir().mkpath(CfgDirLo + "ReportByMinutes");
        // The title holds single bytes above 0x7F that are no valid UTF-8, so a reader has to
        // follow the declared encoding. The literal is split after \xE1 because the c of the next
        // word would otherwise be read as another hex digit.
        const std::string doc = std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                                            "<?xml-stylesheet type=\"text/xsl\" href=\"ReportByMinutes.xsl\"?>\r\n"
                                            "<report title=\"Sestava po minut\xE1" "ch \x9A\xE8\xF8\">\r\n"
                                            "\t<filter ") +
                                filterAttrs + "/>\r\n\t<date day=\"2024-03-15\"/>\r\n</report>\r\n";
        ASSERT_TRUE(testsupport::writeBytes(WebBroMinPagePath(n), doc));
    }
    QString pageUrl(int n) { return QUrl::fromLocalFile(WebBroMinPagePath(n)).toString(); }
    QTemporaryDir tmp_;
    TFakeHost hosts_[3];
    QString savedDir_;
    int savedTarget_ = 0;
};

TEST_F(WebBroTest, EveryOperationReachesTheCurrentHostOnly) {
    // WebBroPageInfoSet takes no arguments and passes on these two globals.
    TotalReportCnt = 1234, PageBrowserCnt = 3;
    for (int target : {WebBroMain, WebBroExtProg, WebBroReport}) {
        SCOPED_TRACE(target);
        clearCalls();
        WebBroSetTarget(target);
        WebBroNavigate("file:///tmp/a.xml");
        WebBroExecCmd(7, 2);
        WebBroPagePanelShow(true);
        WebBroPageInfoSet();
        const QStringList all{"navigate file:///tmp/a.xml", "exec 7 2", "panel 1", "info 1234 3"};
        // The other two hosts must have received nothing at all.
        for (int h = 0; h < 3; ++h) EXPECT_EQ(hosts_[h].calls, h == target ? all : QStringList()) << h;
    }
    EXPECT_EQ(WebBroTarget(), WebBroReport) << "the host stays until it is set again";
}

TEST_F(WebBroTest, ANavigationShowsTheHiddenResultsWindowOnly) {
    struct Case {
        int target;
        bool visible;
        QStringList calls;
    } cases[] = {
        {WebBroExtProg, false, {"show", "navigate x"}},
        {WebBroExtProg, true, {"navigate x"}},
        {WebBroReport, false, {"navigate x"}},  // a hidden report window still loads
        {WebBroMain, false, {"navigate x"}},
    };
    for (const Case& c : cases) {
        clearCalls();
        // Set for each case, because showing a window in an earlier one leaves it visible.
        hosts_[c.target].visible = c.visible;
        WebBroSetTarget(c.target);
        WebBroNavigate("x");
        // The order counts: the window is shown before the address is loaded.
        EXPECT_EQ(hosts_[c.target].calls, c.calls) << c.target << " " << c.visible;
    }
    // The target still points at this host, so the navigation has to cope with an empty place.
    InstallWebBroHost(WebBroExtProg, nullptr);
    WebBroSetTarget(WebBroExtProg);
    WebBroNavigate("x");  // no window: nothing happens, nothing breaks
}

TEST_F(WebBroTest, APageShowsItsRowCountAndOpensMissingPagesNothing) {
    WebBroSetTarget(WebBroReport);
    writePage(1, "from=\"360\" to=\"840\" LiNum=\"500\"");
    // No LiNum here, so this page has no row count to show.
    writePage(2, "from=\"360\" to=\"840\"");
    WebBroMinPageShow(1);
    // The row count is passed on before the navigation, and it is read from the page's own file.
    EXPECT_EQ(hosts_[2].calls, (QStringList{"rows 500", "navigate " + pageUrl(1)}));
    // The page number is padded to six digits.
    EXPECT_TRUE(pageUrl(1).endsWith("/ReportByMinutes/000001.xml"));
    clearCalls();
    WebBroMinPageShow(2);
    EXPECT_EQ(hosts_[2].calls, QStringList{"navigate " + pageUrl(2)}) << "the label keeps its text";
    clearCalls();
    // 3 was not written, 0 and -1 are no page numbers. In each case neither the label nor the
    // browser may be touched.
    for (int missing : {3, 0, -1}) WebBroMinPageShow(missing);
    EXPECT_TRUE(hosts_[2].calls.isEmpty());
}

TEST_F(WebBroTest, PageInfoWithoutPagesLeavesThePageChoiceEmpty) {
    WebBroSetTarget(WebBroMain);
    WebBroPageInfoSet();
    // Zeros are still passed on, so a choice left from an earlier report is replaced.
    EXPECT_EQ(hosts_[0].calls, QStringList{"info 0 0"});
}

TEST_F(WebBroTest, TheUpDownMovesWithinThePageChoiceOnly) {
    // Up leads to the lower index, as in a list read from the top; -1 means no move. From 0 of 3,
    // down gives 1 and up gives -1; from 2, the last, down gives -1. An empty choice, selected -1
    // of 0, moves nowhere.
    struct Case {
        int selected, count;
        bool up;
        int next;
    } cases[] = {
        {0, 3, true, -1},  {0, 3, false, 1}, {2, 3, false, -1}, {2, 3, true, 1},
        {0, 1, true, -1},  {0, 1, false, -1}, {-1, 0, false, -1}, {-1, 0, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebBroPageStep(c.selected, c.count, c.up), c.next) << c.selected << "/" << c.count << " " << c.up;
}

}  // namespace
