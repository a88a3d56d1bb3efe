/*
 * Turns each edit of the data page into a change of the model and marks the area that the change
 * belongs to. Simple values go through the shared set() helper, while passwords and parsed numbers
 * are assigned directly. The data link and the connection test work on the program's globals, so
 * both first apply the model to them. The readers and file writers (DbParams, Mail,
 * WriteSqlScript, WriteTarvoToCore) leave the model untouched and mark nothing.
 */
#include "configuration/uSetDataPage.h"

#include "common/uAnsiCompat.h"
#include "common/uDataLink.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/u_ARPTx.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Blanks around the number are accepted, so " 502 " gives 502. Callers use v only after true.
bool readInt(const QString& text, int& v) { return AnTryStrToInt(An(text.trimmed()), v); }

void box(const QString& text, plat::PromptIcon icon) {
    plat::ShowMessage(QCoreApplication::applicationName(), text, icon);
}

}  // namespace

// ---- "Umístění dat" ----

TDataFolderView TDataPage::SetFolderMode(const QString& mode, const QString& ownFolderText) {
    // The mode is stored before the check because CheckDataFolder also receives the model. The
    // folder it selects then becomes the one for the next save, so both fields change together.
    m_.Dirs.LogDirModeStr = mode;
    TDataFolderView v = CheckDataFolder(m_, mode, ownFolderText);
    m_.Dirs.CfgGlobDirEdit = v.CoreDirSel;
    changed(1);
    return v;
}

TDataFolderView TDataPage::OwnFolderChanged(const QString& ownFolderText) {
    return SetFolderMode(m_.Dirs.LogDirModeStr, ownFolderText);
}

QString TDataPage::ChosenFolder(const QString& folder) {
    // An empty choice stays empty; with a slash added it would name the root folder. "/data/x"
    // becomes "/data/x/", and a path already ending in "/" is returned as it is.
    if (folder.isEmpty()) return folder;
    return folder.endsWith('/') ? folder : folder + "/";
}

void TDataPage::SetBackupDir(const QString& folder) { set(&TSetGlob::BakDataDir, An(folder), 1); }

void TDataPage::SetBakDataSw(bool on) { set(&TSetGlob::BakDataSw, on, 1); }

void TDataPage::SetShareDataSw(bool on) { set(&TSetGlob::ShareDataSw, on, 1); }

// ---- "Databáze" ----

void TDataPage::SetDBName(const QString& v) { set(&TSetGlob::DBName, An(v), 1); }

void TDataPage::SetDBUser(const QString& v) { set(&TSetGlob::DBUser, An(v), 1); }

void TDataPage::SetDBPass(const QString& v) {
    m_.D.Glob.DBPass.Text = v;  // stored protected by the save
    changed(1);
}

void TDataPage::SetDataToDB(bool on) { set(&TSetGlob::DataToDB, on, 1); }

void TDataPage::SetNoteToDB(bool on) { set(&TSetGlob::NoteToDB, on, 1); }

void TDataPage::SetWorkRepToDB(bool on) { set(&TSetGlob::WorkRepToDB, on, 1); }

void TDataPage::SetCfgNameDB(const QString& path) { set(&TSetGlob::CfgNameDB, An(path), 1); }

bool TDataPage::CreateDefaultUdl() {
    // CreateUdlFile gets no database values as arguments, so the page's current ones are applied
    // to the globals first.
    SetApplyGlobals(m_);
    const bool ok = CreateUdlFile(DefaultUdlPath(), true, false);
    changed(1);
    return ok;
}

QString TDataPage::TestConnection(TdmDbAdoGlob& db) {
    SetApplyGlobals(m_);
    // Released before the attempt so that the test connects with the values just applied, and
    // again afterwards so that the test leaves no connection behind.
    db.ReleaseThreadConnection();
    DbConNextTry = 0.0;  // the user asks now: no hold-off from an earlier failure
    const QString err = db.ConnectToDB();
    db.ReleaseThreadConnection();
    changed(1);
    // Empty means connected to the caller, and trimming would also empty a reason made of blanks,
    // as the hold-off gives; clearing DbConNextTry above must therefore stay before ConnectToDB.
    return err.trimmed();
}

TDbCreateParams TDataPage::DbParams(bool widerRights) const {
    TDbCreateParams p;
    // The kind comes from the data link file itself; one that can't be read counts as SQL Server.
    p.Kind = DataLinkKind(Wi(m_.D.Glob.CfgNameDB));
    p.Database = Wi(m_.D.Glob.DBName);
    p.User = Wi(m_.D.Glob.DBUser);
    p.Password = m_.D.Glob.DBPass.Text;
    p.WiderRights = widerRights;
    return p;
}

bool TDataPage::WriteSqlScript(const QString& path, const QByteArray& bytes) {
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path)) {
        if (!plat::AskYesNo(QCoreApplication::applicationName(),
                            u8("Soubor ") + name + u8(" už existuje.") + "\n" + u8("Chcete soubor přepsat?"),
                            plat::PromptIcon::Error, true))
            return false;
    }
    // Replaced whole: a failed write leaves no half script behind.
    if (bytes.size() > 1 && plat::ReplaceFileAtomic(path, bytes.toStdString())) {
        box(u8("Soubor ") + name + u8(" vytvořen."), plat::PromptIcon::Information);
        return true;
    }
    // Reached by a failed write and also by a script of at most one byte, which is never written.
    // Declining the overwrite returns earlier, without a message.
    box(u8("Chyba při zápisu do souboru") + "\n" + path, plat::PromptIcon::Error);
    return false;
}

// ---- "Další možnosti" ----

int TDataPage::SetPort(int32_t TSetGlob::*field, const QString& text, int area) {
    int v = 0;
    // With 502 stored, "abc" leaves 502 and returns it, so the box can show the valid value again.
    // The area is marked in either case.
    if (readInt(text, v)) m_.D.Glob.*field = v;
    changed(area);
    return m_.D.Glob.*field;
}

void TDataPage::SetApiSw(bool on) { set(&TSetGlob::ApiSw, on, 1); }

void TDataPage::SetUdpSw(bool on) { set(&TSetGlob::UdpSw, on, 1); }

void TDataPage::SetHttpGet(const QString& v) { set(&TSetGlob::HttpGet, An(v), 1); }

QString TDataPage::DefaultHttpGet() {
    // Built from the port held in the model at this moment; a later port change does not update
    // the stored address.
    const QString url = FirstAdapterHttpUrl(m_.D.Glob.HttpPort);
    SetHttpGet(url);
    return url;
}

QString TDataPage::WriteTarvoToCore(const QString& path) const {
    plat::IniFile ini(path);
    if (ini.WriteString("Glob", "HttpGet", m_.D.Glob.HttpGet)) return {};
    return LngWi("NepodariloSeZaps", "Nepodařilo se zapsat do soubou") + "\n" + path;
}

// ---- "Kontrola sběru dat" and "E-mail správce" ----

void TDataPage::SetSvcStartServer(bool server) { set(&TSetGlob::SvcStartServer, server, 8); }

void TDataPage::SetErrToAdminEml(bool on) { set(&TSetGlob::ErrToAdminEml, on, 8); }

void TDataPage::SetMail(const TMailFields& f) {
    TSetGlob& g = m_.D.Glob;
    g.ServerName = An(f.Host);
    g.UserName = An(f.User);
    g.Password.Text = f.Pass;  // stored protected by the save
    int port = 0;
    // Text that is no integer keeps the stored port while the other fields are still taken over;
    // Mail() then returns the kept number.
    if (readInt(f.Port, port)) g.SMTPport = port;
    g.EmlSslOn = f.Ssl;
    g.Authentication = f.Auth;
    g.EmlFrom = An(f.From);
    g.EmlTo = An(f.To);
    g.EmlSubj = An(f.Subj);
    g.EmlBody = An(f.Body);
    changed(8);
}

TMailFields TDataPage::Mail() const {
    const TSetGlob& g = m_.D.Glob;
    TMailFields f;
    f.Host = Wi(g.ServerName);
    f.User = Wi(g.UserName);
    f.Pass = g.Password.Text;
    f.Port = QString::number(g.SMTPport);
    f.Ssl = g.EmlSslOn;
    f.Auth = g.Authentication;
    f.From = Wi(g.EmlFrom);
    f.To = Wi(g.EmlTo);
    f.Subj = Wi(g.EmlSubj);
    f.Body = Wi(g.EmlBody);
    return f;
}
