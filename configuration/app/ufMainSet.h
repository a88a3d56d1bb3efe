#pragma once
// Kordel's main window: the six entity lists on their pages, the pages of the whole-operation
// settings and the data folders, the save buttons with the text of the changed areas, and the
// window's own state in KordelApp.ini. The logic lives in the configuration library; this class
// shows its models and forwards the user's input.
#include "configuration/app/ufImExBar.h"
#include "configuration/uSetLists.h"
#include "configuration/uSetModel.h"
#include "configuration/uSetStart.h"
#include "configuration/uSetUi.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeView;
class TdmDbAdoGlob;
class TfDataPages;
class TfSetInfo;
class TOptionPages;

class TfMainSet : public QMainWindow, public ISetWindow {
    Q_OBJECT
public:
    // Creating the window decides the folders (and writes Ambrel.ini on a first start).
    explicit TfMainSet(const TSetEnv& env, QWidget* parent = nullptr);
    ~TfMainSet() override;

    // The start-up: checks, folders, loading, the window's state. False ends the program.
    bool Init(const QStringList& arguments);

    TSetModel& Model() { return model_; }
    TSetListModel& ListModel(TSetList list) { return *lists_[static_cast<size_t>(list)]; }
    QTreeView* ListView(TSetList list) const { return views_[static_cast<size_t>(list)]; }
    QTabWidget* MainPages() const { return pgcMain_; }
    // The database connection of the program (the hand-made records' rows, the database setup).
    TdmDbAdoGlob* Db() const { return db_.get(); }
    // The texts collected during the start for the information window, and that window.
    const QString& MainStartInfo() const { return mainStartInfo_; }
    TfSetInfo* InfoWindow() const { return info_; }
    // The path of KordelApp.ini.
    QString AppIniPath() const;

    // The save buttons ("Uložit vše" / "Uložit změny v nastavení").
    void SaveClicked(bool all);
    // "Odebrat" on a list's focused node.
    void RemoveFocused(TSetList list);

    // ISetWindow
    void SplashText(const QString& text) override;
    void ProcessMessages() override;
    QString ChooseKordelIni(const QString& folder) override;
    void SaveProgress(int position, int maximum) override;

    void SetSplashLabel(QLabel* label) { splash_ = label; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // "Přidat" of a list (on the workplace page "Přidat skutečné" or "Přidat virtuální") and the
    // editing of the node at row (button "Editovat", double click, Enter): the entity's dialog.
    virtual void AddNode(TSetList list, bool virtualUnit);
    virtual void EditNode(TSetList list, int row);

private:
    QWidget* listPage(TSetList list, const QString& groupCaption);
    void showChanges();
    void showCounts(TSetList list);
    void focusRow(TSetList list, int row);
    void restorePages(const QStringList& arguments);
    void restorePlacement();
    bool writeWindowState();
    void searchChanged(TSetList list);

    TSetModel model_;
    TSetEnv env_;
    std::unique_ptr<TdmDbAdoGlob> db_;
    std::vector<std::unique_ptr<TSetListModel>> lists_;
    std::vector<QTreeView*> views_;
    std::vector<std::array<QLabel*, 3>> countLabels_;
    std::vector<std::array<QPushButton*, 2>> editButtons_;  // Editovat, Odebrat
    QTabWidget* pgcMain_ = nullptr;
    QTabWidget* pgcAct_ = nullptr;
    QTabWidget* pgcCePr_ = nullptr;
    QTabWidget* pgcData_ = nullptr;
    TfDataPages* dataPages_ = nullptr;
    QPushButton* btnSaveAll_ = nullptr;
    QPushButton* btnSaveCh_ = nullptr;
    QLabel* pnl17_ = nullptr;
    QProgressBar* pb1_ = nullptr;
    QLineEdit* edtTvkSel_ = nullptr;
    QLineEdit* edtActSel_ = nullptr;
    QLabel* lblTvkSel_ = nullptr;
    QLabel* lblActSel_ = nullptr;
    TListSearch tvkSearch_, actSearch_;
    TImExShared imex_;  // export and import settings, what pending imports overwrote
    QLabel* splash_ = nullptr;
    TfSetInfo* info_ = nullptr;
    TOptionPages* options_ = nullptr;
    QString mainStartInfo_;
    bool paint1_ = true;
    bool saving_ = false;
};
