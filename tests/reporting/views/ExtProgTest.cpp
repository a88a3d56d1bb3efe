// The user menu: the menu built from Tarvex.ini, the commands and addresses an item sends with
// the chosen period, the results memo, and real programs run from a click with their output
// (windows-1250) shown line by line.
#include "common/uAnsiCompat.h"
#include "common/uNameCheck.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uExtProg.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/support/EventLoop.h"

#include <QFile>
#include <QStandardPaths>

#include <mutex>

using montest::MonitorTest;

namespace {

// The first tests check the pure parts: ExtProgCommandFor turns a path and a period into a program
// call or an address, and TExtProgMemo turns received text into marked lines. The later tests run
// the whole way from Tarvex.ini through start() and miUXClick to a real process or the opener,
// with recorders in place of the menu, the results window and the browser. A run goes on after the
// click returns, so those tests wait with ended() before they read the results. The recorders are
// installed as global pointers and must be taken out before the fixture's members are destroyed.
TDateTime day(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(ExtProgCommandTest, ProgramsGetThePeriodAsTwoArgumentsAndNoShellReadsTheLine) {
    // An empty program stands for a name that was not found, and the arguments are expected even
    // then.
    struct Case {
        const char* path;
        int minFrom, minTo;
        QString program;
        QStringList args;
    };
    // The location of sh differs between machines, so the expected path is looked up and not
    // written out.
    const QString sh = QStandardPaths::findExecutable("sh");
    // Minutes count from midnight of the given day: 839 is 13 * 60 + 59, so 13:59. -120 goes back
    // to 22:00 of the day before, and 1500 is 1440 + 60, so 01:00 of the day after. Empty quotes
    // inside a word vanish, x""y becoming xy, while a doubled quote within quotes stands for one
    // quote character.
    const Case cases[] = {
        {"/opt/rep/run -v", 360, 839, "/opt/rep/run", {"-v", "from=2021-03-04T06:00", "to=2021-03-04T13:59"}},
        // Reaching into the day before and the day after.
        {"/opt/rep/run", -120, 1500, "/opt/rep/run", {"from=2021-03-03T22:00", "to=2021-03-05T01:00"}},
        // Quotes hold blanks together; what a shell would expand stays as it is.
        {"\"/opt/my tools/r\" \"a b\" x\"\"y $(rm -rf ~);ls", 0, 1439, "/opt/my tools/r",
         {"a b", "xy", "$(rm", "-rf", "~);ls", "from=2021-03-04T00:00", "to=2021-03-04T23:59"}},
        // A name found nowhere starts nothing.
        {"\"say \"\"hi\"\"\"", 0, 59, QString(), {"from=2021-03-04T00:00", "to=2021-03-04T00:59"}},
        // A bare name is looked for on the PATH.
        {"sh -c x", 0, 0, sh, {"-c", "x", "from=2021-03-04T00:00", "to=2021-03-04T00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TExtProgCommand cmd = ExtProgCommandFor(c.path, {day(2021, 3, 4), day(2021, 3, 4), c.minFrom, c.minTo});
        EXPECT_EQ(cmd.Type, 0);
        EXPECT_EQ(cmd.Program, c.program);
        EXPECT_EQ(cmd.Args, c.args);
    }
    // With two days the start counts from the first and the end from the last: 59 gives 00:59 on
    // the 5th. Text is the path as entered followed by the arguments, the form the results memo
    // shows.
    const TExtProgCommand cmd = ExtProgCommandFor("/opt/rep/run -v", {day(2021, 3, 4), day(2021, 3, 5), -120, 59});
    EXPECT_EQ(cmd.Text, "/opt/rep/run -v from=2021-03-03T22:00 to=2021-03-05T00:59");
}

TEST(ExtProgCommandTest, AddressesGetThePeriodAsQueryParameters) {
    struct Case {
        const char* path;
        const char* url;  // {} for the period's query
    };
    const char* q = "MeasureFrom=2021-03-04T06:00&MeasureTo=2021-03-04T13:59";
    // The period is joined with ? when the address has no query and with & when it has one, and
    // with nothing when it already ends in either. It goes before #chart, as text after the #
    // would belong to the fragment and not to the query. The scheme is recognised in any letter
    // case but keeps its spelling.
    const Case cases[] = {
        {"http://srv/page", "http://srv/page?{}"},
        {"HTTPS://srv/page", "HTTPS://srv/page?{}"},
        {"Https://srv/page?line=2", "Https://srv/page?line=2&{}"},
        {"http://srv/page?", "http://srv/page?{}"},
        {"http://srv/page?a=1&", "http://srv/page?a=1&{}"},
        {"http://srv/page?a=1#chart", "http://srv/page?a=1&{}#chart"},
        {"FILE:///home/u/shift.html", "FILE:///home/u/shift.html?{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TExtProgCommand cmd = ExtProgCommandFor(c.path, {day(2021, 3, 4), day(2021, 3, 4), 360, 839});
        EXPECT_EQ(cmd.Type, 1);
        EXPECT_EQ(cmd.Url, QString(c.url).replace("{}", q));
        EXPECT_TRUE(cmd.Program.isEmpty());
    }
    // These count as programs: ftp is not among the schemes, file needs three slashes here, httpd
    // merely begins like one, and in the last the scheme is not at the start.
    for (const char* notAddress : {"ftp://srv/x", "file://relative", "httpd -x", "/usr/bin/http://x"})
        EXPECT_EQ(ExtProgPathType(notAddress), 0) << notAddress;
}

TEST(ExtProgMemoTest, ReceivedTextIsShownLineByLine) {
    // The pieces are handed over one by one, as output would arrive, so a line may be cut anywhere
    // between two of them.
    struct Case {
        const char* name;
        std::vector<const char*> pieces;
        QStringList lines;  // after the end
    };
    const Case cases[] = {
        {"CR LF", {"a\r\nb\r\n"}, {"<| a", "<| b", "<| ."}},
        {"LF alone", {"a\nb\n"}, {"<| a", "<| b", "<| ."}},
        {"empty lines left out", {"a\r\n\r\n\nb"}, {"<| a", "<| b", "<| ."}},
        {"a line in two pieces", {"ab", "c\r\nd"}, {"<| abc", "<| d", "<| ."}},
        {"nothing printed", {}, {"<| ."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExtProgMemo m;
        for (const char* p : c.pieces) {
            // RecvAdd takes its text by reference and empties it, so it needs a named variable and
            // not a literal.
            QString s = p;
            m.RecvAdd(s);
            EXPECT_TRUE(s.isEmpty());
        }
        // The end takes two calls: the empty text with true closes a line that had no line end,
        // such as the last "b", and the dot then adds the end mark as a line of its own. The other
        // order would join the dot to the unfinished line.
        QString none, end = ".";
        m.RecvAdd(none, true);
        m.RecvAdd(end, true);
        EXPECT_EQ(m.Lines(), c.lines);
    }
}

TEST(ExtProgMemoTest, TheMemoKeepsItsLastLines) {
    TExtProgMemo m;
    m.SentAdd("cmd");
    QString text;
    // The sent line and 29 received ones make exactly 30, the largest count that is kept whole.
    for (int i = 1; i <= 29; ++i) text += QString::number(i) + "\r\n";
    m.RecvAdd(text);
    EXPECT_EQ(m.Lines().size(), 30) << "30 lines are kept, one more is not";
    EXPECT_EQ(m.Lines().first(), ">| cmd");
    QString more = "30\r\n";
    m.RecvAdd(more);
    // The 31st line cuts the memo back to its last 20, and not to 30: the command and the numbers
    // 1 to 10 go, which leaves 11 to 30.
    ASSERT_EQ(m.Lines().size(), 20);
    EXPECT_EQ(m.Lines().first(), "<| 11");
    EXPECT_EQ(m.Lines().last(), "<| 30");
    // A sent line added to these 20 pushes out the oldest, so the count stays at 20 although 30
    // has not been reached.
    m.SentAdd("next");
    EXPECT_EQ(m.Lines().size(), 20);
    EXPECT_EQ(m.Lines().last(), ">| next");
}

// ---- The menu and the runs ----

class RecordingMenu : public IUserMenu {
public:
    void UserMenuShow(bool v, const QString& c) override {
        visible = v;
        caption = c;
    }
    // Items are counted from 1 and stored from 0, so k must be 1 to 9. A hidden item is stored as
    // an empty text, which makes it equal to one that was never set.
    void UserItemShow(int k, bool v, const QString& c) override { items[size_t(k - 1)] = v ? c : QString(); }
    // The calls are kept as a history and not as a last value, so a test can see that the items
    // were switched off once and on once, in that order.
    void UserItemsEnable(bool e) override { enables.push_back(e); }
    bool visible = false;
    QString caption;
    std::array<QString, 9> items;
    std::vector<bool> enables;
};

class RecordingRes : public IExtProgRes {
public:
    bool ResVisible() override { return shown; }
    void ResShow() override { shown = true; }
    void ResCaption(const QString& c) override { caption = c; }
    // The whole list is replaced on a call, so lines holds the latest state of the memo and not a
    // sum of the updates.
    void MemoShow(const QStringList& l) override { lines = l; }
    bool shown = false;
    QString caption;
    QStringList lines;
};

class RecordingOpener : public IUrlOpener {
public:
    // The lock lets the address be added from a thread other than the one the test reads from, and
    // the tests take the same lock before they look at urls.
    bool OpenUrl(const QString& url) override {
        std::lock_guard g(m);
        urls << url;
        return true;
    }
    std::mutex m;
    QStringList urls;
};

class ExtProgTest : public MonitorTest {
protected:
    // The recorders are installed before a test calls start(), so the menu built there already
    // reaches menu_. The shared memo is cleared because it would still hold the lines of an
    // earlier test.
    void SetUp() override {
        MonitorTest::SetUp();
        InstallUserMenu(&menu_);
        InstallExtProgRes(&res_);
        InstallUrlOpener(&opener_);
        ExtProgMemo().Clear();
        scripts_ = tmp_.path() + "scripts/";
        QDir().mkpath(scripts_);
    }
    // The order matters: the shutdown comes first, then events still queued are delivered while
    // the recorders exist, and then the pointers are cleared. The menu globals are emptied so the
    // next test does not begin with these items.
    void TearDown() override {
        ExtProgShutdown();
        QCoreApplication::processEvents();
        InstallUrlOpener(nullptr);
        InstallExtProgRes(nullptr);
        InstallUserMenu(nullptr);
        ExecItemNames.clear();
        ExecItemLen = 0;
        ExecMainItem.clear();
        MonitorTest::TearDown();
    }
    // Items named "I0".. with their paths, in Tarvex.ini before the start.
    void items(const std::vector<std::pair<std::string, std::string>>& list, int len = 9,
               const std::string& caption = "Nástroje") {
        std::string ini = "[Glob]\nExecMainItem=" + caption + "\nExecItemLen=" + std::to_string(len);
        ini += "\n[ExecItemList]\n";
        // The list is finished before the item sections begin, since each section header ends the
        // one before it. An item Web gives I0=Web here and its path later under [ExecItem - Web].
        for (size_t i = 0; i < list.size(); ++i) ini += "I" + std::to_string(i) + "=" + list[i].first + "\n";
        for (const auto& [name, path] : list) ini += "[ExecItem - " + name + "]\nExecPath=" + path + "\n";
        tarvexIni(ini);
        ASSERT_TRUE(start());
        // The period of a run: 2021-03-04 from 06:00 to 13:59.
        FtrDayMode = 1;
        // The period is set after start(), so what start-up puts into the filter cannot replace
        // it. One chosen day with minutes 360 and 839 makes the arguments the tests expect.
        lstDayList1.Items = {"Log210304.tvkd"};
        lstDayList1.ItemIndex = 0;
        FtrMinFrom = 360;
        FtrMinTo = 839;
    }
    // The file is closed before its path is returned because Linux refuses to run a file that is
    // still open for writing, and without the owner's execute permission it would not start at
    // all.
    QString script(const char* name, const std::string& body) {
        const QString path = scripts_ + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body).c_str());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Both conditions are needed: the running flag and the memo are separate, and a test that
    // looked at one alone could read the lines before the end mark has arrived.
    bool ended() {
        return testsupport::spinUntil(
            [&] { return !ExtProgRunning && !res_.lines.isEmpty() && res_.lines.last() == "<| ."; });
    }

    RecordingMenu menu_;
    RecordingRes res_;
    RecordingOpener opener_;
    QString scripts_;
};

TEST_F(ExtProgTest, TheMenuShowsTheCountedItemsUpToNine) {
    struct Case {
        int names, len;
        bool visible;
        int shown;
    };
    // The number shown is the smallest of the names, ExecItemLen and 9: 5 names with a count of 3
    // show 3, and 12 with 12 show 9. When it is 0 the whole menu is hidden.
    const Case cases[] = {{5, 3, true, 3}, {9, 12, true, 9}, {12, 12, true, 9}, {4, 0, false, 0}, {0, 5, false, 0}};
    items({});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names << " names, ExecItemLen " << c.len);
        ExecItemNames.clear();
        for (int i = 1; i <= c.names; ++i) ExecItemNames << "P" + QString::number(i);
        ExecItemLen = c.len;
        // A fresh recorder is used in each case, so an item shown in the case before cannot pass
        // for one shown now.
        menu_ = RecordingMenu{};
        SetUserMenu();
        EXPECT_EQ(menu_.visible, c.visible);
        for (int k = 1; k <= 9; ++k)
            EXPECT_EQ(menu_.items[size_t(k - 1)], k <= c.shown ? "P" + QString::number(k) : QString()) << k;
    }
    // ExecItemLen is still 5 from the last case, so the one name is enough for the menu to appear,
    // and an empty caption falls back to "User menu".
    ExecItemNames = {"P1"};
    ExecMainItem.clear();
    SetUserMenu();
    EXPECT_EQ(menu_.caption, "User menu");
}

TEST_F(ExtProgTest, AProgramRunsWithThePeriodAndItsOutputIsShown) {
    // Windows-1250 bytes: "Příkon" and "Lis č. 1"; whatever the program reads from its standard
    // input ends at once.
    const QString prog = script("rep.sh", "printf 'P\\370\\355kon\\r\\n'\n"
                                          "printf 'Lis \\350. 1\\n'\n"
                                          "echo \"$1|$2|$3\"\n"
                                          "cat\n"
                                          "echo end\n");
    // The item's own argument -x is part of its path and comes before the two period arguments, so
    // it is $1 in the script.
    items({{"Výkon", (prog + " -x").toStdString()}});
    EXPECT_TRUE(menu_.visible);
    EXPECT_EQ(menu_.caption, QString::fromUtf8("Nástroje"));
    EXPECT_EQ(menu_.items[0], QString::fromUtf8("Výkon"));

    miUXClick("miU1", QString::fromUtf8("Výkon"));
    // This is read straight after the click: the items are switched off at once, and the switch
    // back on is seen only after the run has ended.
    EXPECT_EQ(menu_.enables, std::vector<bool>{false});
    EXPECT_TRUE(res_.shown);
    EXPECT_EQ(res_.caption, QString::fromUtf8("Tarvex - Výkon"));
    ASSERT_TRUE(ended());
    // Lines ended by CR LF and by LF alone come out alike. cat adds nothing because its input is
    // at its end, and the "end" line shows that it did not block the script.
    EXPECT_EQ(res_.lines, (QStringList{">| " + prog + " -x from=2021-03-04T06:00 to=2021-03-04T13:59",
                                       QString::fromUtf8("<| Příkon"), QString::fromUtf8("<| Lis č. 1"),
                                       "<| -x|from=2021-03-04T06:00|to=2021-03-04T13:59", "<| end", "<| ."}));
    EXPECT_EQ(menu_.enables, (std::vector<bool>{false, true}));
}

TEST_F(ExtProgTest, OutputOfWholePipePiecesDoesNotStallTheRun) {
    // 2400 bytes exactly, then 4800.
    const QString prog = script("big.sh", "head -c 2399 /dev/zero | tr '\\0' a; echo\n"
                                          "head -c 4799 /dev/zero | tr '\\0' b; echo\n");
    items({{"Big", prog.toStdString()}});
    miUXClick("miU1", "Big");
    ASSERT_TRUE(ended());
    // The four lines are the command, the two long lines and the end mark. 2399 letters and the
    // newline make 2400 bytes, and each long line must arrive as one memo line, however it was cut
    // on the way.
    ASSERT_EQ(res_.lines.size(), 4);
    EXPECT_EQ(res_.lines[1], "<| " + QString(2399, 'a'));
    EXPECT_EQ(res_.lines[2], "<| " + QString(4799, 'b'));
}

TEST_F(ExtProgTest, ASecondClickWhileAnItemRunsIsRefused) {
    // The script loops until this file exists, so the test and not a fixed delay decides how long
    // the first item stays running.
    const QString go = scripts_ + "go";
    const QString prog = script("wait.sh", "echo started\nwhile [ ! -e \"" + go.toStdString() +
                                               "\" ]; do sleep 0.02; done\necho done\n");
    items({{"Wait", prog.toStdString()}, {"Other", "http://127.0.0.1/x"}});
    miUXClick("miU1", "Wait");
    // The second click has to wait for this line, which proves that the first program is really
    // running.
    ASSERT_TRUE(testsupport::spinUntil([&] { return res_.lines.contains("<| started"); }));
    miUXClick("miU2", "Other");
    ASSERT_EQ(prompt_.asked().size(), 1u);
    EXPECT_EQ(prompt_.asked()[0].text, QString::fromUtf8("Předchozí volání ještě nebylo dokončeno"));
    // Opening the file for writing creates it empty, which is all the script waits for. The
    // temporary object closes it again at once.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(res_.lines.contains("<| done"));
    // The second item was an address, so an empty list shows that the refused click was dropped
    // and not carried out after the first run.
    std::lock_guard g(opener_.m);
    EXPECT_TRUE(opener_.urls.isEmpty());
}

TEST_F(ExtProgTest, AProgramThatCannotStartShowsOnlyTheCommandAndTheEnd) {
    items({{"Gone", (scripts_ + "missing -a").toStdString()}, {"Empty", ""}});
    miUXClick("miU2", "Empty");
    EXPECT_FALSE(ExtProgRunning) << "an item without a path does nothing";
    EXPECT_TRUE(menu_.enables.empty());
    // A program that cannot be started still ends its run in the normal way, so the running flag
    // is cleared and the end mark appears, with no output between it and the command.
    miUXClick("miU1", "Gone");
    ASSERT_TRUE(ended());
    ASSERT_EQ(res_.lines.size(), 2);
    EXPECT_TRUE(res_.lines[0].startsWith(">| " + scripts_ + "missing -a from="));
    // The number must be 1 to 9 after exactly miU, so 0, 10 and other prefixes are ignored even
    // though the caption given is that of a real item.
    for (const char* wrong : {"miU0", "miU10", "miX1", "mi1"}) miUXClick(wrong, "Gone");
    EXPECT_EQ(res_.lines.size(), 2) << "names of other items do nothing";
}

TEST_F(ExtProgTest, AnAddressOpensInTheBrowserWithThePeriod) {
    // The address already has a query, so the period follows with &, and the capital letters of
    // the scheme stay as written.
    items({{"Web", "HTTPS://127.0.0.1/stav?linka=2"}});
    miUXClick("miU1", "Web");
    ASSERT_TRUE(ended());
    std::lock_guard g(opener_.m);
    EXPECT_EQ(opener_.urls,
              QStringList{"HTTPS://127.0.0.1/stav?linka=2&MeasureFrom=2021-03-04T06:00&MeasureTo=2021-03-04T13:59"});
    // An address prints nothing, so the memo holds just the command and the end mark.
    EXPECT_EQ(res_.lines.size(), 2);
}

TEST_F(ExtProgTest, SavedItemsComeBackAndUnsafeNamesAreRefused) {
    items({});
    // The arguments are the menu caption, the item names, the count as typed, the item being
    // edited and its path. Only that item's path is handed over.
    ASSERT_TRUE(ExtProgSaveSettings("Moje", {"A", "Bé"}, "2", "Bé", "/opt/b \"x y\""));
    // The menu is rebuilt by the save itself, without a new start.
    EXPECT_EQ(menu_.items[1], QString::fromUtf8("Bé"));
    QString path;
    ASSERT_TRUE(ExtProgReadPath(QString::fromUtf8("Bé"), path));
    EXPECT_EQ(path, "/opt/b \"x y\"");
    // The rest of the save still goes through when the count is not a number, so the result is
    // true and the count stays at 2.
    ASSERT_TRUE(ExtProgSaveSettings("Moje", {"A", "Bé"}, "many", "A", "http://x/"));
    EXPECT_EQ(ExecItemLen, 2) << "a count that is no number keeps the old one";
    TTarvexIniStart s;
    ASSERT_TRUE(TarvexIniLoad(s));
    EXPECT_EQ(ExecItemNames, (QStringList{"A", QString::fromUtf8("Bé")}));
    EXPECT_EQ(Wi(ExecMainItem), "Moje");

    // A name becomes part of a section header such as [ExecItem - A], so brackets, line ends and
    // ini signs would damage the file. Leading blanks, slashes, two dots and an empty name are
    // refused too. CheckSettingsName returns a message for these, and an empty text when the name
    // will do.
    for (const char* bad : {"", " A", "a/b", "..", "x]y", "a=b", "c;d", "e\rf"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CheckSettingsName(bad).isEmpty());
        EXPECT_FALSE(ExtProgSaveSettings("Moje", {"A", bad}, "2", bad, "/bin/true"));
    }
    // The euro sign has a place in windows-1250 and passes, so letters beyond ASCII are not
    // refused as such, just those the file's code page cannot hold.
    EXPECT_TRUE(CheckSettingsName(QString::fromUtf8("€ ok")).isEmpty());
    EXPECT_FALSE(CheckSettingsName(QString::fromUtf8("日本")).isEmpty()) << "not in the 8-bit file";
}

}  // namespace
