// The merge of the collector's data.xml answers into the local mirror: what lands, what is
// refused, and what a disagreeing local copy becomes.
#include "common/uLanguage.h"
#include "tests/reporting/data/FetchTestSupport.h"

#include <gmock/gmock.h>

using namespace fetchtest;
using testing::HasSubstr;

namespace {

// Complete lines ending in CR LF, so that kFirst + kMore is again a valid day file. Most tests use
// kFirst (69 bytes) as the local copy and the two joined (129 bytes) as the collector's file,
// which leaves 60 new bytes to fetch.
const std::string kFirst = "[head];\r\n\"07:00:01\";\"3\";\"31\";\"Lis 1\";\r\n\"07:00:02\";\"3\";\"31\";\"Lis 2\";\r\n";
const std::string kMore = "\"07:05:00\";\"3\";\"60\";\"Lis 1\";\r\n\"07:06:00\";\"2\";\"0F\";\"Lis 1\";\r\n";

class MergeTest : public MirrorTest {};

TEST_F(MergeTest, AnIncrementalAnswerAppendsOnlyWhatFollowsTheControlText) {
    testsupport::writeBytes(LogDataDir + Today().c_str(), kFirst);
    const std::string answer = incrementalAnswer(Today(), kFirst + kMore, int64_t(kFirst.size()), scratch());
    // merge takes the answer, the name that was asked for and the local size sent with the
    // request. It returns the alert text, and an empty text means the answer was accepted.
    EXPECT_EQ(merge(answer, Today().c_str(), int64_t(kFirst.size())), "");
    EXPECT_EQ(local(Today().c_str()), kFirst + kMore);
    EXPECT_EQ(OnlineTextBlock, kMore) << "today's new lines reach the on-line state";
    EXPECT_GT(GetOnlineDataUntil(), Now());
    // Nothing new: an empty answer changes nothing.
    const std::string same = fileAnswer("name=\"" + Today() + "\" CoreFiSize=\"" +
                                            std::to_string((kFirst + kMore).size()) + "\" LocalFiSize=\"" +
                                            std::to_string((kFirst + kMore).size()) + "\" CheStrSize=\"0\"",
                                        "");
    EXPECT_EQ(merge(same, Today().c_str(), int64_t((kFirst + kMore).size())), "");
    EXPECT_EQ(local(Today().c_str()), kFirst + kMore);
}

TEST_F(MergeTest, ADifferentControlTextRenamesTheLocalCopyWithBothTexts) {
    // Differs from kFirst in the last digit of each name and has the same length, so the sizes
    // agree and the control text alone can reveal the difference.
    const std::string other = "[head];\r\n\"07:00:01\";\"3\";\"31\";\"Lis 9\";\r\n\"07:00:02\";\"3\";\"31\";\"Lis 9\";\r\n";
    ASSERT_EQ(other.size(), kFirst.size());
    // The first free number is used for the renamed copy: Err1 is taken and must keep its content,
    // so the new one becomes Err2.
    testsupport::writeBytes(LogDataDir + "Err1" + Today().c_str(), "older evidence");
    testsupport::writeBytes(LogDataDir + Today().c_str(), other);
    const std::string answer = incrementalAnswer(Today(), kFirst + kMore, int64_t(kFirst.size()), scratch());
    EXPECT_THAT(merge(answer, Today().c_str(), int64_t(kFirst.size())),
                HasSubstr(plat::WideToAnsi("Nesedí kontrolní data, přejmenován soubor ")));
    EXPECT_FALSE(QFile::exists(LogDataDir + Today().c_str())) << "fetched anew next time";
    const std::string renamed = local(("Err2" + Today()).c_str());
    // The renamed file holds the whole local copy, followed by the two control texts set apart by
    // lines of 30 dashes: the local one with "Lis 9" and the collector's with "Lis 2".
    const std::string dash(30, '-');
    EXPECT_EQ(renamed.substr(0, other.size()), other);
    EXPECT_THAT(renamed, HasSubstr(dash + "\r\n\"07:00:01\";\"3\";\"31\";\"Lis 9\";"));
    EXPECT_THAT(renamed, HasSubstr("\"Lis 2\";\r\n" + dash + "\r\n"));
    EXPECT_EQ(local(("Err1" + Today()).c_str()), "older evidence");
    // A renamed copy also ends the on-line state, because the day has to be fetched from its
    // beginning.
    EXPECT_EQ(GetOnlineDataUntil(), 0.0);
}

TEST_F(MergeTest, ALocalCopyLargerThanTheCollectorsIsRenamedAndFetchedAnew) {
    // The collector's history was rewritten: its file is now shorter than ours.
    testsupport::writeBytes(LogDataDir + Today().c_str(), kFirst + kMore);
    // The answer has no CheStrSize and no data; the two sizes alone are enough to decide, before
    // any control text is looked for.
    const std::string answer = fileAnswer("name=\"" + Today() + "\" CoreFiSize=\"" + std::to_string(kFirst.size()) +
                                              "\" LocalFiSize=\"" + std::to_string((kFirst + kMore).size()) + "\"",
                                          "");
    EXPECT_THAT(merge(answer, Today().c_str(), int64_t((kFirst + kMore).size())), HasSubstr(plat::WideToAnsi("je větší než soubor serveru")));
    EXPECT_FALSE(QFile::exists(LogDataDir + Today().c_str()));
    // The longer local copy is kept byte for byte under the new name.
    EXPECT_EQ(local(("Err1" + Today()).c_str()), kFirst + kMore);
}

// Answers that must leave the mirror as it was.
struct Refused {
    const char* what;
    std::string answer;
    // A part of the expected alert. It is written in the encoding of the source and goes through
    // WideToAnsi before it is compared with the returned text.
    const char* alert;
};

TEST_F(MergeTest, AnswersThatDoNotFitTheRequestAreRefusedAndNothingIsWritten) {
    // The test day is Log240315.tvkd, which is why the expected alerts below can spell the name
    // out.
    const std::string n = Today();
    // These sizes promise 129 - 69 = 60 new bytes. With CheStrSize 0 the data must have that
    // length, so "x\r\n" with its 3 bytes is refused.
    const std::string sizes = " CoreFiSize=\"" + std::to_string((kFirst + kMore).size()) + "\" LocalFiSize=\"" +
                              std::to_string(kFirst.size()) + "\"";
    // A valid answer. Several cases below change a single thing in a copy of it, so the refusal
    // can come from nothing else. In the case with the changed code, Z and M stay behind as data
    // where one CR belonged, and the length no longer fits.
    const std::string good = incrementalAnswer(n, kFirst + kMore, int64_t(kFirst.size()), scratch());
    const Refused cases[] = {
        {"no data element", "<root><dir/></root>", "nemá <data>"},
        {"no root child", "<root/>", "nemá <root>"},
        {"unknown data node", "<root><data><xyz name=\"" + n + "\"/></data></root>", "nodu s daty <xyz>"},
        {"other size echoed",
         fileAnswer("name=\"" + n + "\" CoreFiSize=\"999\" LocalFiSize=\"5\" CheStrSize=\"0\"", "x\r\n"),
         "LocalFiSize(hodnota v XML)"},
        {"no control size", fileAnswer("name=\"" + n + "\"" + sizes, kMore), "chybí CheStrSize"},
        {"data shorter than the sizes say", fileAnswer("name=\"" + n + "\"" + sizes + " CheStrSize=\"0\"", "x\r\n"),
         "nesedí velikost CData"},
        {"control size beyond the data", fileAnswer("name=\"" + n + "\"" + sizes + " CheStrSize=\"99999\"", kMore),
         "nesedí velikost CData"},
        {"a code with a letter it cannot have", [&] { std::string a = good; a.replace(a.find("\x7f@M"), 3, "\x7fZM"); return a; }(),
         "nesedí velikost CData"},
        // Long data are counted only as they are stored: what they wrote is taken back.
        {"long data longer than the sizes say",
         fileAnswer("name=\"" + n + "\"" + sizes + " CheStrSize=\"0\"", std::string(200000, 'y') + "\r\n"),
         "nesedí velikost CData"},
        // The length is told of, and the copy is not renamed for its control text.
        {"long data of another length and another control text",
         fileAnswer("name=\"" + n + "\"" + sizes + " CheStrSize=\"10\"", std::string(200000, 'y') + "\r\n"),
         "nesedí velikost CData"},
        {"another day", [&] { std::string a = good; a.replace(a.find(n), n.size(), "Log240314.tvkd"); return a; }(),
         "Neodpovídá jméno souboru Name(parametr v HTTP-GET) \"Log240315.tvkd\" a name(hodnota v XML) \"Log240314.tvkd\""},
        {"a path", [&] { std::string a = good; a.replace(a.find(n), n.size(), "../../Log240315.tvkd"); return a; }(),
         "a name(hodnota v XML) \"../../Log240315.tvkd\""},
        {"a settings file as a day", [&] { std::string a = good; a.replace(a.find(n), n.size(), "Kordel.ini"); return a; }(),
         "a name(hodnota v XML) \"Kordel.ini\""},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        // The local copy is written again for each case, so that one case cannot affect the next.
        testsupport::writeBytes(LogDataDir + n.c_str(), kFirst);
        // Set to a time ahead, so that the 0.0 checked below proves the refusal has reset it.
        SetOnlineDataUntil(Now() + 1);
        EXPECT_THAT(merge(c.answer, n.c_str(), int64_t(kFirst.size())), HasSubstr(plat::WideToAnsi(c.alert)));
        EXPECT_EQ(local(n.c_str()), kFirst);
        // The exact list of files: besides an unchanged day there may be no renamed copy and no
        // leftover of a partly written answer.
        EXPECT_EQ(files(LogDataDir), QStringList{n.c_str()});
        EXPECT_FALSE(QDir(tmp_.path() + "local").exists("Log240315.tvkd"));
        EXPECT_EQ(GetOnlineDataUntil(), 0.0);
    }
}

// The data are read as the collector's XML says them: every form a line end may take there is
// stored as CR LF, the collector's codes are undone, bytes it never sends are dropped, and marks
// of a section left inside the data are taken off.
TEST_F(MergeTest, TheDataAreStoredAsTheAnswerSaysThem) {
    struct Case {
        const char* what;
        // Raw bytes, with the codes not yet undone.
        std::string cdata;  // as it stands between the section's marks
        // The bytes expected in the file; their number is also what CoreFiSize has to state.
        std::string stored;
    };
    // 0x7F with @M stands for CR and with @J for LF. Some literals are cut in two because a
    // following letter such as b or C would otherwise be read as a further hex digit of the
    // escape. When the letters after 0x7F form no code, the mark alone is dropped and the letters
    // stay.
    const Case cases[] = {
        {"escaped CR LF", "a\x7f@M\x7f@Jb", "a\r\nb"},
        {"escaped LF alone", "\x7f@Ja\x7f@Jb", "\r\na\r\nb"},
        {"raw CR LF", "a\r\nb", "a\r\nb"},
        {"raw CR alone", "a\rb\r", "a\r\nb\r\n"},
        {"raw LF", "a\nb", "a\r\nb"},
        {"escaped CR, raw LF", "a\x7f@M\nb", "a\r\nb"},
        {"tab", "a\tb", "a\tb"},
        {"bytes from 128 up", "a\x80\xE8" "b", "ab"},
        {"a code without its letters", "a\x7fZb\x7f@", "aZb@"},
        {"section marks inside", "\x7f" "CL!\x7f" "EKCDATA\x7f" "EKab\x7f" "EM\x7f" "EM\x7f" "CN", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // LocalFiSize -1 says there is no local copy, so the file of the previous case has to go
        // first.
        QFile::remove(LogDataDir + "Log240301.tvkd");
        // Built by hand so that the section holds exactly the bytes of the case.
        const std::string answer =
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<data>\n\t\t<day name=\"Log240301.tvkd\" "
            "CoreFiSize=\"" + std::to_string(c.stored.size()) + "\" LocalFiSize=\"-1\" CheStrSize=\"0\"><![CDATA[" +
            c.cdata + "]]></day>\n\t</data>\n</root>\n";
        EXPECT_EQ(merge(answer, "Log240301.tvkd", -1), "");
        EXPECT_EQ(local("Log240301.tvkd"), c.stored);
    }

    // A day far larger than the pieces the data are decoded in, its line ends in every form.
    std::string day, cdata;
    // The five forms take turns from line to line, while the expected day has CR LF after each.
    const char* ends[] = {"\x7f@M\x7f@J", "\r\n", "\n", "\r", "\x7f@J"};
    for (int i = 0; day.size() < 300000; ++i) {
        const std::string line = "\"07:00:" + std::to_string(i % 60) + "\";\"3\";\"31\";\"Lis " + std::to_string(i) + "\";";
        day += line + "\r\n";
        cdata += EnCodeCData(line) + ends[i % 5];
    }
    QFile::remove(LogDataDir + "Log240302.tvkd");
    const std::string answer = fileAnswer("name=\"Log240302.tvkd\" CoreFiSize=\"" + std::to_string(day.size()) +
                                              "\" LocalFiSize=\"-1\" CheStrSize=\"0\"",
                                          "x");
    std::string big = answer;
    // Puts the section text in place of the "x" as it is, since each line has already been through
    // EnCodeCData. The 9 is the length of the opening mark.
    big.replace(big.find("<![CDATA[") + 9, big.find("]]>") - big.find("<![CDATA[") - 9, cdata);
    EXPECT_EQ(merge(big, "Log240302.tvkd", -1), "");
    // Compared with == inside EXPECT_TRUE so that a failure does not print 300000 bytes.
    EXPECT_TRUE(local("Log240302.tvkd") == day) << "the large day differs";

    // Markup the collector does not write is still read as XML reads it: a section mark inside
    // a comment is no section, and the data are the day node's own section.
    QFile::remove(LogDataDir + "Log240303.tvkd");
    // The note attribute contains a >, so the end of the day tag cannot be found by looking for
    // the first one, and the section in the child element x does not belong to the day. CoreFiSize
    // 4 counts a, b, CR and LF.
    const std::string odd =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><!-- <![CDATA[ --><?pi <![CDATA[ ?>\n<root><data>"
        "<day name=\"Log240303.tvkd\" CoreFiSize=\"4\" LocalFiSize=\"-1\" CheStrSize=\"0\" note=\"a > b\">"
        "<x><![CDATA[not this]]></x><![CDATA[ab\x7f@M\x7f@J]]></day></data></root>\n";
    EXPECT_EQ(merge(odd, "Log240303.tvkd", -1), "");
    EXPECT_EQ(local("Log240303.tvkd"), "ab\r\n");
}

// The mark that ends a section inside the data is taken off wherever the decoder's pieces split
// it, and only there: the same bytes before the end stay data.
TEST_F(MergeTest, TheClosingMarkIsFoundAcrossTheDecodersPieces) {
    // The lengths 65530 to 65541 move the three-byte mark over offset 65536 one byte at a time: at
    // 65533 it ends just before it, at 65534 and 65535 it is split, and from 65536 on it lies
    // behind.
    for (size_t len = 65530; len < 65542; ++len) {
        SCOPED_TRACE(len);
        const std::string day(len, 'd');
        for (const std::string& data : {day + "]]>", "]]>" + day}) {
            QFile::remove(LogDataDir + "Log240301.tvkd");
            // A mark at the start is stored as data and counts towards CoreFiSize; a mark at the
            // end is neither stored nor counted.
            const std::string stored = data.starts_with("]]>") ? data : day;
            const std::string answer = fileAnswer("name=\"Log240301.tvkd\" CoreFiSize=\"" + std::to_string(stored.size()) +
                                                      "\" LocalFiSize=\"-1\" CheStrSize=\"0\"",
                                                  data);
            // Fatal, so that one error does not repeat for every further length.
            ASSERT_EQ(merge(answer, "Log240301.tvkd", -1), "");
            ASSERT_TRUE(local("Log240301.tvkd") == stored);
        }
    }
}

// A new day whose long data have another length than the answer says leaves no file behind.
TEST_F(MergeTest, ANewDayOfTheWrongLengthLeavesNoFile) {
    // 300000 bytes against the 100 announced. Long data are written while they are being counted,
    // so the file already exists when the mismatch is found and has to be removed again.
    const std::string answer = fileAnswer(
        "name=\"Log240301.tvkd\" CoreFiSize=\"100\" LocalFiSize=\"-1\" CheStrSize=\"0\"", std::string(300000, 'z'));
    // The alert is the same one that an existing day gets for data of a wrong length.
    EXPECT_THAT(merge(answer, "Log240301.tvkd", -1), HasSubstr(plat::WideToAnsi("nesedí velikost CData")));
    EXPECT_FALSE(QFile::exists(LogDataDir + "Log240301.tvkd"));
}

TEST_F(MergeTest, KordelIniIsReplacedWholeAndThePreviousCopyKept) {
    // The settings file belongs in LocalSet under the configuration folder and not among the day
    // files.
    const QString set = CfgDirLo + "LocalSet/";
    QDir().mkpath(set);
    testsupport::writeBytes(set + "Kordel.ini", "[Glob]\r\nold=1\r\n");
    // One earlier generation is kept: the present file takes the name OldKordel.ini and replaces
    // what was there, so "older=1" is gone afterwards.
    testsupport::writeBytes(set + "OldKordel.ini", "[Glob]\r\nolder=1\r\n");
    // Bare line feeds are stored as CR LF, which makes the file longer than the collector's.
    const std::string sent = "[Glob]\nShift1From=6\n";
    const std::string answer = fileAnswer("name=\"Kordel.ini\" CoreFiSize=\"" + std::to_string(sent.size()) +
                                              "\" LocalFiSize=\"-1\" CheStrSize=\"0\"",
                                          sent, "set");
    EXPECT_EQ(merge(answer, "Kordel.ini", -1), "");
    EXPECT_EQ(testsupport::readBytes(set + "Kordel.ini"), "[Glob]\r\nShift1From=6\r\n");
    EXPECT_EQ(testsupport::readBytes(set + "OldKordel.ini"), "[Glob]\r\nold=1\r\n");
    // Tells the rest of the program that new settings have arrived. The on-line text stays empty,
    // because it takes lines of today's day file.
    EXPECT_TRUE(KordelIniFetched);
    EXPECT_EQ(OnlineTextBlock, "");
}

TEST_F(MergeTest, TheOlderCsvFormOfTheRequestedDayIsStoredUnderItsOwnName) {
    const std::string day = "[head];\r\nline;\r\n";
    const std::string answer = fileAnswer("name=\"Log240301.csv\" CoreFiSize=\"" + std::to_string(day.size()) +
                                              "\" LocalFiSize=\"-1\" CheStrSize=\"0\"",
                                          day);
    // The request names the .tvkd form and the answer the .csv form of the same day. This is the
    // one difference in name that is accepted here, and the answer's name decides where the data
    // go.
    EXPECT_EQ(merge(answer, "Log240301.tvkd", -1), "");
    EXPECT_EQ(local("Log240301.csv"), day);
    EXPECT_FALSE(QFile::exists(LogDataDir + "Log240301.tvkd"));
}

TEST_F(MergeTest, TheNameMismatchSpeaksTheUsersLanguage) {
    struct Keys : TLanguage {
        // Returns the key in angle brackets and ignores the default text, so the alert shows which
        // keys were looked up.
        AnsiString text(const AnsiString& key, const AnsiString&) const override { return "<" + key + ">"; }
    } keys;
    TLanguage* const saved = Language;
    Language = &keys;
    std::string answer = incrementalAnswer(Today(), kFirst + kMore, int64_t(kFirst.size()), scratch());
    // Changes the first occurrence, which is the name attribute; the sizes and data still fit, so
    // the name is the sole reason for the refusal.
    answer.replace(answer.find(Today()), Today().size(), "Log240314.tvkd");
    testsupport::writeBytes(LogDataDir + Today().c_str(), kFirst);
    const std::string alert = merge(answer, Today().c_str(), int64_t(kFirst.size()));
    // Restored right after the merge and before the check, because keys is local to the test and
    // the global pointer must not outlive it.
    Language = saved;
    EXPECT_THAT(alert, HasSubstr("<NeodpovidaJmenoS> \"Log240315.tvkd\" <ANamehodnotaVXML> \"Log240314.tvkd\"\r"));
}

// A .csv answer is refused for the same reasons as a .tvkd one, but merge returns no alert for it.
// The tests on the folder and the on-line text are therefore what shows that it was refused.
TEST_F(MergeTest, ACsvFormThatDoesNotFitTheRequestEndsSilently) {
    const std::string csv = "Log240315.csv";
    testsupport::writeBytes(LogDataDir + Today().c_str(), kFirst);
    const std::string sizes = " CoreFiSize=\"" + std::to_string((kFirst + kMore).size()) + "\" LocalFiSize=\"" +
                              std::to_string(kFirst.size()) + "\"";
    const Refused cases[] = {
        {"data shorter than the sizes say", fileAnswer("name=\"" + csv + "\"" + sizes + " CheStrSize=\"0\"", "x\r\n"), ""},
        {"no local copy of the .csv form",
         [&] {
             // The sizes in this answer describe a local copy of 69 bytes, but that copy exists
             // under the .tvkd name. Under the .csv name there is nothing the new lines could be
             // appended to.
             std::string a = incrementalAnswer(Today(), kFirst + kMore, int64_t(kFirst.size()), scratch());
             a.replace(a.find(Today()), Today().size(), csv);
             return a;
         }(),
         ""},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        SetOnlineDataUntil(Now() + 1);
        EXPECT_EQ(merge(c.answer, Today().c_str(), int64_t(kFirst.size())), "");
        // The .tvkd copy must not be renamed either, although the answer for the other form
        // disagreed with it.
        EXPECT_EQ(files(LogDataDir), QStringList{Today().c_str()}) << "nothing written, nothing renamed";
        EXPECT_EQ(local(Today().c_str()), kFirst);
        EXPECT_EQ(OnlineTextBlock, "");
    }
}

// Fetching a file in blocks keeps its state in globals: BlockFiName and BlockSeek say what was
// asked for, and merge answers through BlockContinue and BlockLastRead. Each test sets BlockSeek
// itself before it merges a block.
class BlockMergeTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        // A small limit, so that blocks of 1000 and 702 bytes fit and a claimed 5000 is too much.
        FetchBlockMax = 1;  // kB
        BlockFiName = "Log240301.tvkd";
        BlockRun = true;
    }
    // Builds the answer for one block. core is the size of the whole file and read the number of
    // bytes the collector claims to have read; it is given apart from data so that a test can make
    // the two disagree. A result of 1 is success and -1 a failure.
    std::string block(int64_t seek, const std::string& data, int64_t core, int64_t read, int result = 1) {
        return fileAnswer("name=\"Log240301.tvkd\" CoreFiSize=\"" + std::to_string(core) +
                              "\" LocalFiSize=\"-1\" CheStrSize=\"0\" signo=\"0\" seek=\"" + std::to_string(seek) +
                              "\" count=\"1\" read=\"" + std::to_string(read) + "\" result=\"" +
                              std::to_string(result) + "\"",
                          data);
    }
};

TEST_F(BlockMergeTest, BlocksGrowTheTemporaryCopyAndTheLastOneMovesItIntoPlace) {
    // 1000 and 702 bytes, together 1702. The first block ends before that size and asks for more;
    // the second reaches it exactly and ends the transfer.
    const std::string a(1000, 'a'), b = std::string(700, 'b') + "\r\n";
    const int64_t core = int64_t(a.size() + b.size());
    BlockSeek = 0;
    EXPECT_EQ(merge(block(0, a, core, int64_t(a.size())), "Log240301.tvkd", -1), "");
    EXPECT_TRUE(BlockContinue);
    // The caller needs this number to work out the next seek: 0 + 1000.
    EXPECT_EQ(BlockLastRead, int64_t(a.size()));
    EXPECT_EQ(testsupport::readBytes(CfgDirLo + "LocalTemp/Log240301.tvkd"), a);
    // The unfinished file stays out of the day folder until it is complete.
    EXPECT_FALSE(QFile::exists(LogDataDir + "Log240301.tvkd"));

    // Cleared by hand, so that a true left from the first block cannot be taken for the answer to
    // the second.
    BlockContinue = false;
    BlockSeek = int64_t(a.size());
    EXPECT_EQ(merge(block(BlockSeek, b, core, int64_t(b.size())), "Log240301.tvkd", -1), "");
    EXPECT_FALSE(BlockContinue);
    // An empty name together with BlockRun false marks the end of the block transfer.
    EXPECT_TRUE(BlockFiName.isEmpty());
    EXPECT_FALSE(BlockRun);
    EXPECT_EQ(local("Log240301.tvkd"), a + b);
    EXPECT_FALSE(QFile::exists(CfgDirLo + "LocalTemp/Log240301.tvkd"));
}

TEST_F(BlockMergeTest, AnEmptyFileEndsWithItsOnlyEmptyBlock) {
    // What the collector answers for a file of 0 bytes: nothing read, no success.
    BlockSeek = 0;
    // The result -1 is accepted because the whole file has 0 bytes. With a size of 5000 the same
    // result is reported as a read error, as the test below shows.
    EXPECT_EQ(merge(block(0, "", 0, -1, -1), "Log240301.tvkd", -1), "");
    // Existence is checked apart from the content, because an empty text could also come from a
    // file that is not there.
    EXPECT_TRUE(QFile::exists(LogDataDir + "Log240301.tvkd"));
    EXPECT_EQ(local("Log240301.tvkd"), "");
    EXPECT_TRUE(BlockFiName.isEmpty());
}

TEST_F(BlockMergeTest, ABlockThatDoesNotContinueTheTemporaryCopyIsRefused) {
    const std::string a(500, 'a');
    // The data have 500 bytes and the file 5000 in every case; the rows vary the seek asked for,
    // the seek answered, the bytes claimed and the result. In the fourth row both seeks agree on
    // 500, but the temporary copy is still empty.
    struct {
        const char* what;
        int64_t blockSeek, answerSeek, read;
        int result;
        const char* alert;
    } cases[] = {
        {"seek other than asked", 500, 0, 500, 1, "neodpovídá seek GET parametr"},
        {"read error", 0, 0, 500, -1, "Chyba při čtení bloku"},
        {"more than a block", 0, 0, 5000, 1, "Chybná velikost přečteného bloku"},
        {"temporary copy shorter", 500, 500, 500, 1, "Neodpovídá Seek a velikost dočasného souboru"},
        {"data longer than read", 0, 0, 400, 1, "Nesedí velikost CData =500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a temporary copy, as the fourth one requires.
        QFile::remove(CfgDirLo + "LocalTemp/Log240301.tvkd");
        BlockSeek = c.blockSeek;
        EXPECT_THAT(merge(block(c.answerSeek, a, 5000, c.read, c.result), "Log240301.tvkd", -1),
                    HasSubstr(plat::WideToAnsi(c.alert)));
        // After a refusal no further block may be asked for, and nothing may reach the day folder.
        EXPECT_FALSE(BlockContinue);
        EXPECT_FALSE(QFile::exists(LogDataDir + "Log240301.tvkd"));
    }
}

// The list gives the collector's size for each file, and that size is compared with the local one.
// Equal files are left alone, absent ones are fetched, and a past day of another size is renamed
// first. Today's file may be shorter, since it is still growing, and is continued without
// renaming.
TEST_F(MergeTest, AListRefillsTheFilesToFetch) {
    testsupport::writeBytes(LogDataDir + "Log240301.tvkd", "same size");         // 9 bytes, kept
    testsupport::writeBytes(LogDataDir + "Log240302.tvkd", "differs");           // renamed, fetched
    testsupport::writeBytes(LogDataDir + Today().c_str(), "grows");             // fetched on
    testsupport::writeBytes(LogDataDir + "Log240314.tvkd", "yesterday, longer"); // renamed, fetched
    // A leftover name that must vanish, because the list replaces the earlier content and does not
    // add to it.
    FetchFiList << "stale";
    // Local sizes for comparison: 9 bytes for 240301, 7 for 240302, 5 for today and 17 for 240314.
    // The last two names are refused, one for its path and one for not being a day file.
    const std::string answer = listAnswer({{"Log240301.tvkd", 9},
                                           {"Log240302.tvkd", 100},
                                           {"Log240303.csv", 50},
                                           {Today(), 100},
                                           {"Log240314.tvkd", 3},
                                           {"../Log240304.tvkd", 10},
                                           {"Ostiva.ini", 10}});
    // Refused names do not stop the rest of the list; each adds a line to the alert, divided by
    // CR.
    EXPECT_THAT(merge(answer, "logxxxxxx.tvkd", -1), HasSubstr(plat::WideToAnsi("Odmítnuto jméno souboru v seznamu \"../Log240304.tvkd\"\rOdmítnuto jméno souboru v seznamu \"Ostiva.ini\"")));
    // The names keep the order of the list, and 240302 and 240314 are in it because their local
    // copies have just been renamed.
    EXPECT_EQ(FetchFiList, (QStringList{"Log240302.tvkd", "Log240303.csv", Today().c_str(), "Log240314.tvkd"}));
    EXPECT_EQ(files(LogDataDir), (QStringList{"Err1Log240302.tvkd", "Err1Log240314.tvkd", "Log240301.tvkd",
                                              Today().c_str()}));
    EXPECT_TRUE(FileListRun);
    // The progress and the label are shared with another user of this lock. It is held to the end
    // of the test, so it must be taken after the merge.
    std::lock_guard g(csFetchHandOver);
    // Four files remain to be fetched; the equal one and the two refused names are not counted.
    EXPECT_EQ(FetchProgress.FileMax, 4);
    EXPECT_EQ(StartWinLbl3.back(), "...");
}

TEST_F(MergeTest, AListThatMatchesEveryLocalFileLeavesNothingToFetch) {
    testsupport::writeBytes(LogDataDir + "Log240301.tvkd", "same size");
    // The text has the 9 bytes the list states. The list carries no content, so an equal size is
    // enough for a file to count as up to date.
    EXPECT_EQ(merge(listAnswer({{"Log240301.tvkd", 9}}), "logxxxxxx.tvkd", -1), "");
    EXPECT_TRUE(FetchFiList.isEmpty());
    // With nothing to fetch the run is over at once, whereas the list above left it true.
    EXPECT_FALSE(FileListRun);
}

}  // namespace
