/*
 * Works out what the log window shows and where it stands, and moves queued log lines into a text
 * control reached through IScrLogView. The column table aScrCol drives the layout: its switches
 * and widths decide the header text, the tab stops and where the raw value starts. The header
 * travels through the same queue as the other lines, and its tab flag makes ScrLogFlushTo set the
 * stops, so the switches must be read before it is queued. The status text has its own mutex,
 * while the flush guards and tab stops are plain statics for one thread.
 */
#include "uMainCoreModel.h"

#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"

#include <algorithm>
#include <cmath>

// Indexed like aScrCol. An empty entry counts as not yet filled, and ScrHeaderLineText then looks
// the caption up itself.
std::array<AnsiString, ScrColCount> ScrColCaption;

namespace {

// Guards ScrStateText; the getter returns a copy made under the lock, so callers hold no reference
// into it.
std::mutex csScrStateText;
QString ScrStateText;

// Guards of the flush: a flush running, the control in use. Main thread.
bool ScrFlushRunning = false;
bool ScrControlBusy = false;
// The tab stops in force in the control (points); stops of switched-off columns keep theirs.
std::array<int, ScrColCount> ScrTabStops{};

// Appends under csScrErrMsg, so earlier messages stay in ScrErrMsg.
void scrErrAdd(const AnsiString& text) {
    std::lock_guard g(csScrErrMsg);
    ScrErrMsg += text;
}

}  // namespace

// ---- Columns ----

void ScrColSwitchesRead(const plat::IniFile& kordel) {
    for (TScrColRec& c : aScrCol) c.Sw = kordel.ReadBool(KordelIni::LogToScreen::Section, c.Key, true);
}

// Needs the language loaded first. A column without a CaptionKey takes its built-in caption.
void ScrColCaptionsFromLanguage() {
    for (size_t i = 0; i < aScrCol.size(); ++i) {
        const TScrColRec& c = aScrCol[i];
        ScrColCaption[i] = c.CaptionKey ? LngAn(c.CaptionKey, c.CaptionDefault) : AnU8(c.CaptionDefault);
    }
}

// A switched-off column adds neither text nor TAB. A negative width is treated as 0 before the
// cast to size_t, which would otherwise turn it into a huge length and leave the caption uncut.
AnsiString ScrHeaderLineText() {
    AnsiString line;
    for (size_t i = 0; i < aScrCol.size(); ++i) {
        const TScrColRec& c = aScrCol[i];
        if (!c.Sw) continue;
        // Before the start-up's language step the built-in captions stand.
        const AnsiString caption = ScrColCaption[i].empty()
                                       ? (c.CaptionKey ? LngAn(c.CaptionKey, c.CaptionDefault) : AnU8(c.CaptionDefault))
                                       : ScrColCaption[i];
        // Cut before the emptiness check: the caption of a column of width 0 adds no TAB either,
        // so the header's cells stand on the same tab stops as the workplace lines' cells.
        ScrColAdd(line, caption.substr(0, static_cast<size_t>(std::max(c.Width, 0))), c.Width);
    }
    ScrColAdd(line, LngAn(ScrRawCaptionKey, ScrRawCaptionDefault).substr(0, ScrRawHeaderWidth), ScrRawHeaderWidth);
    return line;
}

void ScrHeaderLineAdd() {
    const AnsiString line = ScrHeaderLineText();
    // The last argument is the tab flag: on reaching this line the flush recomputes the stops from
    // aScrCol, so changed switches move the control's stops only with such a line.
    AddLiToScr(line, clScrBlack, true);
    StartInfoStrAdd(false, line);
}

// ---- Logic ----

void ScrStateTextSet(const QString& text) {
    std::lock_guard g(csScrStateText);
    ScrStateText = text;
}

QString ScrStateTextGet() {
    std::lock_guard g(csScrStateText);
    return ScrStateText;
}

// A height of 300 with font height -13 gives 300 / 16 = 18.75, rounded to 19, so 17 lines. A very
// low control gives a negative result, which ScrFlushPlanMake raises to 0.
int ScrVisibleLines(int clientHeight, int fontHeight) {
    const double rows = static_cast<double>(clientHeight) / (std::abs(fontHeight) + 3);
    // Half to even, as the window system's Round does.
    return static_cast<int>(std::nearbyint(rows)) - 2;
}

// With 30 lines taken, 20 visible and 20 in the control, 10 are skipped, n is 20 + 20 - 1 = 39 and
// 19 old lines go. The control then holds 21, one more than visible, because of the -1.
TScrFlushPlan ScrFlushPlanMake(int taken, int visible, int inControl) {
    TScrFlushPlan p;
    if (visible < 0) visible = 0;
    p.skip = taken > visible ? taken - visible : 0;
    const int n = inControl + (taken - p.skip) - 1;
    if (n > visible) p.deleteFirst = std::min(n - visible, inControl);
    return p;
}

// Widths 5, 8 (switched off) and 10 give stops 20, unchanged and 60.
void ScrTabStopsUpdate(std::array<int, ScrColCount>& stops, const std::array<TScrColRec, ScrColCount>& cols) {
    int pos = 0;
    for (int i = 0; i < ScrColCount; ++i) {
        if (!cols[static_cast<size_t>(i)].Sw) continue;
        pos += 4 * cols[static_cast<size_t>(i)].Width;
        stops[static_cast<size_t>(i)] = pos;
    }
}

int ScrRawValueStartPoints(const std::array<TScrColRec, ScrColCount>& cols) {
    // Starts from zeros instead of the stops in force, so a leftover stop of a switched-off column
    // cannot win the maximum. With all columns off the result is 0.
    std::array<int, ScrColCount> stops{};
    ScrTabStopsUpdate(stops, cols);
    return *std::max_element(stops.begin(), stops.end());
}

QSize ScrDefaultSize(QSize designed, int lineWidth, QRect available) {
    int w = std::max(designed.width(), lineWidth);
    // A designed width of 741, a line of 1200 and 1024 available give 1024. With 600 available the
    // result stays 741, and an empty desktop rectangle sets no limit.
    if (available.width() > 0) w = std::min(w, std::max(designed.width(), available.width()));
    return QSize(w, designed.height());
}

QRect ScrPlacementMake(const plat::IniFile* quillon, QSize designed, QRect desktop, const std::vector<QRect>& monitors) {
    const char* s = "MainForm";
    const int w = quillon ? quillon->ReadInteger(s, "Width", designed.width()) : designed.width();
    const int h = quillon ? quillon->ReadInteger(s, "Height", designed.height()) : designed.height();
    // Centring uses the stored size, not the designed one: height 423 on a desktop 1080 high from
    // 0 gives top 328.
    const int defTop = (desktop.top() + desktop.height() - h) / 2;
    const int defLeft = (desktop.left() + desktop.width() - w) / 2;
    int top = quillon ? quillon->ReadInteger(s, "Top", defTop) : defTop;
    int left = quillon ? quillon->ReadInteger(s, "Left", defLeft) : defLeft;
    // Only the top-left corner is tested, so a window may still reach past a monitor's edge. An
    // empty monitor list also leads to centring.
    const bool seen = std::any_of(monitors.begin(), monitors.end(),
                                  [&](const QRect& m) { return m.contains(QPoint(left, top)); });
    if (!seen) {
        top = defTop;
        left = defLeft;
    }
    return QRect(left, top, w, h);
}

QString MainCoreCloseQuestion() {
    return LngWi("OpravduChceteUko", "Opravdu chcete ukončit program Quillon?") + "\n" +
           LngWi("SUkoncenimProgra", "S ukončením programu ukončíte také ukládání dat.") + "\n\n" +
           LngWi("AnoUkoncitQuillo", "Ano - ukončit Quillon - sledování a záznam dat.") + "\n" +
           QString::fromUtf8("Ne - Quillon poběží dál minimalizované v liště");
}

// The order is the contract with whoever displays the texts by position. The values are read one
// after another without a common lock, so they may stem from slightly different moments.
std::vector<QString> ScrCountersTexts() {
    auto n = [](int64_t v) { return QString::number(v); };
    return {ScrStateTextGet(),
            n(InspTvkAll),
            n(InspTvkCon),
            n(InspTvkRun),
            n(InspActAll),
            n(InspActTyp0) + "," + n(InspActTyp1) + "," + n(InspActTyp2) + "," + n(InspActTyp3),
            n(InspActSpd),
            n(InspTvjAll),
            n(InspTvjRun),
            QString::number(static_cast<uint64_t>(InspMemAll.load()))};
}

void ScrLogFlushTo(IScrLogView* view) {
    if (ScrFlushRunning) return;
    ScrFlushRunning = true;
    // Cleared before the queue is taken, so a flag raised after the take survives for the next
    // flush.
    ScrLiNew = false;
    if (ScrControlBusy) {
        scrErrAdd(LngAn("PokusOSoubeznyPr", "!!! Pokus o souběžný přístup k RichEdit ("));
        ScrFlushRunning = false;
        return;
    }
    if (!view) {
        CoreLmScr_Free();
        ScrFlushRunning = false;
        return;
    }
    ScrControlBusy = true;
    view->SetRedraw(false);
    // Lines queued from now on wait for the next flush.
    const std::vector<TCoreLmScrRec> lines = CoreLmScr_Take();
    try {
        // Measured anew at each flush, so a resized control or changed font counts at once. Old
        // lines are deleted before appending because the plan rests on the line count at this
        // point.
        const int visible = ScrVisibleLines(view->ClientHeight(), view->FontHeight());
        const TScrFlushPlan plan = ScrFlushPlanMake(static_cast<int>(lines.size()), visible, view->LineCount());
        if (plan.deleteFirst > 0) view->DeleteFirstLines(plan.deleteFirst);
        // Lines below plan.skip reach neither the control nor the viewer.
        for (size_t i = static_cast<size_t>(plan.skip); i < lines.size(); ++i) {
            const TCoreLmScrRec& r = lines[i];
            if (r.Tab) {
                ScrTabStopsUpdate(ScrTabStops, aScrCol);
                view->SetTabStops(ScrTabStops);
            }
            view->AppendLine(Wi(r.S), r.Color);
            // Mirrored to the viewer while the server has a connection, else its unsent text goes.
            CoreInspLink->LogLineToView(r.S, r.Color, r.Tab);
        }
        view->ScrollToEndLater();
    } catch (...) {
        // Lines of this batch not yet appended are not retried.
        scrErrAdd(LngAn("ChybaPriPouzitiR", "!!! Chyba při použití RichEdit "));
    }
    // Runs after a failure too, so drawing resumes. Its own try keeps an exception here from
    // bypassing the two resets below, without which later flushes would return at once.
    try {
        view->SetRedraw(true);
    } catch (...) {
    }
    ScrControlBusy = false;
    ScrFlushRunning = false;
}

