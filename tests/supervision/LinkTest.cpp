// The supervision link: lines cut from what the socket delivers, the parse of answers, ticks,
// state, command and report lines, and the handshake with a scripted server.
#include "tests/supervision/SupervisionFixture.h"

#include <gtest/gtest.h>

using suptest::ScriptedServer;
using suptest::SupervisionTest;

namespace {

// What the view sees of the parse.
struct RecordingView : IInspektorView {
    // Inits and lines share one vector in the order of the calls, so a comparison also proves that
    // a list was cleared before its lines came.
    std::vector<std::pair<int, AnsiString>> listLines;  // tag, line (tag, "" for an init)
    std::vector<QString> logLines;
    void StateListInit(int tag) override { listLines.push_back({tag, ""}); }
    void StateListAdd(int tag, const AnsiString& line) override { listLines.push_back({tag, line}); }
    void LogLineAdd(const QString& line) override { logLines.push_back(line); }
};

// Adds nothing to the fixture. Some tests hand lines straight to the parse functions, others go
// through the socket with server_ and the passes of the supervision.
class LinkTest : public SupervisionTest {};

TEST_F(LinkTest, ReceivedTextIsCutIntoLinesAndOverlongTextDropped) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;  // arrive one after another, a parse after each
        std::string tvkAll;               // the answer value stored at the end
        std::string left;                 // text left unparsed
        bool dropLogged;
    } cases[] = {
        {"two lines in one read", {"<answ> <tvk all=\"1\" /> </answ>\r\n<answ> <tvk all=\"2\" /> </answ>\r\n"}, "2", "", false},
        {"a line split over reads", {"<answ> <tvk al", "l=\"7\" /> </answ>", "\r\n"}, "7", "", false},
        {"an unknown line is dropped, the next one parsed",
         {"<bogus a=\"1\" />\r\n<answ> <tvk all=\"3\" /> </answ>\r\n"}, "3", "", false},
        {"300 bytes without CR LF wait", {std::string(300, 'x')}, "", std::string(300, 'x'), false},
        {"301 bytes without CR LF are dropped", {std::string(301, 'y')}, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer store and the receive buffer are globals, so each case must start with both
        // empty. The log only grows here, which is why its length is kept and just the added part
        // is looked at.
        Inspektor_Tvk_All.clear();
        ConnOnReadString.clear();
        const QString before = log();
        for (const std::string& chunk : c.chunks) {
            ConnOnReadString += chunk;
            // Stands in for the socket, which is not used here: the text is appended and the flag
            // raised by hand before each parse. In the split case the first two parses must leave
            // the text alone until CR LF comes as the third chunk.
            ConnAfterReceive = true;
            Inspektor_ReceivedLines();
        }
        EXPECT_EQ(Inspektor_Tvk_All, c.tvkAll);
        EXPECT_EQ(ConnOnReadString, c.left);
        // The flag stays up as long as unparsed text is left, as with the 300 bytes that wait, and
        // falls once the buffer is empty.
        EXPECT_EQ(ConnAfterReceive, !c.left.empty());
        const QString added = log().mid(before.size());
        // The log quotes just the first 50 characters of the 301 dropped, between ?!? marks.
        EXPECT_EQ(added.contains("?!?" + QString(50, 'y') + "?!?"), c.dropLogged) << added.toStdString();
    }
}

TEST_F(LinkTest, AnswersFillTheStoreUntilAnElementOutsideTheTable) {
    RecordingView view;
    InspektorViewSet(&view);
    // The call returns true although the unknown element ends the parse: the values in front of it
    // are stored, and tvj behind it stays empty.
    ASSERT_TRUE(Inspektor_InspCliSckParse(
        "<answ> <tvk all=\"6\" con=\"4\" run=\"2\" /> <act all=\"3\" typ=\"1,1,0,1\" spd=\"1\" /> <mem all=\"5120\" /> "
        "<bogus all=\"9\" /> <tvj all=\"8\" /> </answ>\r\n"));
    EXPECT_EQ(Inspektor_Tvk_All, "6");
    EXPECT_EQ(Inspektor_Tvk_Con, "4");
    EXPECT_EQ(Inspektor_Tvk_Run, "2");
    EXPECT_EQ(Inspektor_Act_Typ, "1,1,0,1");
    EXPECT_EQ(Inspektor_Mem_All, "5120");
    EXPECT_EQ(Inspektor_Tvj_All, "");  // behind the unknown element

    // The server escapes what it writes; a quote inside a value arrives whole.
    ASSERT_TRUE(Inspektor_InspCliSckParse(
        "<answ> <name usr=\"svc&amp;x\" prg=\"Quillon&quot;Server\" svc=\"Nil\" /> <hndl pro=\"4321\" win=\"4321\" /> </answ>\r\n"));
    EXPECT_EQ(Inspektor_CoreUserName, "svc&x");
    EXPECT_EQ(Inspektor_CoreExeName, "Quillon\"Server");
    EXPECT_EQ(Inspektor_ServiceName, "Nil");
    EXPECT_TRUE(Inspektor_AfterGetServiceStt);
    // One answer fills both: pro is the process and win the window, here the same number. With the
    // name and these handles in, Inspektor_InitInfoOk is expected to be set.
    EXPECT_EQ(Inspektor_CoreProcessID, 4321u);
    EXPECT_EQ(Inspektor_CoreWinHandle, 4321);
    EXPECT_TRUE(Inspektor_InitInfoOk);

    // Lists: a first lin clears the list; a fifth app line waits for the next app answer.
    const char* app = "<answ> <app lin=\"/opt/q\" lin=\"1.0\" lin=\"root\" lin=\"03:10\" lin=\"extra\" /> </answ>\r\n";
    ASSERT_TRUE(Inspektor_InspCliSckParse(app));
    EXPECT_TRUE(Inspektor_AppInfoOK);
    EXPECT_EQ(Inspektor_AppInfoArr[0], "/opt/q");
    EXPECT_EQ(Inspektor_AppInfoArr[3], "03:10");
    // Spoiling the first entry proves that the second answer starts again at index 0 and does not
    // go on behind the fourth line.
    Inspektor_AppInfoArr[0] = "changed";
    ASSERT_TRUE(Inspektor_InspCliSckParse(app));
    EXPECT_EQ(Inspektor_AppInfoArr[0], "/opt/q");
    ASSERT_TRUE(Inspektor_InspCliSckParse("<answ> <sst lin=\"1|Lis 1|Porucha|0|1|0|0|07:00\" lin=\"2|x\" /> </answ>\r\n"));
    // An sst without any lin must leave the list as it is: the view gets neither an init nor a
    // line from it, so the expected calls are those of the answer before.
    ASSERT_TRUE(Inspektor_InspCliSckParse("<answ> <sst /> </answ>\r\n"));
    const std::vector<std::pair<int, AnsiString>> lists = {
        {itSst, ""}, {itSst, "1|Lis 1|Porucha|0|1|0|0|07:00"}, {itSst, "2|x"}};
    EXPECT_EQ(view.listLines, lists);
}

TEST_F(LinkTest, TicksAreTracedAndOnlyAnInOrderTickCountsAsGood) {
    struct Case {
        const char* what;
        std::vector<const char*> ticks;
        // One mark for each accepted tick after the first: a dot if the second follows the last
        // one, a dash if not, then the number of writes if the tick brings one. So 59 followed by
        // 00 with 12 writes gives .12.
        const char* trace;
        bool ok;
        // Moves on after a skipped second too: 05 then 07 leaves 7, so a following 08 would be in
        // order again. A tick that is not a number leaves it alone.
        int lastSec;
        int writes;
    } cases[] = {
        {"the first tick after connecting only starts", {"<tick sec=\"05\" />"}, "", false, 5, 0},
        {"in order", {"<tick sec=\"05\" />", "<tick sec=\"06\" />"}, ".", true, 6, 0},
        {"a skipped second", {"<tick sec=\"05\" />", "<tick sec=\"07\" />"}, "-", false, 7, 0},
        {"over the minute", {"<tick sec=\"59\" />", "<tick sec=\"00\" wri=\"12\" />"}, ".12", true, 0, 12},
        {"not a number is ignored", {"<tick sec=\"05\" />", "<tick sec=\"x6\" />"}, "", false, 5, 0},
        {"writes of the first tick are not counted", {"<tick sec=\"05\" wri=\"3\" />", "<tick sec=\"06\" wri=\"4\" />"},
         ".4", true, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 means that no tick has come yet; the next one is then just the starting point, gets
        // no mark and its writes are left out. That is why writes of 3 and then 4 add up to 4, not
        // 7.
        Inspektor_TickLast = -1;
        Inspektor_TickOK = false;
        Inspektor_TickToTimer.clear();
        Inspektor_TickMinWriCnt = 0;
        for (const char* t : c.ticks) Inspektor_ParseReadLine(iltTick, AnsiString(t) + "\r\n");
        EXPECT_EQ(Inspektor_TickToTimer, c.trace);
        EXPECT_EQ(Inspektor_TickOK, c.ok);
        EXPECT_EQ(Inspektor_TickLast, c.lastSec);
        EXPECT_EQ(Inspektor_TickMinWriCnt, c.writes);
    }
    // The last case ended with a good tick, which allows 1800 ms until the next. Comparing to the
    // millisecond needs a clock that stands still during the test.
    EXPECT_EQ(Inspektor_TickTout, IncMilliSecond(Now(), 1800));
}

TEST_F(LinkTest, PushedStateCommandAndReportLines) {
    // Mode 3 is not accepted: the flag stays down and ViewScrMode keeps 1. Mode 2 right after it
    // shows that the same kind of line does work with a known value.
    Inspektor_ParseReadLine(iltState, "<state scrmode=\"3\" />\r\n");
    EXPECT_FALSE(Inspektor_AfterGetScrMode);
    EXPECT_EQ(ViewScrMode, 1);
    Inspektor_ParseReadLine(iltState, "<state scrmode=\"2\" />\r\n");
    EXPECT_TRUE(Inspektor_AfterGetScrMode);
    EXPECT_EQ(ViewScrMode, 2);
    Inspektor_ParseReadLine(iltState, "<state service=\"on\" />\r\n");
    EXPECT_EQ(Inspektor_ServiceName, "QuillonService");

    // The attribute's presence is the command here, as its value is empty; eml_test below does
    // carry a value, which is stored.
    Inspektor_ParseReadLine(iltCmd, "<cmd proc_hndl=\"\" />\r\n");
    EXPECT_TRUE(Inspektor_RecvCmdSendProcHndl);
    Inspektor_ParseReadLine(iltCmd, "<cmd eml_test=\"QuillonServer\" />\r\n");
    EXPECT_EQ(Inspektor_RecvCmdEmlToAdmin, "QuillonServer");

    // Report lines: the text dollar-decoded, colour and tab; a line with only a time.
    EXPECT_EQ(Inspektor_CoreViweReportParse(
                  "<report text=\"Lis$201$09p$F8ipojen\" color=\"32768\" tab=\"1\" />\r\n"),
              1);
    // A dollar sign takes exactly two hex digits, so $201 is a space followed by the digit 1. $F8
    // stays a single byte of the ANSI code page, the letter ř.
    EXPECT_EQ(View_text, "Lis 1\tp\xF8ipojen");
    EXPECT_EQ(View_color, 32768);
    EXPECT_TRUE(View_tab);
    // The result tells the kind of line: 1 for a text, 2 for a time alone, 0 for a line with
    // neither, such as a colour by itself.
    EXPECT_EQ(Inspektor_CoreViweReportParse("<report time=\"2024-03-15 07:00:00\" />\r\n"), 2);
    EXPECT_EQ(Inspektor_CoreViweReportParse("<report color=\"1\" />\r\n"), 0);
}

// The viewer's status bar says in words what a line brought, never the protocol line itself.
TEST(LinkStatusText, ReceivedLinesInWords) {
    // The status text differs from the parsed report: the tab becomes a space and the code page
    // bytes become Unicode. An answer is told by the words for its elements, without their values,
    // while a report with just a time and an unknown line give an empty text.
    struct Case {
        const char* line;
        const char* text;  // UTF-8; "" says nothing
    } cases[] = {
        {"<report text=\"Lis$201$09p$F8ipojen\" color=\"32768\" tab=\"1\" />\r\n", "Lis 1 připojen"},
        {"<tick sec=\"07\" wri=\"3\" />\r\n", "Kontrolní signál: 07 s, zápisů: 3"},
        {"<tick sec=\"59\" />\r\n", "Kontrolní signál: 59 s"},
        {"<answ> <tvk all=\"3\" con=\"0\" run=\"0\" /> <mem all=\"20900\" /> </answ>\r\n", "Odpověď: pracoviště, paměť"},
        {"<answ> <cmd scrmode=\"OK\" /> </answ>\r\n", "Odpověď: příkaz"},
        {"<state scrmode=\"2\" />\r\n", "Způsob zobrazení: detailní"},
        {"<state service=\"on\" />\r\n", "Hlavní kontrolní program: QuillonService"},
        {"<cmd eml_test=\"QuillonServer\" />\r\n", "Žádost o testovací e-mail správci"},
        {"<report time=\"2024-03-15 07:00:00\" />\r\n", ""},
        {"<neco />\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Inspektor_LineStatusText(c.line), QString::fromUtf8(c.text)) << c.line;
}

TEST_F(LinkTest, HandshakeNamesTheClientIdentifiesTheCollectorAndWarnsOfAnotherAccount) {
    InspAutoRestartSw = true;
    // Sent unchanged as rst="190". Counted in minutes from midnight, 190 is 3:10, the hour in the
    // restart line of the log.
    InspAutoRestartTime = 190;
    CoreProcessInfo.dwProcessId = 4321;
    InspIfCoreNotRunThenRestart = true;
    // The scripted collector gets 999 and "quillon", which match neither the process 4321 set
    // above nor the account root of the client. That is what brings the warning and the line that
    // QuillonService did not start it.
    server_.responder = [](ScriptedServer& s, const QByteArray& l) { suptest::collectorAnswers(s, l, 999, "quillon"); };
    // Makes the connection due at once, so the passes below open it.
    InspSockReConectTime = Now();
    // The fourth app line is the end of the handshake, so by then the three questions checked
    // below have been sent.
    ASSERT_TRUE(passUntil([] { return !Inspektor_AppInfoArr[3].empty(); }, 20));
    ASSERT_GE(server_.lines.size(), 3u);
    EXPECT_EQ(server_.lines[0], "<que> <cmd selfname=\"QuillonService\" pro=\"4321\" rst=\"190\" /> </que>\r\n");
    EXPECT_EQ(server_.lines[1], QueNameHndl);
    EXPECT_EQ(server_.lines[2], QueApp);
    pass();
    QString missing;
    EXPECT_TRUE(inOrder(log(), {"Client Connecting", "Client Connect", QString::fromUtf8("Spojení potvrzeno"),
                                QString::fromUtf8("QuillonServer přihlášen"), "!!! Pozor !!!",
                                QString::fromUtf8("QuillonServer spuštěn pod účtem : \"quillon\""),
                                QString::fromUtf8("QuillonService spuštěn pod účtem : \"root\""),
                                QString::fromUtf8("Program QuillonServer nebyl spuštěn programem QuillonService"),
                                "Path : /opt/QuillonServer", "Restart : 2024-03-16 03:10:00"},
                        &missing))
        << missing.toStdString() << "\n"
        << log().toStdString();
}

TEST_F(LinkTest, ARefusedConnectionIsLoggedAsTheSocketErrorWithItsCode) {
    InspCliPort = suptest::freePort();
    sock_->SockActive_True();
    // The refusal comes from a real socket at a moment of its own, so the test waits for the flag
    // first; the pass after it then turns the flag into log lines.
    ASSERT_TRUE(testsupport::spinUntil([] { return ConnAfterSockErr; }));
    pass();
    // The code is matched as any number, since it depends on the system. The \r is in the pattern
    // because log lines end in CR LF and $ matches before the LF.
    const QRegularExpression line(R"(^\d\d:\d\d:\d\d Socket error :\d+\r$)", QRegularExpression::MultilineOption);
    EXPECT_TRUE(log().contains("Client Error")) << log().toStdString();
    EXPECT_TRUE(line.match(log()).hasMatch()) << log().toStdString();
}

TEST_F(LinkTest, MinuteLinesCarryTheTraceOnlyWhileConnected) {
    // 07:15:02; no connection: the minute at 07:16 writes nothing.
    passUntil([] { return LMin == 16; });
    EXPECT_EQ(log(), "");
    handshake(555);
    // From here the server answers nothing, and the ticks of the loop below come one second apart,
    // the middle one with 4 writes.
    server_.responder = nullptr;
    for (int i = 0; i < 3; ++i) {
        tick(i == 1 ? 4 : 0);
        pass(1000);
    }
    ASSERT_TRUE(passUntil([] { return LMin == 17; }));
    // Each tick's mark reaches the open line at once; the minute line closes with writes/ticks.
    EXPECT_TRUE(log().contains(QRegularExpression(R"(\.\.\.4\.(\(4/5\)|!))"))) << log().toStdString();
    // 4 writes in 5 ticks, three of them from the loop above. The closed line must be followed
    // directly by the one that opens 07:17.
    EXPECT_TRUE(log().contains("(4/5)\r\n07:17:00 ")) << log().toStdString();
    EXPECT_EQ(Inspektor_LastMinWriSum, 4);
}

}  // namespace
