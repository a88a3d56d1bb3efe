#pragma once
// The page "Data" without its widgets: where the settings and data live (folder mode, own
// folder, backup folder), the database values and the data link, the database setup and its
// scripts, the collector's servers with TarvoToCore.ini, the supervision and the administrator's
// mail. Each change goes straight into the model and marks its change area (1, or 8 for the
// supervision and mail); save-all writes it.
#include "configuration/uSetDbSetup.h"
#include "configuration/uSetStart.h"
#include "configuration/uSetTestSend.h"

#include <utility>

class TdmDbAdoGlob;

class TDataPage {
public:
    explicit TDataPage(TSetModel& m) : m_(m) {}

    // ---- "Umístění dat" ----
    // A mode radio ("Common", "Local", "Own"): the folder it selects becomes the folder chosen
    // for the next save.
    TDataFolderView SetFolderMode(const QString& mode, const QString& ownFolderText);
    // The own folder box changed (typed or chosen): the selection of the current mode again.
    TDataFolderView OwnFolderChanged(const QString& ownFolderText);
    void SetBackupDir(const QString& folder);
    // A folder chosen in the dialog, with its final '/'.
    static QString ChosenFolder(const QString& folder);
    void SetBakDataSw(bool on);
    void SetShareDataSw(bool on);

    // ---- "Databáze" ----
    void SetDBName(const QString& v);
    void SetDBUser(const QString& v);
    void SetDBPass(const QString& v);
    void SetDataToDB(bool on);
    void SetNoteToDB(bool on);
    void SetWorkRepToDB(bool on);
    void SetCfgNameDB(const QString& path);
    // The default data link of the program's folder.
    QString DefaultUdlPath() const { return m_.Dirs.AppExeFolder + "Tarvex.udl"; }
    // Writes that data link from the database values (asking before it replaces one).
    bool CreateDefaultUdl();
    // Connects through the data link of the path box: empty when connected, else the reason.
    QString TestConnection(TdmDbAdoGlob& db);

    // What the database steps use: the values of the page.
    TDbCreateParams DbParams(bool widerRights) const;
    // Writes a script; an existing file is replaced only when the user agrees. Reports through
    // the prompt; true when written.
    static bool WriteSqlScript(const QString& path, const QByteArray& bytes);

    // ---- "Další možnosti" ----
    // A port box: its integer is stored; a text that is no integer keeps the previous value,
    // which is returned.
    int SetPort(int32_t TSetGlob::*field, const QString& text, int area);
    void SetApiSw(bool on);
    void SetUdpSw(bool on);
    void SetHttpGet(const QString& v);
    // "Nastavit výchozí možnost": the first adapter's address at the HTTP port (empty without
    // an adapter), stored like a typed value.
    QString DefaultHttpGet();
    // Writes [Glob] HttpGet of the file, leaving its other content; the error text, empty when
    // written. Marks nothing.
    QString WriteTarvoToCore(const QString& path) const;
    QString TarvoToCorePath() const { return m_.Dirs.AppExeFolder + "TarvoToCore.ini"; }

    // ---- "Kontrola sběru dat" and "E-mail správce" ----
    void SetSvcStartServer(bool server);
    void SetErrToAdminEml(bool on);
    // The administrator's mail (area 8); SMTPport and the other numbers through SetPort.
    void SetMail(const TMailFields& f);
    TMailFields Mail() const;

private:
    void changed(int area) { m_.MarkSettingsChanged(area); }
    template <typename T, typename V>
    void set(T TSetGlob::*field, V&& value, int area) {
        m_.D.Glob.*field = std::forward<V>(value);
        changed(area);
    }
    TSetModel& m_;
};
