// Whole grids drawn from a generated day loaded as Tarvex loads it: the hour grid of a few
// workplaces with their summary cells, and the activity grid. The pictures are saved under the
// build folder (screenshots/) to be looked at; the tests check that every minute in which a
// machine worked, and only those, carries the work bar, and that the activity cells add up what
// the model holds.
#include "DayLogGen.h"
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/views/CellTestSupport.h"

#include <QDir>

using namespace celltest;

namespace {

constexpr int kNameW = 110, kHourW = 65, kRowH = 44, kHeadH = 24, kSumW = 120;
const QColor kFixed(226, 226, 250);

class GridPictureTest : public CellTest {
protected:
    void SetUp() override {
        CellTest::SetUp();
        StartLoadGuard = false;
        daylog::TGenOptions o;
        o.seed = 29;
        o.workplaces = 6;
        o.lastHour = 15;  // the afternoon is still to come
        ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + "Log240315.tvkd", o));
        views_.dayList = {"Log240315.tvkd"};
        views_.selected = "Log240315.tvkd";
        views_.activityView = true;
        FtrMinFrom = 0, FtrMinTo = 1439, FtrHourOfs = 0;
        LoadDay();
        ASSERT_TRUE(AlertsFlush().alerts.empty());
        // The filter shows every workplace and activity.
        aTvk_RowNdx.clear();
        for (size_t i = 0; i < aTvk_Eval.size(); ++i) aTvk_RowNdx.push_back(static_cast<int32_t>(i));
        aAct_RowNdx.clear();
        for (size_t i = 0; i < aAct_Eval.size(); ++i) aAct_RowNdx.push_back(static_cast<int32_t>(i));
    }

    static QRect hourRect(int row, int c) { return QRect(kNameW + (c - 1) * kHourW, kHeadH + (row - 1) * kRowH, kHourW, kRowH); }

    // Header, name column, hour cells and summary cells, as the main window lays them out.
    static void grid(QPainter& p, int rows, const std::function<QString(int)>& name,
                     const std::function<void(QPainter&, int, int, QRect)>& hourCell,
                     const std::function<void(QPainter&, int, QRect)>& sumCell) {
        QFont bold = gridFont();
        bold.setPointSize(10);
        bold.setBold(true);
        p.fillRect(0, 0, kNameW + 24 * kHourW + kSumW, kHeadH, kFixed);
        p.setFont(bold);
        p.setPen(Qt::black);
        for (int c = 1; c <= 24; ++c) p.drawText(kNameW + (c - 1) * kHourW + 4, 17, QString(" %1:00 ").arg(c - 1));
        p.drawText(kNameW + 24 * kHourW + 30, 17, "Celkem");
        for (int r = 1; r <= rows; ++r) {
            const int y = kHeadH + (r - 1) * kRowH;
            p.fillRect(0, y, kNameW, kRowH, kFixed);
            p.setFont(bold);
            p.setPen(Qt::black);
            p.drawText(QRect(6, y, kNameW - 8, kRowH), Qt::AlignVCenter | Qt::TextWordWrap, name(r));
            p.setFont(gridFont());
            for (int c = 1; c <= 24; ++c) hourCell(p, c, r, hourRect(r, c));
            sumCell(p, r, QRect(kNameW + 24 * kHourW, y, kSumW, kRowH));
        }
    }
    static QImage picture(int rows, const std::function<QString(int)>& name,
                          const std::function<void(QPainter&, int, int, QRect)>& hourCell,
                          const std::function<void(QPainter&, int, QRect)>& sumCell) {
        return drawn([&](QPainter& p) { grid(p, rows, name, hourCell, sumCell); },
                     {kNameW + 24 * kHourW + kSumW, kHeadH + rows * kRowH});
    }
    static void save(const QImage& img, const QString& file) {
        const QString dir = QString(VELKARO_BINARY_DIR) + "/screenshots/";
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + file));
    }
};

TEST_F(GridPictureTest, HourGridShowsWhenEachMachineWorked) {
    const int rows = static_cast<int>(aTvk_RowNdx.size());
    ASSERT_EQ(rows, 6);
    const QImage img = picture(
        rows, [](int r) { return Wi(evalOf(r).E_TvkName); },
        [](QPainter& p, int c, int r, QRect rc) { DrawTvkHodCell(p, c, r, FtrHourOfs, rc, false); },
        [](QPainter& p, int r, QRect rc) { DrawTvkSumCell(p, 0, r, rc, 36); });
    save(img, "tarvex-hour-grid.png");

    // Every minute of every hour: the work bar stands exactly where the machine worked.
    const QColor green = col(clCellBarGreen), red = col(clCellBarRed), silver = col(clSilver);
    int worked = 0, stood = 0;
    for (int r = 1; r <= rows; ++r) {
        const AnsiString& name = evalOf(r).E_TvkName;
        for (int h = 0; h < 16; ++h) {
            const TTvk_H_ourSumRec* rec = nullptr;
            for (const auto& x : aTvk_Hod[h])
                if (x.H_TvkName == name) rec = &x;
            ASSERT_NE(rec, nullptr) << name << " " << h;
            const QRect rc = hourRect(r, h + 1);
            const int c = (rc.top() + rc.top() + rc.height()) / 2;
            for (int o = 0; o < 60; ++o) {
                const auto i = static_cast<size_t>(o);
                const QColor px = img.pixelColor(rc.left() + kHourW * o / 60, c + 4);
                const bool bar = px == green || px == red || px == silver;
                const bool works = rec->H_In2StatMin[i] && (rec->H_ColorOkRG == 1 || rec->H_ColorOkRG == 2 || rec->H_InXError[i]);
                EXPECT_EQ(bar, works) << name << " " << h << ":" << o;
                (works ? worked : stood)++;
            }
        }
    }
    EXPECT_GT(worked, 1000);
    EXPECT_GT(stood, 1000);
}

TEST_F(GridPictureTest, ActivityGridAddsUpTheWorkplacesOfEachActivity) {
    const int rows = static_cast<int>(aAct_RowNdx.size());
    ASSERT_GT(rows, 3);
    const QImage img = picture(
        rows, [](int r) { return Wi(aAct_Eval[static_cast<size_t>(r - 1)].V_ActName); },
        [](QPainter& p, int c, int r, QRect rc) { DrawActHodCell(p, c, r, FtrHourOfs, rc, false, "<+>"); },
        [](QPainter& p, int r, QRect rc) { DrawActSumCell(p, 0, r, rc, 36); });
    save(img, "tarvex-activity-grid.png");

    int present = 0;
    for (int r = 1; r <= rows; ++r)
        for (int h = 0; h < 24; ++h) {
            double sum = 0;
            int worked = 0;
            bool ran = false;
            for (const auto& rec : aTvk_Hod[h])
                for (int o = 0; o < 60; ++o) {
                    const auto& l = rec.H_ActNameNdx[static_cast<size_t>(o)];
                    if (std::find(l.begin(), l.end(), r - 1) == l.end()) continue;
                    ran = true;
                    if (rec.H_In1CntMinR[static_cast<size_t>(o)] > 0) sum += rec.H_In1CntMinR[static_cast<size_t>(o)];
                    worked += rec.H_In2StatMin[static_cast<size_t>(o)] != 0;
                }
            const auto ops = texts([&](QPainter& p) { DrawActHodCell(p, h + 1, r, 0, QRect(0, 0, kHourW, kRowH), false, "<+>"); });
            const QStringList expected =
                ran ? QStringList{Wi(AnFloatToStr(sum)), QString::number(worked)} : QStringList{"žádné", "záznamy"};
            EXPECT_EQ(textList(ops), expected) << r << " " << h;
            present += ran;
        }
    EXPECT_GT(present, 20);
}

}  // namespace
