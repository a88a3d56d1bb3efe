#pragma once
// The sub-pages of the main window's page "Data": where settings and data live ("Umístění
// dat"), the database with its data link, creation and scripts ("Databáze"), the collector's
// servers and TarvoToCore.ini ("Další možnosti"), the supervision ("Kontrola sběru dat") and the
// administrator's mail ("E-mail správce"). Every change goes through uSetDataPage into the model
// and marks its change area; save-all writes it.
#include "configuration/uSetDataPage.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;
class TfMailFields;

class TfDataPages : public QObject {
    Q_OBJECT
public:
    // Adds the sub-pages to `pages`. db: the program's connection for the database steps.
    TfDataPages(QTabWidget* pages, TSetModel& m, TdmDbAdoGlob* db);

    // Shows the model's values (after loading); marks nothing.
    void Load();

    // The file and folder choices; tests replace them. A save choice gets the proposed path and
    // the filter, a folder choice the folder to start in; empty: cancelled.
    std::function<QString(const QString& proposed, const QString& filter)> ChooseSaveFile;
    std::function<QString(const QString& proposed, const QString& filter)> ChooseOpenFile;
    std::function<QString(const QString& start)> ChooseFolder;

    // The buttons of the database page.
    void CreateDatabase();
    void CreateWorkReports();
    void WriteCreateScript();
    void WriteWorkReportsScript();

private:
    void buildFolders(QWidget* page);
    void buildDatabase(QWidget* page);
    void buildServices(QWidget* page);
    void buildSupervision(QWidget* page);
    void folderMode(const QString& mode);
    void showFolder(const TDataFolderView& v);
    void showStatus(const std::vector<TDbStatus>& list);
    void writeScript(const QString& proposed, const QByteArray& bytes);
    // Connects a control's change to a store unless the page is being filled.
    template <typename Signal, typename W, typename F>
    void onChange(W* w, Signal signal, F store);

    TSetModel& m_;
    TDataPage page_;
    TdmDbAdoGlob* db_;
    QTabWidget* tabs_;
    bool loading_ = false;
    QRadioButton* rbMode_[3] = {};
    QLineEdit* edtCoreDirOwn_ = nullptr;
    QLineEdit* edtLogDataDir_ = nullptr;
    QLabel* lblMove_ = nullptr;
    QLabel* lblDescr_ = nullptr;
    QLabel* lblCommon_ = nullptr;
    QLabel* lblLocal_ = nullptr;
    QLabel* lblAmbrel_ = nullptr;
    QCheckBox* chkBakData_ = nullptr;
    QLineEdit* edtBakDataDir_ = nullptr;
    QCheckBox* chkShareSetDir_ = nullptr;
    QLineEdit* edtDBName_ = nullptr;
    QLineEdit* edtDBUser_ = nullptr;
    QLineEdit* edtDBPass_ = nullptr;
    QCheckBox* chkDataToDb_ = nullptr;
    QCheckBox* chkNoteToDb_ = nullptr;
    QCheckBox* chkWorkRecToDB_ = nullptr;
    QLineEdit* edtCfgNameDB_ = nullptr;
    QLabel* lblUdlDefault_ = nullptr;
    QLabel* lblUdlTest_ = nullptr;
    QCheckBox* chkWiderRights_ = nullptr;
    QLabel* lblDbStatus_[2] = {};
    QCheckBox* chkApiSw_ = nullptr;
    QLineEdit* edtApi_ = nullptr;
    QCheckBox* chkUdpSw_ = nullptr;
    QLineEdit* edtUdp_ = nullptr;
    QLineEdit* edtHttpPort_ = nullptr;
    QLineEdit* edtHttpGet_ = nullptr;
    QRadioButton* rbSvcServer_ = nullptr;
    QRadioButton* rbSvcCore_ = nullptr;
    QLineEdit* edtInspPort_ = nullptr;
    QLineEdit* edtStartCoreTout_ = nullptr;
    QCheckBox* chkErrToAdmin_ = nullptr;
    TfMailFields* mail_ = nullptr;
};
