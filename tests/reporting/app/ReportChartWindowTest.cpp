// The report's chart windows offscreen: what each chart type draws from the report's table in
// 2D and 3D, read back from the drawn series and kept as pictures; the picture file, the print
// on a PDF page scaled or in proportion, the buttons' dialogs, and the main window's charts
// as the report window reaches them.
#include "reporting/app/ufReportGraf.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <cmath>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Cycles of three operators on two products and a total line, as the Ident reports show them.
TReportChartInput identInput() {
    TReportChartInput in;
    in.Table = {{"-", U("Identy a plány"), "", "", "", ""},
                {"No.", "Datum", U("Pracoviště"), "Obsluha", "Ident", "Cykly"},
                {"1", "15.03.2024", "Lis 1", U("Novák"), "P-100", "52"},
                {"2", "15.03.2024", "Lis 1", U("Dvořák"), "P-100", "47,5"},
                {"3", "15.03.2024", "Lis 2", U("Novák"), "P-200", "38"},
                {"4", "15.03.2024", "Lis 2", "Svoboda", "P-200", "61"},
                {"5", "15.03.2024", "Lis 2", U("Dvořák"), "P-200", "n/a"},
                {"6", "Celkem", "", "", "", "198,5"}};
    in.HedLine = 1;
    in.Xa = 3, in.XaText = "[3] Obsluha";
    in.Y = 5, in.YText = "[5] Cykly";
    in.Za = 4;
    in.XZTextOnly = true, in.SumSkip = true;
    in.Title = U("Identy a plány");
    in.Period = U("Datum 15.03.2024    Čas  od 06:00 do 14:00 hh:mm");
    return in;
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::isnan(a[i]) != std::isnan(b[i]) || (!std::isnan(a[i]) && std::abs(a[i] - b[i]) > 1e-9)) return false;
    return true;
}

std::string show(const std::vector<double>& v) {
    std::string s;
    for (double d : v) s += (std::isnan(d) ? std::string("-") : std::to_string(d)) + " ";
    return s;
}

class ReportChartWindowTest : public ::testing::Test {
protected:
    void TearDown() override { PrnFitDetail = false; }
    void kind(TfReportGraf& w, const char* name) {
        w.findChild<QComboBox*>("cbb1")->setCurrentText(name);
        QApplication::processEvents();
    }
    static QStringList texts(TfReportGraf& w) {
        QStringList t;
        for (QGraphicsItem* i : w.findChild<QChartView*>("cht1")->chart()->childItems())
            if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(i)) t << s->text();
        return t;
    }
    testsupport::TempDir dir_;
};

TEST_F(ReportChartWindowTest, StartsAsABarChartWithItsChoices) {
    TfReportGraf2D w2;
    TfReportGraf3D w3;
    for (TfReportGraf* w : {static_cast<TfReportGraf*>(&w2), static_cast<TfReportGraf*>(&w3)}) {
        EXPECT_EQ(w->windowTitle(), "Sestava - graf");
        auto* cbb1 = w->findChild<QComboBox*>("cbb1");
        ASSERT_NE(cbb1, nullptr);
        QStringList items;
        for (int i = 0; i < cbb1->count(); ++i) items << cbb1->itemText(i);
        EXPECT_EQ(items, QStringList({"Area", "Bar", "FastLin", "Line", "Pie", "Point"}));
        EXPECT_EQ(cbb1->currentText(), "Bar");
        EXPECT_NE(w->findChild<QPushButton*>("btn3"), nullptr);
        EXPECT_NE(w->findChild<QPushButton*>("btn1"), nullptr);
    }
    auto* chk1 = w2.findChild<QCheckBox*>("chk1");
    ASSERT_NE(chk1, nullptr);
    EXPECT_EQ(chk1->text(), U("Každý bod vlastní barvu"));
    EXPECT_TRUE(chk1->isChecked());
    EXPECT_EQ(w3.findChild<QCheckBox*>("chk1"), nullptr);
}

// Each type in 2D and 3D: the drawn series hold the table's values at their categories (a
// cell that is no number is left out and named in the title), the axis names the categories.
TEST_F(ReportChartWindowTest, EachTypeDrawsTheTablesValues) {
    const double none = std::nan("");
    struct Case {
        bool threeD;
        const char* kind;
        QStringList series;
        std::vector<std::vector<double>> values;
    };
    const QStringList ops{U("Novák"), U("Dvořák"), U("Novák"), "Svoboda"};
    const QStringList ops3{U("Novák"), U("Dvořák"), "Svoboda"};
    const Case cases[] = {
        {false, "Bar", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {false, "Line", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {false, "FastLin", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {false, "Area", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {false, "Point", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {false, "Pie", {"[5] Cykly"}, {{52, 47.5, 38, 61}}},
        {true, "Bar", {"P-100", "P-200"}, {{52, 47.5, 0}, {38, 0, 61}}},
        {true, "Line", {"P-100", "P-200"}, {{52, 47.5, none}, {38, none, 61}}},
        {true, "FastLin", {"P-100", "P-200"}, {{52, 47.5, none}, {38, none, 61}}},
        {true, "Area", {"P-100", "P-200"}, {{52, 47.5, none}, {38, none, 61}}},
        {true, "Point", {"P-100", "P-200"}, {{52, 47.5, none}, {38, none, 61}}},
        {true, "Pie", {"P-100", "P-200"}, {{52, 47.5, none}, {38, none, 61}}},
    };
    TfReportGraf2D w2;
    TfReportGraf3D w3;
    for (TfReportGraf* w : {static_cast<TfReportGraf*>(&w2), static_cast<TfReportGraf*>(&w3)}) {
        w->Refresh(identInput());
        w->show();
    }
    for (const Case& c : cases) {
        TfReportGraf& w = c.threeD ? static_cast<TfReportGraf&>(w3) : static_cast<TfReportGraf&>(w2);
        kind(w, c.kind);
        const std::string what = std::string(c.threeD ? "3D " : "2D ") + c.kind;
        const std::vector<TfReportGraf::TDrawnSeries> drawn = w.Drawn();
        ASSERT_EQ(drawn.size(), static_cast<size_t>(c.series.size())) << what;
        for (size_t s = 0; s < drawn.size(); ++s) {
            EXPECT_EQ(drawn[s].Title, c.series[static_cast<int>(s)]) << what;
            EXPECT_TRUE(sameValues(drawn[s].Values, c.values[s])) << what << ": " << show(drawn[s].Values);
        }
        EXPECT_EQ(w.Shown().Categories, c.threeD ? ops3 : ops) << what;
        if (QString(c.kind) != "Pie") {
            EXPECT_EQ(w.AxisLabels(), w.Shown().Categories) << what;
        }
        EXPECT_EQ(w.Shown().Title.last(), U("Vynecháno buněk, které nejsou číslo: 1")) << what;
        const QString title = w.findChild<QChartView*>("cht1")->chart()->title();
        EXPECT_TRUE(title.contains(U("Vynecháno buněk, které nejsou číslo: 1"))) << what;
        testsupport::SaveShot(w, QString("report-chart-%1-%2").arg(c.threeD ? "3d" : "2d", c.kind));
    }
    EXPECT_TRUE(w3.findChild<QChartView*>("cht1")->chart()->axes().isEmpty()) << "a pie has no axes";
    // 3D pies: one per product, each titled over it.
    EXPECT_TRUE(texts(w3).contains("P-100"));
    EXPECT_TRUE(texts(w3).contains("P-200"));
}

// Minutes shown as hours: the values divided by 60, every point named "h:mm", the left axis
// "Hodiny"; a pie is drawn from above and switching back to an area flattens the view again.
TEST_F(ReportChartWindowTest, MinutesAsHoursAndTheViewOfAPie) {
    TReportChartInput in = identInput();
    in.YMinAsHod = true;
    in.Table[2][5] = "90";
    TfReportGraf3D w;
    w.Refresh(in);
    w.show();
    const std::vector<TfReportGraf::TDrawnSeries> drawn = w.Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_DOUBLE_EQ(drawn[0].Values[0], 1.5);
    EXPECT_EQ(w.Shown().LeftTitle, "Hodiny");
    const QStringList labels = texts(w);
    EXPECT_TRUE(labels.contains("1:30")) << labels.join(" ").toStdString();
    EXPECT_TRUE(labels.contains("0:48")) << "47.5 minutes";
    EXPECT_TRUE(labels.contains("1:01"));
    testsupport::SaveShot(w, "report-chart-3d-hours");
    kind(w, "Pie");
    EXPECT_FALSE(w.Shown().Orthogonal);
    EXPECT_EQ(w.Shown().Elevation, 315);
    kind(w, "Area");
    EXPECT_TRUE(w.Shown().Orthogonal);
    EXPECT_EQ(w.Shown().Elevation, 0);
    EXPECT_EQ(w.Shown().Perspective, 11);
}

// One colour for every bar, or each its own: the values stay the same.
TEST_F(ReportChartWindowTest, EachPointItsOwnColourOrOne) {
    TfReportGraf2D w;
    w.Refresh(identInput());
    w.show();
    const QImage own = testsupport::SaveShot(w, "report-chart-2d-own-colours");
    w.findChild<QCheckBox*>("chk1")->setChecked(false);
    QApplication::processEvents();
    const QImage one = testsupport::SaveShot(w, "report-chart-2d-one-colour");
    ASSERT_EQ(w.Drawn().size(), 1u);
    EXPECT_TRUE(sameValues(w.Drawn()[0].Values, {52, 47.5, 38, 61}));
    // The second bar is red in one colour, blue when each bar has its own.
    const auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 80; };
    EXPECT_GT(testsupport::PixelsIn(own, own.rect(), blue), 500);
    EXPECT_EQ(testsupport::PixelsIn(one, one.rect(), blue), 0);
}

TEST_F(ReportChartWindowTest, SavesThePictureInTheFormatOfItsName) {
    TfReportGraf3D w;
    w.Refresh(identInput());
    // Never shown, as in an export without a look at the window.
    for (const char* name : {"graf.bmp", "graf.png", "graf.dat"}) {
        const QString file = dir_.file(name);
        EXPECT_EQ(w.SaveToBitmap(file), "") << name;
        QImage img;
        ASSERT_TRUE(img.load(file)) << name;
        EXPECT_GT(img.width(), 600) << name;
        EXPECT_GT(img.height(), 400) << name;
        const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
        EXPECT_GT(testsupport::PixelsIn(img, img.rect(), red), 500) << name << ": the bars are drawn";
    }
    EXPECT_EQ(testsupport::readBytes(dir_.file("graf.dat")).substr(0, 2), "BM") << "a bitmap by default";
    EXPECT_EQ(w.SaveToBitmap(dir_.file("missing/graf.bmp")), U("Obrázek grafu nelze uložit: ") + dir_.file("missing/graf.bmp"));

    // The save button asks for the name.
    w.show();
    const QString chosen = dir_.file("vybrany.bmp");
    testsupport::OnModal<QFileDialog> answer([&](QFileDialog& d) {
        d.selectFile(chosen);
        static_cast<QDialog&>(d).accept();
    });
    w.findChild<QPushButton*>("btn1")->click();
    EXPECT_EQ(answer.met, 1);
    EXPECT_TRUE(QImage(chosen).width() > 0);
}

// The print lies inside the page's margins: stretched over them when PrnFitDetail is on, in the
// chart's proportions otherwise. The pages are kept as pictures.
TEST_F(ReportChartWindowTest, PrintsOnThePageScaledOrInProportion) {
    TfReportGraf2D w;
    w.Refresh(identInput());
    w.resize(900, 420);
    w.show();
    QApplication::processEvents();
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    auto printed = [&](bool fit) {
        PrnFitDetail = fit;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString pdf = dir_.file(fit ? "fit.pdf" : "prop.pdf");
        printer.setOutputFileName(pdf);
        w.PrintTo(printer);
        const QString png = QString(VELKARO_BINARY_DIR) + "/screenshots/report-chart-print-" + (fit ? "fit" : "prop");
        QProcess p;
        p.start("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf, png});
        EXPECT_TRUE(p.waitForFinished(30000));
        QImage page(png + ".png");
        EXPECT_FALSE(page.isNull());
        Box b;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y).lightness() < 250)
                    b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
                    b.bottom = std::max(b.bottom, y);
        return std::make_pair(page.size(), b);
    };
    const auto [fitPage, fit] = printed(true);
    ASSERT_GT(fit.right, 0);
    // Inside the margins (15 % left and right, 28 % top and bottom) and filling them.
    EXPECT_GE(fit.left, fitPage.width() * 0.15 - 1);
    EXPECT_LE(fit.right, fitPage.width() * 0.85 + 1);
    EXPECT_GE(fit.top, fitPage.height() * 0.28 - 1);
    EXPECT_LE(fit.bottom, fitPage.height() * 0.72 + 1);
    EXPECT_GT(fit.right - fit.left, fitPage.width() * 0.6);
    EXPECT_GT(fit.bottom - fit.top, fitPage.height() * 0.3);
    // In proportion the wide chart takes the whole width between the margins and a part of the
    // height.
    const auto [propPage, prop] = printed(false);
    ASSERT_GT(prop.right, 0);
    EXPECT_NEAR(prop.right - prop.left, fit.right - fit.left, propPage.width() * 0.03);
    EXPECT_LT(prop.bottom - prop.top, (fit.bottom - fit.top) * 0.6);
    EXPECT_GE(prop.top, propPage.height() * 0.28 - 1);

    // The print button goes through the print preview.
    testsupport::OnModal<QPrintPreviewDialog> preview([](QPrintPreviewDialog& d) { d.reject(); });
    w.findChild<QPushButton*>("btn3")->click();
    EXPECT_EQ(preview.met, 1);
}

// The main window makes both chart windows and hands them to the report window.
class ReportChartMainTest : public apptest::MainWindowTest {};

TEST_F(ReportChartMainTest, TheReportWindowReachesBothCharts) {
    QDir().mkpath(cfgDirLo());
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    for (bool threeD : {false, true}) {
        ReportCharts().Refresh(threeD, identInput());
        ReportCharts().Show(threeD);
        QApplication::processEvents();
        TfReportGraf* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->objectName() == (threeD ? "fReportGraf3D" : "fReportGraf2D"))
                w = qobject_cast<TfReportGraf*>(t);
        ASSERT_NE(w, nullptr) << threeD;
        EXPECT_EQ(w->Drawn().size(), threeD ? 2u : 1u);
        const QString file = dir.file(threeD ? "3d.bmp" : "2d.bmp");
        EXPECT_EQ(ReportCharts().SaveToBitmap(threeD, file), "");
        EXPECT_FALSE(QImage(file).isNull());
    }
    win_.reset();
    EXPECT_EQ(ReportCharts().SaveToBitmap(true, dir.file("x.bmp")), U("Okno grafu není k dispozici"));
}

}  // namespace
