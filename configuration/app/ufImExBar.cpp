/*
 * Connects a row of buttons to the free functions that act on a whole list, for either the
 * workplace or the activity list. The handlers that change entries work on the model data and then
 * call refresh(), and the list's modelReset signal in turn sets the confirm and cancel buttons
 * from the import state found in the data. Both bars are given one TImExShared, so settings and
 * remembered import data are common to them. A delegate installed on the list's view draws the
 * entries that still await confirmation.
 */
#include "configuration/app/ufImExBar.h"

#include "configuration/app/ufActImExSet.h"
#include "configuration/app/ufSetDlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Entries of an import not confirmed yet: bold, in the colour of their state.
class TPendingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it fills font and palette from the model; run afterwards,
    // it could overwrite the changes made here. State 0 means nothing is pending, and the row
    // keeps its normal look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int state = index.data(ImportStateRole).toInt();
        if (state == 0) return;
        option->font.setBold(true);
        const QColor c = QColor::fromRgb(PendingRgb(static_cast<uint8_t>(state)));
        option->palette.setColor(QPalette::Text, c);
        // A selected row is painted with HighlightedText, so it needs its own colour. lighter(250)
        // multiplies the HSV value by 2.5, for example 80 becomes 200, which keeps the hue
        // recognisable on the dark selection.
        option->palette.setColor(QPalette::HighlightedText, c.lighter(250));
    }
};

}  // namespace

TfImExBar::TfImExBar(TSetModel& m, TSetListModel& list, QTreeView* view, TImExShared& shared, QWidget* parent)
    : QWidget(parent), m_(m), list_(list), shared_(shared) {
    // Two lists are told apart here: anything other than Units gets the activity names and
    // captions.
    const bool units = list.List() == TSetList::Units;
    setObjectName(units ? "pnlTvkImEx" : "pnlActImEx");
    // The view does not take ownership of a delegate, so the view is made its parent and deletes
    // it.
    view->setItemDelegate(new TPendingDelegate(view));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // Creates, connects and appends in one step, so the order of the calls below is the order on
    // screen. The name gets the list's prefix: "Export" becomes btnTvkExport or btnActExport.
    auto button = [&](const char* name, const QString& text, void (TfImExBar::*slot)()) {
        auto* b = NamedButton(this, (QString(units ? "btnTvk" : "btnAct") + name).toLatin1().constData(), text);
        connect(b, &QPushButton::clicked, this, slot);
        h->addWidget(b);
        return b;
    };
    auto* all = NamedButton(this, units ? "btnTvkSelAll" : "btnActSelAll", u8("Vybrat vše "));
    auto* nic = NamedButton(this, units ? "btnTvkSelNic" : "btnActSelNic", u8("Vybrat \"nic\""));
    connect(all, &QPushButton::clicked, this, [this] { SelectClick(true); });
    connect(nic, &QPushButton::clicked, this, [this] { SelectClick(false); });
    h->addWidget(all);
    h->addWidget(nic);
    button("SelDel", u8("Smazat vybrané"), &TfImExBar::SelDelClick);
    h->addSpacing(16);
    button("Export", u8("Exportovat"), &TfImExBar::ExportClick);
    button("Import", u8("Importovat"), &TfImExBar::ImportClick);
    impOk_ = button("ImpOk", units ? u8("Potvrdit import") : u8("Potvrdit imp."), &TfImExBar::ImpOkClick);
    impCanc_ = button("ImpCanc", units ? u8("Zrušit import") : u8("Zrušit imp."), &TfImExBar::ImpCancClick);
    button("EiSet", u8("Nastavení"), &TfImExBar::EiSetClick);
    h->addStretch(1);

    // A replaceable default: the handlers ask for a path solely through ChooseFile, so another
    // function put here avoids the dialogs altogether.
    ChooseFile = [this](bool save) {
        return save ? QFileDialog::getSaveFileName(this, QString(), "*.csv", QString(), nullptr,
                                                   QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, QString(), "*.csv");
    };
    // A reload from elsewhere (a save's merge, another page) may end what was pending.
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] {
        // The state is read from the data and not tracked in the handlers, so it is also right
        // when the reset had another cause.
        const bool pending = ImportPending(m_.D, list_.List());
        impOk_->setEnabled(pending);
        impCanc_->setEnabled(pending);
    });
    impOk_->setEnabled(false);
    impCanc_->setEnabled(false);
}

void TfImExBar::refresh() { list_.Reload(); }

// The text is built before the file is asked for, so an empty export ends without a dialog. A
// cancelled dialog gives an empty path and nothing is written.
void TfImExBar::ExportClick() {
    const AnsiString text = ExportText(m_.D, list_.List(), shared_.Settings);
    if (text.empty()) return;
    const QString path = ChooseFile(true);
    if (!path.isEmpty()) WriteCsvFile(path, text);
}

void TfImExBar::ImportClick() {
    // shared_.Pending is handed in so that a later confirmation or cancellation, which get the
    // same object, can work with what this import recorded.
    ImportCsvFile(m_.D, list_.List(), shared_.Settings, shared_.Pending, ChooseFile(false));
    refresh();
}

void TfImExBar::ImpOkClick() {
    ConfirmImport(m_, list_.List(), shared_.Pending);
    refresh();
}

void TfImExBar::ImpCancClick() {
    CancelImport(m_.D, list_.List(), shared_.Pending);
    refresh();
}

void TfImExBar::SelectClick(bool all) {
    SetAllChecked(m_, list_.List(), all);
    refresh();
}

void TfImExBar::SelDelClick() {
    DeleteChecked(m_, list_.List());
    refresh();
}

void TfImExBar::EiSetClick() {
    // The last argument tells the dialog which list it was opened from; the settings object is the
    // one that export and import read at each click.
    TfActImExSet::Run(window(), shared_.Settings, shared_.AppIni, list_.List() == TSetList::Activity);
}
