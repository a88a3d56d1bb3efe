#pragma once
// User rights: a password-protected switch that limits the workplaces this program shows,
// reports and raises alarms for. The limit is a filter of this program's view only (records of
// other workplaces are dropped before they reach the day model and the on-line state,
// TvkNameAllowed); the collector still serves every workplace. The dialog TfUserAuth
// ("Monitor výroby - Uživatelské oprávnění") is the state below; its window only shows it.
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>

#include <vector>

// ---- Password ----

// The typed text (8-bit) without blanks (character 32 only) at its end, then at its start.
AnsiString PassNormalize(const AnsiString& typed);
// The stored form of a normalised password: a salted PBKDF2-HMAC-SHA256 hash of its upper-cased
// form (code page 1250 rules), "pbkdf2-sha256$<iterations>$<salt>$<hash>" with base64 salt and
// hash; a new random salt each time. Empty when no random salt could be had.
AnsiString UserPassHash(const AnsiString& normalized);
bool UserPassHashed(const AnsiString& stored);
// The normalised input matches the stored value: its hash, or (a value of an earlier version)
// the plain password, both compared without regard to letter case and in constant time.
bool UserPassMatches(const AnsiString& stored, const AnsiString& normalized);

// ---- Dialog state ----

enum class TAuthColour { None, Red, Teal };

class TUserAuth {
public:
    struct TItem {
        QString Name;
        bool Checked = false;
    };

    // The opening from the main menu: the workplace names of the configuration copy, of the
    // visible list and of the loaded day, each once (exact comparison), ticked when
    // in the visible list; locked when a password is stored; the edit emptied and masked, the
    // check result hidden, the four buttons disabled.
    void Prepare(const QStringList& configNames, const QStringList& dayNames);
    // The workplace names of Kordel.ini's copy ([ModuleNameList] values) and of the loaded day.
    static QStringList ConfigWorkplaces();
    static QStringList DayWorkplaces();

    void ShowStatus();
    void EditChange(const QString& text);
    void TryPass();
    // False when Tarvex.ini could not be written (nothing is then in force).
    bool SavePass();
    bool OnRestr();
    bool OffRestr();
    bool SaveUserSet();
    void SelectAll(bool checked);

    // What the window shows.
    std::vector<TItem> Items;
    QString Edit;         // edtRestrPass
    bool PassOK = false;  // UserRestrPassOK: unlocked in this showing
    QString Lbl2, Lbl3, Lbl9;
    TAuthColour Lbl3Colour = TAuthColour::None, Lbl9Colour = TAuthColour::None;
    bool Lbl9Visible = false;
    bool TryPassEnabled = false, SavePassEnabled = false, OnEnabled = false, OffEnabled = false;

private:
    QStringList ticked() const;
    bool writeOk(bool ok);
};
