#pragma once
// The buttons under the workplace and activity lists that act on the whole list: check all,
// uncheck all, delete the checked entries, export, import with its confirmation and
// cancellation, and the export and import settings. Pending entries of an import are drawn
// bold in their colour.
#include "configuration/uActImExSet.h"
#include "configuration/uSetLists.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTreeView;

// What both lists' buttons share: the settings (read from KordelApp.ini at start) and what
// pending imports overwrote.
struct TImExShared {
    TActImExSettings Settings;
    TSetPending Pending;
    QString AppIni;  // KordelApp.ini
};

class TfImExBar : public QWidget {
    Q_OBJECT
public:
    TfImExBar(TSetModel& m, TSetListModel& list, QTreeView* view, TImExShared& shared, QWidget* parent);

    // The file dialogs (save: the export's file); an empty path is a cancelled dialog. Tests
    // put their own answer here.
    std::function<QString(bool save)> ChooseFile;

    void ExportClick();
    void ImportClick();
    void ImpOkClick();
    void ImpCancClick();
    void SelectClick(bool all);
    void SelDelClick();
    void EiSetClick();

private:
    void refresh();
    TSetModel& m_;
    TSetListModel& list_;
    TImExShared& shared_;
    QPushButton* impOk_ = nullptr;
    QPushButton* impCanc_ = nullptr;
};
