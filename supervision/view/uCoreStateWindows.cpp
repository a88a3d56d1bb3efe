/*
 * Shows the collector's list answers as rows in three separate windows. Each window builds its
 * grids in the constructor, then publishes itself through a global pointer; from then on Init
 * empties the grids and AddRecvLi feeds them one received line at a time. Row parsing, marking and
 * the test for quiet rows lie in the grid's helpers, while the windows choose headings, widths and
 * colours.
 */
#include "supervision/view/uCoreStateWindows.h"

#include "common/uLanguage.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TfCoreEvtStt* fCoreEvtStt = nullptr;
TfCoreActRun* fCoreActRun = nullptr;
TfCoreHttpCli* fCoreHttpCli = nullptr;

namespace {

// Falls back to the built-in text when no Language object exists, so a window can be built without
// one.
QString tx(const char* key, const char* utf8Default) {
    const QString def = QString::fromUtf8(utf8Default);
    return Language ? Language->WiText(key, def) : def;
}

// The grid is moved from its first parent into the new box, which then owns it together with the
// heading.
QWidget* titled(const QString& title, QWidget* grid, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto* lbl = new QLabel(title, box);
    QFont f = lbl->font();
    f.setBold(true);
    lbl->setFont(f);
    l->addWidget(lbl);
    grid->setParent(box);
    l->addWidget(grid);
    return box;
}

}  // namespace

// The global pointer is set as the last step, so whoever finds it non-null gets a window with its
// grids in place.
TfCoreEvtStt::TfCoreEvtStt(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fCoreEvtStt");
    setWindowTitle(QStringLiteral("Probíhající systémové události a stavy. + Volané akce."));
    const QString place = tx("JmenoPracoviste", "Jméno pracoviště"), state = tx("JmenoStavu", "Jméno stavu"),
                  changed = tx("ZmenaV", "Změna v");
    sg1 = new TStateGrid("sg1", {place, state, tx("Odpocet", "Odpočet"), "Off >>> On", "=== On ===", "On >>> Off", changed},
                         {133, 156, 66, 63, 64, 61, 50}, 16, this);
    sg2 = new TStateGrid("sg2",
                         {place, state, tx("JmenoAkce", "Jméno akce"), tx("Citac", "Čítač"), tx("Vysledek", "Výsledek"),
                          tx("PopisAkce", "Popis akce"), changed},
                         {101, 90, 83, 27, 28, 262, 46}, 16, this);
    sg1->CellColours = [](const TGridRows& rows, size_t r, size_t c, QColor& back, QColor& text) {
        // Columns count from 0, so 3 to 6 are the three transition columns and the time of change;
        // the others keep the background the grid passed in.
        if (c >= 3 && c <= 6) back = StateCellMarked(rows, r, c) ? QColor(0xA6, 0xCA, 0xF0) : QColor(Qt::white);
        text = StateRowQuiet(rows, r) ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black);
    };
    sg2->CellColours = [](const TGridRows& rows, size_t r, size_t, QColor&, QColor& text) {
        text = ActionRowQuiet(rows, r) ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black);
    };
    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName("spl1");
    spl1->addWidget(titled(tx("SystemoveUdalostiAStavy", "Systémové události a stavy"), sg1, spl1));
    spl1->addWidget(titled(tx("Akce", "Akce"), sg2, spl1));
    auto* l = new QVBoxLayout(this);
    l->addWidget(spl1);
    // The wider grid decides, with 640 as the floor: needs of 600 and 700 and a side margin of 9
    // give 700 + 18 = 718.
    resize(std::max({640, sg1->NeededWidth(), sg2->NeededWidth()}) + 2 * l->contentsMargins().left(), 420);
    if (Language) Language->RewriteForm(this);
    fCoreEvtStt = this;
}

void TfCoreEvtStt::Init() {
    sg1->Reset();
    sg2->Reset();
}

// StateLineType returns the leading type and leaves the fields in rest, so "1|..." adds to the
// states and "2|..." to the actions. A line of another type is dropped without a trace.
void TfCoreEvtStt::AddRecvLi(const AnsiString& line) {
    AnsiString rest;
    const int type = StateLineType(line, rest);
    if (type == 1) sg1->AddRecvLi(rest, 0);
    else if (type == 2) sg2->AddRecvLi(rest, 0);
}

TfCoreActRun::TfCoreActRun(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fCoreActRun");
    setWindowTitle(QStringLiteral("Probíhající aktivity"));
    sg2 = new TStateGrid("sg2",
                         {QString(), "ID", tx("Aktivita", "Aktivita"), tx("Pracoviste", "Pracoviště"),
                          tx("Zacatek", "Začátek"), tx("Max", "Max") + "." + tx("Konec", "Konec"),
                          tx("Min", "Min") + "." + tx("Zacatek", "Začátek")},
                         {38, 39, 110, 110, 110, 110, 109}, 18, this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(sg2);
    resize(std::max(660, sg2->NeededWidth()) + 2 * l->contentsMargins().left(), 300);
    if (Language) Language->RewriteForm(this);
    fCoreActRun = this;
}

void TfCoreActRun::Init() { sg2->Reset(); }
// The line goes to the grid whole, because these answers carry no type prefix to strip.
void TfCoreActRun::AddRecvLi(const AnsiString& line) { sg2->AddRecvLi(line, 1); }

TfCoreHttpCli::TfCoreHttpCli(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fCoreHttpCli");
    setWindowTitle(QStringLiteral("HTTP klienti Quillon serveru"));
    sg1 = new TStateGrid("sg1", {QString(), "Ip adresa", QStringLiteral("čas dotazu"), "stav", "HTTP Get"},
                         {64, 88, 108, 119, 346}, 18, this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(sg1);
    resize(std::max(760, sg1->NeededWidth()) + 2 * l->contentsMargins().left(), 300);
    if (Language) Language->RewriteForm(this);
    fCoreHttpCli = this;
}

void TfCoreHttpCli::Init() { sg1->Reset(); }
void TfCoreHttpCli::AddRecvLi(const AnsiString& line) { sg1->AddRecvLi(line, 1); }
