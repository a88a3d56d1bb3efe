// The supervision server over real sockets on 127.0.0.0/8: the answers to every request
// element, the slots and their pushes, the tick cadence and the no-data watchdog on a moved
// clock, who may connect, and the administrator's test e-mail through a real SMTP server.
#include "collector/services/udmCoreInspSrv.h"

#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "collector/engine/uCoreInspLink.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uSendMailRX.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/LineClient.h"
#include "tests/support/SmtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace {

std::string que(const std::string& elements) { return "<que> " + elements + " </que>\r\n"; }

class InspSrvTest : public CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        CoreInspLinkInstall();
        AppClosing = false;
        savedEml_ = EmlAdmin;
        savedUser_ = ProgUserName;
        savedName_ = Application_NameStr;
        ErrTestSw = false;
        savedWindows_ = CoreWindows;
        CoreWindows = &windows_;
        ProgUserName = "sber";
        Application_NameStr = "Quillon";
        CoreProcessId = 4321;
        CoreMainWndHandle = 4321;
        InspTvkAll = 12, InspTvkCon = 10, InspTvkRun = 7;
        InspActAll = 5, InspActSpd = 1, InspActTyp0 = 1, InspActTyp1 = 2, InspActTyp2 = 0, InspActTyp3 = 2;
        InspTvjAll = 3, InspTvjRun = 1;
        InspMemAll = 20480;
        ScrMode = 2;
        ScrFlushGo = ScrCountersGo = false;
        WriCnt = 0;
        DataWriDeadline = MaxDateTime;
        InspTickStopOn = false;
        AppTerminateGo = ErrTestGo = ScrModeReqGo = false;
        InspRestartMinute = -1;
        InspRestartNext = MaxDateTime;
        MonitorStt = 0;
        InspListenAdr.clear();
        CoreLmScr_Free();
        srv_ = std::make_unique<TdmCoreInspSrv>();
        srv_->InspCoreTimer.stop();  // the test runs the steps
        srv_->SetPort(0);
        srv_->SetActive(true);
        port_ = srv_->Port();
    }
    void TearDown() override {
        srv_.reset();
        QCoreApplication::processEvents();
        CoreInspLink = CoreInspLinkNone();
        AppClosing = false;
        CoreWindows = savedWindows_;
        EmlAdmin = savedEml_;
        ProgUserName = savedUser_;
        Application_NameStr = savedName_;
        ErrTestSw = false;
        CoreTablesClear();
        CoreProcessId = CoreMainWndHandle = 0;
        ScrMode = 1;
        ScrFlushGo = ScrCountersGo = false;
        InspTickStopOn = false;
        AppTerminateGo = ErrTestGo = ScrModeReqGo = false;
        DataWriDeadline = MaxDateTime;
        MonitorStt = -1;
        InspListenAdr.clear();
        InspLiArr.clear();
        CoreLmScr_Free();
        CommonFolderTest::TearDown();
    }

    std::unique_ptr<Client> connect(const char* from = "127.0.0.1") {
        const int before = srv_->Connections();
        auto c = std::make_unique<Client>(port_, from);
        EXPECT_TRUE(c->ok());
        EXPECT_TRUE(pumpUntil([&] { return srv_->Connections() == before + 1; }));
        return c;
    }
    // Sends and waits until the server holds the bytes.
    void send(Client& c, const std::string& text) {
        const size_t before = srv_->UnparsedBytes();
        c.send(text);
        ASSERT_TRUE(pumpUntil([&] { return srv_->UnparsedBytes() >= before + text.size(); }));
    }
    void step() {
        srv_->InspCoreTimerProc();
        // An end request is counted, and the engine release it queued on the main loop dropped.
        if (AppClosing.exchange(false)) {
            ++terminated_;
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
    }
    // One request, one step, its answer.
    std::string ask(Client& c, const std::string& elements) {
        send(c, que(elements));
        step();
        return c.answer();
    }
    // A client that names itself; `more` is one further attribute of the command.
    std::unique_ptr<Client> named(const char* name, const std::string& more = "") {
        auto c = connect();
        const std::string moreAnswer = more.empty() ? "" : more.substr(0, more.find('=')) + "=\"OK\" ";
        EXPECT_EQ(ask(*c, "<cmd selfname=\"" + std::string(name) + "\" " + more + "/>"),
                  "<answ> <cmd selfname=\"OK\" " + moreAnswer + "/> </answ>");
        return c;
    }
    std::string screenText() {
        std::string all;
        for (const auto& r : CoreLmScr_Take()) all += r.S + "\n";
        return all;
    }

    std::unique_ptr<TdmCoreInspSrv> srv_;
    int port_ = 0;
    int terminated_ = 0;
    // The main window as the server reaches it: the display modes it applied.
    struct ModeWindows final : ICoreWindows {
        void ScrModeApply(int mode) override { applied.push_back(mode); }
        std::vector<int> applied;
    } windows_;
    ICoreWindows* savedWindows_ = nullptr;
    const std::vector<int>& applied_ = windows_.applied;
    TEmlAccount savedEml_;
    QString savedUser_, savedName_;
};

TEST_F(InspSrvTest, AnswersEveryRequestElement) {
    struct Case {
        const char* request;
        const char* answer;  // "" : no answer at all
    };
    const Case cases[] = {
        {R"(<tvk all="" con="" run="" />)", R"(<answ> <tvk all="12" con="10" run="7" /> </answ>)"},
        {R"(<tvk all="" con="" run="" /> <act all="" typ="" spd="" /> <tvj all="" run="" /> <mem all="" />)",
         R"(<answ> <tvk all="12" con="10" run="7" /> <act all="5" typ="1,2,0,2" spd="1" /> <tvj all="3" run="1" /> <mem all="20480" /> </answ>)"},
        {R"(<name usr="" prg="" svc="" /> <hndl pro="" win="" />)",
         R"(<answ> <name usr="sber" prg="Quillon" svc="Nil" /> <hndl pro="4321" win="4321" /> </answ>)"},
        // A known attribute that the tag does not answer is empty; an unknown one ends the element.
        {R"(<mem all="" run="" />)", R"(<answ> <mem all="20480" run="" /> </answ>)"},
        {R"(<tvk all="" xyz="" con="" /> <mem all="" />)", R"(<answ> <tvk all="12" /> <mem all="20480" /> </answ>)"},
        {R"(<tvk lin="" all="" />)", R"(<answ> <tvk /> </answ>)"},
        // An unknown tag ends the line; tags are compared case-sensitively.
        {R"(<tvk all="" /> <foo a="" /> <mem all="" />)", R"(<answ> <tvk all="12" /> </answ>)"},
        {R"(<TVK all="" />)", R"(<answ> </answ>)"},
        {R"(<cmd scrmode="5" />)", R"(<answ> <cmd scrmode="Err" /> </answ>)"},
        {R"(<cmd svc="eml" />)", R"(<answ> <cmd svc="Err" /> </answ>)"},
        {R"(<cmd all="" err="R" />)", R"(<answ> <cmd all="" err="Err" /> </answ>)"},
    };
    auto c = connect();
    for (const Case& k : cases) EXPECT_EQ(ask(*c, k.request), k.answer) << k.request;
    EXPECT_FALSE(ScrModeReqGo);  // scrmode 5 changed nothing
    EXPECT_FALSE(ErrTestGo);     // the error tests are off

    // A line that is not a request gets no answer: the next answer is that of the next line.
    for (const char* line : {"hello\r\n", "<QUE> <mem all=\"\" /> </QUE>\r\n", " <que> <mem all=\"\" /> </que>\r\n"}) {
        send(*c, line);
        step();
    }
    EXPECT_EQ(ask(*c, R"(<tvj run="" />)"), R"(<answ> <tvj run="1" /> </answ>)");
}

// The lists come from the engine's tables; a quote, a "<" or a line break inside a value stays
// inside its lin, so the viewer gets every line whole.
TEST_F(InspSrvTest, ListTagsAnswerTheEngineTablesOneEscapedLinPerLine) {
    CoreTablesClear();
    {
        std::lock_guard g(csRunTables);
        TSttWorkType s;
        s.SttName = "Porucha";
        s.TvkName = "Lis 1";
        s.FromBegToEndOn = true;
        s.SttShowCha = Now();
        aSttWork.push_back(s);
        TAonWorkRec a;
        a.AonName = "SMS \"vedouci\"";
        a.TvkName = "Lis 1";
        a.SttName = "Porucha";
        a.AonCallCnt = 1;
        a.AonInfoStr = "SMS ->> a<b & c\r\nX";
        a.AonShowCha = Now();
        aAonWork.push_back(a);
        TActWorkRec w;
        w.W_ActID = 7;
        w.ActName = "Drill";
        w.TvkName = "Lis 1";
        w.BeginTime = EncodeDateTime(2024, 3, 15, 6, 0, 0, 0);
        w.TOutEndTime = MaxDateTime;
        aActWork.push_back(w);
    }
    auto c = connect();
    EXPECT_EQ(ask(*c, "<sst />"),
              "<answ> <sst lin=\"1|Lis 1|Porucha| |0|1|0|7:15:02\" "
              "lin=\"2|Lis 1|Porucha|SMS &quot;vedouci&quot;|1|OK|SMS ->> a&lt;b &amp; c  X|7:15:02\" /> </answ>");
    EXPECT_EQ(ask(*c, "<ppa /> <htk />"),
              "<answ> <ppa lin=\"7|Drill|Lis 1|2024-03-15 06:00:00|9999-12-31 23:59:59|-\" /> <htk /> </answ>");
    CoreTablesClear();
    EXPECT_EQ(ask(*c, "<ppa />"), "<answ> <ppa /> </answ>");
}

// The error self-tests only where Kordel.ini switched them on: otherwise the command is refused
// and nothing is asked of the main timer.
TEST_F(InspSrvTest, TheErrorTestCommandIsRefusedUnlessSwitchedOn) {
    auto c = connect();
    for (const bool on : {false, true}) {
        ErrTestSw = on;
        ErrTestGo = false;
        Insp_Cmd_Err_Str.clear();
        EXPECT_EQ(ask(*c, R"(<cmd err="F" />)"), on ? R"(<answ> <cmd err="OK" /> </answ>)"
                                                     : R"(<answ> <cmd err="Err" /> </answ>)");
        EXPECT_EQ(ErrTestGo.load(), on);
        EXPECT_EQ(Insp_Cmd_Err_Str, on ? "F" : "");
    }
}

TEST_F(InspSrvTest, SupervisorsNameTheirSlotsAndGetTheirPushes) {
    // What the supervisors' status window would show (service, viewer) at each second.
    struct StateView final : ICoreInspektorView {
        void ShowState(bool serviceOn, bool viewOn) override { last = {serviceOn, viewOn}; }
        void ShowPort(const QString&) override {}
        std::pair<bool, bool> last{false, false};
    } shown;
    CoreInspektorViewSet(&shown);
    auto view = named("QuillonView");
    EXPECT_EQ(view->line(), "<state scrmode=\"2\" />");  // the viewer learns the display mode
    auto svc = named("QuillonService", "pro=\"4321\" ");
    EXPECT_EQ(view->line(), "<state service=\"on\" />");
    EXPECT_EQ(srv_->GetNameLauncher(), "QuillonService");
    auto other = connect();
    EXPECT_EQ(ask(*other, "<name svc=\"\" />"), "<answ> <name svc=\"QuillonService\" /> </answ>");

    // A fourth program cannot take a slot; it stays with the unnamed ones and still gets ticks.
    auto fourth = connect();
    EXPECT_EQ(ask(*fourth, "<cmd selfname=\"Kontrola\" />"), "<answ> <cmd selfname=\"OK\" /> </answ>");
    EXPECT_NE(errLog().find(cp("nelze přiřadit jméno : Kontrola")), std::string::npos);
    EXPECT_EQ(srv_->SockHandleToName(srv_->Slots[1].SockHndl), "QuillonView");
    EXPECT_EQ(srv_->SockHandleToName(srv_->Slots[2].SockHndl), "QuillonService");
    EXPECT_NE(srv_->Slots[1].SockHndl, srv_->Slots[2].SockHndl);

    clock_.advanceMs(1000);
    step();
    for (Client* c : {view.get(), svc.get(), other.get(), fourth.get()}) EXPECT_EQ(c->line(), "<tick sec=\"03\" />");
    EXPECT_EQ(shown.last, std::make_pair(true, true));

    // A disconnect only makes the slot unusable.
    view->close();
    ASSERT_TRUE(pumpUntil([&] { return !srv_->Slots[1].ConnectOkOn; }));
    clock_.advanceMs(1000);
    step();
    EXPECT_EQ(shown.last, std::make_pair(true, false));
    EXPECT_NE(screenText().find("Odpojil se QuillonView127.0.0.1"), std::string::npos);
    CoreInspektorViewSet(nullptr);
}

TEST_F(InspSrvTest, TwoSupervisorsNamingThemselvesAtOnceEachGetTheirOwnAnswer) {
    auto view = connect();
    auto svc = connect();
    send(*svc, que("<cmd selfname=\"QuillonService\" />"));
    send(*view, que("<cmd selfname=\"QuillonView\" pro=\"0\" />"));
    step();
    EXPECT_EQ(view->answer(), "<answ> <cmd selfname=\"OK\" pro=\"OK\" /> </answ>");
    EXPECT_EQ(svc->answer(), "<answ> <cmd selfname=\"OK\" /> </answ>");
    EXPECT_EQ(view->line(), "<state scrmode=\"2\" />");
    EXPECT_EQ(view->line(), "<state service=\"on\" />");
    EXPECT_TRUE(srv_->Slots[1].ConnectOkOn && srv_->Slots[2].ConnectOkOn);
    EXPECT_NE(srv_->Slots[1].SockHndl, srv_->Slots[2].SockHndl);
}

TEST_F(InspSrvTest, TicksOncePerSecondByTheClock) {
    auto c = connect();
    step();  // 07:15:02.000
    EXPECT_EQ(c->line(), "<tick sec=\"02\" />");
    clock_.advanceMs(300);
    step();
    clock_.advanceMs(300);
    step();  // 02.600: no second tick
    clock_.advanceMs(500);
    WriCnt = 4;
    step();
    EXPECT_EQ(c->line(), "<tick sec=\"03\" wri=\"4\" />");
    EXPECT_EQ(WriCnt, 0u);

    // Stopped: no ticks, the writes keep counting for the next one.
    InspTickStopOn = true;
    for (int i = 0; i < 3; ++i) {
        WriCnt += 2;
        clock_.advanceMs(1000);
        step();
    }
    InspTickStopOn = false;
    clock_.advanceMs(1000);
    step();
    EXPECT_EQ(c->line(), "<tick sec=\"07\" wri=\"6\" />");

    EXPECT_EQ(InspTickLine(5, 0), "<tick sec=\"05\" />");
    EXPECT_EQ(InspTickLine(0, 0), "<tick sec=\"00\" />");
}

TEST_F(InspSrvTest, LinesOfOneConnectionAreAnsweredOnePerStep) {
    auto c = connect();
    const std::string second = que("<tvj all=\"\" />");
    send(*c, que("<mem all=\"\" />") + second);
    step();
    EXPECT_EQ(c->answer(), "<answ> <mem all=\"20480\" /> </answ>");
    EXPECT_EQ(srv_->UnparsedBytes(), second.size());
    step();
    EXPECT_EQ(c->answer(), "<answ> <tvj all=\"3\" /> </answ>");

    // Text without CR LF waits up to 300 bytes; beyond, it is dropped and reported.
    send(*c, std::string(300, 'A'));
    step();
    EXPECT_EQ(srv_->UnparsedBytes(), 300u);
    send(*c, "B\r");
    step();
    EXPECT_EQ(srv_->UnparsedBytes(), 0u);
    EXPECT_NE(errLog().find("?!?" + std::string(50, 'A') + "?!?"), std::string::npos);
}

TEST_F(InspSrvTest, WatchdogEndsTheProgramWhenNoDataWereWrittenFor180s) {
    step();
    clock_.advanceSeconds(10 * 60);  // nothing written yet: the watchdog is not armed
    step();
    EXPECT_EQ(terminated_, 0);
    DataWriDeadline = Now() + 180 * OneSecond;
    clock_.advanceSeconds(179.5);
    step();
    EXPECT_EQ(terminated_, 0);
    clock_.advanceSeconds(1);
    step();
    EXPECT_EQ(terminated_, 1);
    const std::string log = errLog();
    EXPECT_NE(log.find(cp("Příliš dlouho se neuložila žádná data")), std::string::npos);
    EXPECT_NE(log.find(cp("Program bude restartován")), std::string::npos);
}

TEST_F(InspSrvTest, QuitEndsTheProgramWhetherMonitoringRunsOrNot) {
    // Monitoring stopped: the timer thread does not run, so the server ends the program itself,
    // also when the client went away right after sending the command.
    {
        auto c = connect();
        send(*c, que("<cmd quit=\"\" />"));
        c->close();
        ASSERT_TRUE(pumpUntil([&] { return srv_->Connections() == 0; }));
        step();
        EXPECT_EQ(terminated_, 1);
        EXPECT_FALSE(AppTerminateGo);
    }
    // Monitoring runs: the timer thread's pass does it.
    struct IdleThread : ICoreTimerThread {
        void Terminate() override {}
        void WaitFor() override {}
    };
    CoreTimerThr = std::make_unique<IdleThread>();
    CoreTimerThrOn = true;
    MonitorStt = 2;
    auto c = connect();
    EXPECT_EQ(ask(*c, "<cmd quit=\"\" />"), "<answ> <cmd quit=\"OK\" /> </answ>");
    EXPECT_TRUE(AppTerminateGo);
    EXPECT_EQ(terminated_, 1);
    CoreTimerThr.reset();
    CoreTimerThrOn = false;
}

TEST_F(InspSrvTest, AClientSendingFasterThanItIsAnsweredIsCutOffAndNothingOfItIsKept) {
    auto flood = connect();
    std::string lines;
    while (lines.size() < (1u << 20)) lines += que("<sst />");
    size_t sent = 0;
    pumpUntil([&] {
        const ssize_t n = ::send(flood->fd(), lines.data() + sent, lines.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        return sent == lines.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    EXPECT_TRUE(flood->closedByPeer());
    EXPECT_EQ(srv_->UnparsedBytes(), 0u);
    step();
    EXPECT_NE(errLog().find(cp("poslal příliš mnoho dat")), std::string::npos);

    // A client that goes away: its lines are carried out at once and nothing of it stays.
    auto gone = connect();
    std::string some;
    for (int i = 0; i < 50; ++i) some += que("<tvk all=\"\" />");
    send(*gone, some + que("<cmd quit=\"\" />"));
    gone->close();
    ASSERT_TRUE(pumpUntil([&] { return srv_->Connections() == 0; }));
    EXPECT_EQ(srv_->UnparsedBytes(), 0u);
    EXPECT_TRUE(AppTerminateGo);
}

TEST_F(InspSrvTest, CommandsReachTheDisplayModeTheSupervisorsAndTheRestartTime) {
    auto view = named("QuillonView");
    EXPECT_EQ(view->line(), "<state scrmode=\"2\" />");
    auto svc = named("QuillonService", "rst=\"190\" ");
    EXPECT_EQ(view->line(), "<state service=\"on\" />");
    // 03:10 has passed today (07:15): tomorrow.
    EXPECT_EQ(InspRestartMinute, 190);
    EXPECT_DOUBLE_EQ(InspRestartNext, EncodeDateTime(2024, 3, 16, 3, 10, 0, 0));
    EXPECT_EQ(ask(*svc, "<cmd selfname=\"QuillonService\" rst=\"600\" />"),
              "<answ> <cmd selfname=\"OK\" rst=\"OK\" /> </answ>");
    EXPECT_DOUBLE_EQ(InspRestartNext, EncodeDateTime(2024, 3, 15, 10, 0, 0, 0));
    EXPECT_EQ(view->line(), "<state service=\"on\" />");
    // Without the service's name in the same command, rst is answered and ignored.
    auto other = connect();
    EXPECT_EQ(ask(*other, "<cmd rst=\"700\" />"), "<answ> <cmd rst=\"OK\" /> </answ>");
    EXPECT_EQ(InspRestartMinute, 600);

    // Display mode 0 with a request behind it: the viewer's push waits until its line is answered.
    send(*view, que("<cmd scrmode=\"0\" />") + que("<mem all=\"\" />"));
    step();
    EXPECT_EQ(view->answer(), "<answ> <cmd scrmode=\"OK\" /> </answ>");
    EXPECT_EQ(ScrMode, 0);
    EXPECT_TRUE(ScrFlushGo);
    EXPECT_NE(screenText().find("Aktualizace zastaveny"), std::string::npos);
    step();
    EXPECT_EQ(view->line(), "<answ> <mem all=\"20480\" /> </answ>");
    EXPECT_EQ(view->line(), "<state scrmode=\"0\" />");
    EXPECT_EQ(ask(*view, "<cmd scrmode=\"1\" />"), "<answ> <cmd scrmode=\"OK\" /> </answ>");
    EXPECT_EQ(view->line(), "<state scrmode=\"1\" />");
    EXPECT_TRUE(ScrCountersGo);
    EXPECT_DOUBLE_EQ(NextInspCountTime, Now());
    EXPECT_EQ(applied_, (std::vector<int>{0, 1}));

    // Test e-mails and the process handle, pushed to the supervisor that must act.
    EXPECT_EQ(ask(*view, "<cmd eml=\"1\" />"), "<answ> <cmd eml=\"OK\" /> </answ>");
    EXPECT_EQ(view->line(), "<cmd eml_test=\"Quillon\" />");
    EXPECT_EQ(ask(*view, "<cmd svc=\"pro\" />"), "<answ> <cmd svc=\"OK\" /> </answ>");
    EXPECT_EQ(svc->line(), "<cmd proc_hndl=\"\" />");
    EXPECT_EQ(ask(*view, "<cmd svc=\"eml\" />"), "<answ> <cmd svc=\"OK\" /> </answ>");
    step();
    EXPECT_EQ(svc->line(), "<cmd eml_test=\"Quillon\" />");
    EXPECT_EQ(ask(*view, "<cmd eml=\"7\" />"), "<answ> <cmd eml=\"OK\" /> </answ>");
    step();
    EXPECT_NE(errLog().find("Insp_Cmd_Eml_N : 7"), std::string::npos);
}

TEST_F(InspSrvTest, ReportLinesGoToTheViewerOnlyAndKeepTheirQuotesInside) {
    CoreInspLink->LogLineToView("nikdo", 0, false);  // no connection: nothing kept
    EXPECT_TRUE(srv_->LogMsgToCoreViewSendBuf.empty());
    auto other = connect();
    auto view = named("QuillonView");
    EXPECT_EQ(view->line(), "<state scrmode=\"2\" />");
    const std::string text = cp("Lis \"3\" stojí\r\n<x/>");
    CoreInspLink->LogLineToView(text, 255, true);
    const std::string l = view->line();
    const std::string head = "<report text=\"", tail = "\" color=\"255\" tab=\"1\" />";
    ASSERT_EQ(l.rfind(head, 0), 0u) << l;
    ASSERT_EQ(l.substr(l.size() - tail.size()), tail) << l;
    const std::string enc = l.substr(head.size(), l.size() - head.size() - tail.size());
    EXPECT_EQ(enc.find_first_of("\"\r\n"), std::string::npos);
    EXPECT_EQ(DeCodeString(enc), text);
    // The unnamed client got none of it.
    clock_.advanceMs(1000);
    step();
    EXPECT_EQ(other->line().rfind("<tick ", 0), 0u);
}

// Holds addr:port bound (not listening) so that no other program on this machine can listen
// there while the test needs the port free on that address too.
class PortHold {
public:
    PortHold(const char* addr, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, addr, &a.sin_addr);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~PortHold() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

TEST_F(InspSrvTest, ListensOnLoopbackAndRefusesClientsNotAllowed) {
    // The port the server got on 127.0.0.1 must be free on 127.0.0.2 as well; other suites on
    // this machine bind ports there too.
    std::unique_ptr<PortHold> hold;
    for (int tries = 0; tries < 50; ++tries) {
        hold = std::make_unique<PortHold>("127.0.0.2", port_);
        if (hold->ok()) break;
        srv_->SetActive(false);
        srv_->SetPort(0);
        srv_->SetActive(true);
        port_ = srv_->Port();
    }
    ASSERT_TRUE(hold->ok());
    Client elsewhere(port_, "127.0.0.1", "127.0.0.2");
    EXPECT_FALSE(elsewhere.ok());  // not listening beyond 127.0.0.1
    Client stranger(port_, "127.0.0.2");
    ASSERT_TRUE(stranger.ok());
    EXPECT_TRUE(stranger.closedByPeer());
    step();
    EXPECT_NE(errLog().find("z IP adresy 127.0.0.2"), std::string::npos);
    EXPECT_EQ(srv_->Connections(), 0);

    // The setting names another address of this computer, a remote client and a mistake.
    QDir().mkpath(CfgGlobDirX);
    plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
    ini.WriteString("Glob", "InspListenAdr", "127.0.0.2, 192.0.2.7,nesmysl");
    IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
    srv_->SetPort(port_);
    hold->release();
    srv_->SetActive(true);
    IniFiGl.reset();
    EXPECT_EQ(srv_->Port(), port_);
    Client local(port_, "127.0.0.2", "127.0.0.2");
    ASSERT_TRUE(local.ok());
    ASSERT_TRUE(pumpUntil([&] { return srv_->Connections() == 1; }));
    clock_.advanceMs(1000);
    step();
    EXPECT_EQ(local.line().rfind("<tick ", 0), 0u);
    Client third(port_, "127.0.0.3");
    EXPECT_TRUE(third.closedByPeer());
    EXPECT_NE(errLog().find("InspListenAdr : nesmysl"), std::string::npos);

    // A port that is taken, or no port at all, fails the opening.
    TdmCoreInspSrv second;
    second.InspCoreTimer.stop();
    for (int taken : {port_, 65536}) {  // 65536 would be cut to 0, "any free port"
        second.SetPort(taken);
        EXPECT_THROW(second.SetActive(true), std::runtime_error) << taken;
    }
}

// A flood of connections from an allowed address: the server holds its cap and no more, says
// the refusals once in 10 s with their number, and goes on answering the clients it holds.
TEST_F(InspSrvTest, ConnectionsAreCappedAndRefusalsAreSaidOncePerIntervalWithTheirNumber) {
    srv_->SetActive(false);
    srv_->MaxConnections = 8;
    srv_->MaxConnectionsPerAddress = 3;
    srv_->SetActive(true);
    port_ = srv_->Port();
    auto flood = Flood(port_, 50);
    ASSERT_TRUE(FloodClosed(flood, 47));
    EXPECT_EQ(srv_->Connections(), 3);
    step();
    const std::string refused = cp("Odmítnuto spojení z IP adresy 127.0.0.1 (příliš mnoho spojení z této adresy)");
    EXPECT_EQ(countOf(errLog(), refused), 1u) << errLog();

    // The clients it holds are answered all the while.
    Client* held = nullptr;
    for (auto& c : flood)
        if (!c->closedByPeer(0)) held = c.get();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ask(*held, R"(<mem all="" />)"), R"(<answ> <mem all="20480" /> </answ>)");

    // The count is said once the interval is over, even when no refusal follows.
    clock_.advanceMs(9000);
    step();
    EXPECT_EQ(countOf(errLog(), refused), 1u);
    clock_.advanceMs(1000);
    step();
    EXPECT_EQ(countOf(errLog(), refused + " (+45)"), 1u) << errLog();
    step();
    EXPECT_EQ(countOf(errLog(), refused), 2u);
}

// ---- The administrator's test e-mail ----

TEST_F(InspSrvTest, TestMailToTheAdministratorIsSentOffTheMainThreadAndNeverShowsThePassword) {
    testsupport::SmtpServer smtp;
    const QString why = smtp.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const char* const password = "Heslo-Tajne-42";
    EmlAdmin = TEmlAccount{};
    EmlAdmin.ServerName = "127.0.0.1";
    EmlAdmin.SMTPport = smtp.port("plain");
    EmlAdmin.UserName = "mailer";
    EmlAdmin.Password = password;
    EmlAdmin.EmlFrom = "quillon@example.test";
    EmlAdmin.EmlTo = "spravce@example.test";
    EmlAdmin.EmlSubj = "Kontrola";
    EmlAdmin.EmlBody = QString::fromUtf8("Zpráva sběru dat");
    EmlAdmin.EmlSslOn = false;

    auto c = connect();
    EXPECT_EQ(ask(*c, "<cmd eml=\"0\" />"), "<answ> <cmd eml=\"OK\" /> </answ>");
    ASSERT_TRUE(pumpUntil([] { return CoreInspSrv_MailRunning() == 0; }, 30000));
    step();
    const auto got = smtp.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(QByteArray::fromBase64(got[0]["body"].toString().toLatin1()).toStdString(),
              cp("Zpráva sběru dat\r\nTest - e-mail odeslan z : Quillon\r\n"));
    std::string screen = screenText();
    EXPECT_NE(screen.find(cp("odeslán E-mailem na adresu :")), std::string::npos);
    EXPECT_NE(screen.find("spravce@example.test"), std::string::npos);

    // Refused login: the error lines name the failure, not the password.
    EmlAdmin.Password = "Spatne-Heslo-7";
    CoreInspSrv_MailToAdmin("druhy");
    ASSERT_TRUE(pumpUntil([] { return CoreInspSrv_MailRunning() == 0; }, 30000));
    step();
    screen += screenText();
    const std::string log = errLog();
    EXPECT_NE(log.find(cp("E-mailem se nepodařilo odeslat")), std::string::npos);
    EXPECT_NE(log.find("Chyba :"), std::string::npos);
    for (const std::string& text : {screen, log}) {
        EXPECT_EQ(text.find(password), std::string::npos);
        EXPECT_EQ(text.find("Spatne-Heslo-7"), std::string::npos);
    }
}

}  // namespace
