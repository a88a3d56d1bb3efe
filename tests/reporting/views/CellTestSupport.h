#pragma once
// The cell drawing's tests: a small hand-built day model per case, cells drawn on a QImage
// (pixels at the cell rules' coordinates) or on a device that records the texts drawn with their
// place, colour and style.
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uAct_OdDoFok.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <functional>
#include <vector>

namespace celltest {

struct TTextOp {
    QString text;
    QPointF baseline;
    QColor color;
    QFont font;
    // Left and top of the text as the cell rules place it.
    int x() const { return qRound(baseline.x()); }
    int top() const { return qRound(baseline.y()) - QFontMetrics(font).ascent(); }
    int width() const { return QFontMetrics(font).horizontalAdvance(text); }
};

// Records the texts a painter draws; every other shape is accepted and dropped.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & DirtyPen) pen_ = s.pen();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.push_back({item.text(), p, pen_.color(), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<TTextOp> texts;

private:
    QPen pen_;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 2000;
            case PdmHeight: return 200;
            case PdmWidthMM: return 529;
            case PdmHeightMM: return 53;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDepth: return 32;
            case PdmNumColors: return 0x7fffffff;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }
    mutable RecordingEngine engine;
};

// The grid's font: Arial of 8 points.
inline QFont gridFont() {
    QFont f("Arial");
    f.setPointSize(8);
    return f;
}

inline QColor col(TColor c) { return TColorToQColor(c); }

class CellTest : public daytest::DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        SelHourOfset = 0, SelMinFrom = 0, SelMinTo = 1439;
        for (bool& loaded : DayRangeLoaded) loaded = true;
        WinMainAverHodShow = In2OnMinCntShow = false;
    }
    void TearDown() override {
        WinMainAverHodShow = In2OnMinCntShow = false;
        ActOdDoEval = TAct_eValDayRec{};
        ActOdDoSetNdx = -1;
        DayModelTest::TearDown();
    }

    // A workplace shown in the main grid; its grid row (from 1).
    static int showRow(const AnsiString& name) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name;
        aTvk_Eval.push_back(e);
        aTvk_RowNdx.push_back(static_cast<int32_t>(aTvk_Eval.size()) - 1);
        return static_cast<int>(aTvk_RowNdx.size());
    }
    static TTvk_E_valDayRec& evalOf(int row) { return aTvk_Eval[static_cast<size_t>(aTvk_RowNdx[static_cast<size_t>(row - 1)])]; }
    // The workplace's record in slot h with input records, judged with `code`.
    static TTvk_H_ourSumRec& hour(int h, const AnsiString& name, int code = 1) {
        const int i = TvkHodRecNdx(h, name, "G", "10.0.0.1", 10001, false);
        TTvk_H_ourSumRec& r = aTvk_Hod[h][static_cast<size_t>(i)];
        r.H_AnyLogLi = r.H_AnyLogDataLi = true;
        r.H_ColorOkRG = code;
        return r;
    }
    static TTvk_S_etDayRec& settings(const AnsiString& name) {
        aTvk_Set.push_back(DefaultTvkSettings(name));
        return aTvk_Set.back();
    }
    // An activity shown in the activity grid; its row (from 1).
    static int showActivity(const AnsiString& name) {
        TAct_eValDayRec v;
        v.V_ActName = name;
        aAct_Eval.push_back(v);
        TAct_S_etDayRec s;
        s.S_ActName = name;
        ActSettingsDefault(s);
        aAct_Set.push_back(s);
        aAct_RowNdx.push_back(static_cast<int32_t>(aAct_Eval.size()) - 1);
        return static_cast<int>(aAct_RowNdx.size());
    }
    static void runs(TTvk_H_ourSumRec& r, int actRow, int from, int to) {
        for (int o = from; o <= to; ++o) r.H_ActNameNdx.edit(static_cast<size_t>(o)).push_back(actRow);
    }

    // A white image with the grid's font on its painter, drawn on by `draw`.
    static QImage drawn(const std::function<void(QPainter&)>& draw, QSize size = {120, 44}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(gridFont());
        draw(p);
        p.end();
        return img;
    }
    static std::vector<TTextOp> texts(const std::function<void(QPainter&)>& draw) {
        RecordingDevice dev;
        QPainter p(&dev);
        p.setFont(gridFont());
        draw(p);
        p.end();
        return dev.engine.texts;
    }
    static const TTextOp* textOf(const std::vector<TTextOp>& ops, const QString& text) {
        for (const TTextOp& t : ops)
            if (t.text == text) return &t;
        return nullptr;
    }
    // Pixels of the colour in the area.
    static int countColour(const QImage& img, QRect area, TColor c) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += img.pixelColor(x, y) == col(c);
        return n;
    }
    static QStringList textList(const std::vector<TTextOp>& ops) {
        QStringList l;
        for (const TTextOp& t : ops) l << t.text;
        return l;
    }
};

}  // namespace celltest
