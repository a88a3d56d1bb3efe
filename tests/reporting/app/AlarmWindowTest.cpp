// The alarm windows of the running program: today's day file with input-3 alarms still on opens
// a stay-on-top window per workplace; closing one stores its time, and after a restart on the same
// day file only the workplaces not closed come back.
#include "reporting/app/ufAlarm.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QLabel>

using apptest::MainWindowTest;

namespace {

class AlarmWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        AlarmStateReset();
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 40, 12, 0));
        QDir().mkpath(cfgDirLo() + "LocalData");
        using daytest::inputLine;
        AnsiString text = DayLogHeaderText();
        for (const AnsiString& l : {inputLine("Lis 1", 0x31, 2, "1", 15, 0), inputLine("Lis 1", 0x60, 3, "2", 15, 5),
                                    inputLine(AnU8("Vrtačka 2"), 0x31, 2, "1", 15, 0),
                                    inputLine(AnU8("Vrtačka 2"), 0x60, 3, "1", 15, 21),
                                    inputLine("Pila", 0x60, 3, "4", 15, 33)})
            text += l + "\r\n";
        ASSERT_TRUE(testsupport::writeBytes(cfgDirLo() + "LocalData/Log240315.tvkd", text));
    }
    void TearDown() override {
        WebThreadRun.store(false);
        MainWindowTest::TearDown();
        AlarmStateReset();
    }
    // The program started on the day file, which it loads at the next tick.
    void openAndLoad() {
        ASSERT_TRUE(open());
        WebThreadRun.store(true);  // no fetch: the day file is the collector's copy
        ReloadBitsPending |= 2;
        clock_.advanceMs(400);
        tick();
    }
    TfAlarm* form(int i) { return win_->Alarms().Form(i); }
    static QString label(TfAlarm* f, const char* name) { return f->findChild<QLabel*>(name)->text(); }
};

TEST_F(AlarmWindowTest, AnAlarmOpensItsWindowOnTopAndOneClosedStaysClosedAfterARestart) {
    openAndLoad();
    ASSERT_EQ(aTvk_Alr.size(), 3u);
    for (size_t i = 0; i < aTvk_Alr.size(); ++i) {
        TfAlarm* f = form(static_cast<int>(i));
        ASSERT_NE(f, nullptr) << i;
        EXPECT_TRUE(f->isVisible()) << i;
        EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ((f->windowFlags() & Qt::WindowType_Mask), Qt::Tool);
        EXPECT_EQ(f->windowTitle(), "Tarvex - Alarm - " + Wi(aTvk_Alr[i].A_TvkName));
        EXPECT_EQ(label(f, "lbl4"), Wi(aTvk_Alr[i].A_TvkName));
        EXPECT_TRUE(label(f, "lbl5").startsWith("15.3.2024 ")) << label(f, "lbl5").toStdString();
    }
    TfAlarm* first = form(0);
    EXPECT_EQ(label(first, "lbl1"), QString::fromUtf8("Název pracovište :"));
    const QImage shot = testsupport::SaveShot(*first, "tarvex-alarm");
    EXPECT_GT(testsupport::PixelsIn(shot, shot.rect(), [](QColor c) { return c == QColor(252, 230, 204); }),
              shot.width() * shot.height() / 2)
        << "the alarm colour fills the window";

    const AnsiString closed = aTvk_Alr[0].A_TvkName;
    first->close();
    QApplication::processEvents();
    EXPECT_FALSE(first->isVisible());
    EXPECT_NE(tarvexIniBytes().find("[AlarmForm - " + closed + "]\r\nClose=2024-03-15 15:40:12"), std::string::npos)
        << tarvexIniBytes();

    // The next start reads the same day: the closed workplace's alarms are not newer.
    WebThreadRun.store(false);
    win_.reset();
    reset();
    AlarmStateReset();
    openAndLoad();
    ASSERT_EQ(aTvk_Alr.size(), 3u);
    for (size_t i = 0; i < aTvk_Alr.size(); ++i) {
        const bool wasClosed = aTvk_Alr[i].A_TvkName == closed;
        TfAlarm* f = form(static_cast<int>(i));
        EXPECT_EQ(f != nullptr && f->isVisible(), !wasClosed) << Wi(aTvk_Alr[i].A_TvkName).toStdString();
    }
}

}  // namespace
