#pragma once
// Setting up the database from the page "Data": the database, the application's login and user,
// its rights and the tables `log` and `cfg` (and `WorkReports` on its own), either run at once
// over the connection of the data-link file or written as an SQL script for an administrator.
// The statements come from the database server's dialect; names enter as delimited identifiers
// and the password as an escaped literal, so that no value changes what a statement does. A
// script never holds the password: it names a variable that its tool asks for.
#include "common/uDbSchema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TdmDbAdoGlob;

struct TDbCreateParams {
    TDbKind Kind = TDbKind::MsSql;
    QString Database;  // DBName
    QString User;      // DBUser
    QString Password;  // DBPass (never written into a script)
    // The application's login also owns the database and may change its tables; without it the
    // login may read and write rows, which is all the programs need.
    bool WiderRights = false;
};

// One step of the creation: its statements, run in order (none: nothing to do on this server),
// and what the page shows.
struct TDbCreateStep {
    int No = 0;
    QStringList Sql;
    // Runs connected to the new database (PostgreSQL has no "USE").
    bool OnNewDatabase = false;
    QString ErrText;  // shown in red when the step fails
    QString OkText;   // shown in green when it succeeds (the table steps)
    int Label = 1;    // the status label it writes to
};

// The six steps: database, login, user, rights, table `log`, table `cfg`.
std::vector<TDbCreateStep> DbCreateSteps(const TDbCreateParams& p);
// The step of table `WorkReports`.
TDbCreateStep DbWorkReportsStep(const TDbCreateParams& p);

// The script of the six steps in the server's form, 8-bit text with CR LF: on SQL Server each
// batch is followed by a line "GO" and the password is the sqlcmd variable $(DBPass); on
// PostgreSQL the statements end with ';', "\connect" switches to the new database and the
// password is the psql variable :'DBPass'.
QByteArray DbCreateScript(const TDbCreateParams& p);
QByteArray DbWorkReportsScript(const TDbCreateParams& p);
// The placeholder that stands for the password in a script of the server.
QString DbPasswordPlaceholder(TDbKind kind);

// What the page shows while the steps run, in order: a status label's new text and colour, or
// a server error for a message box.
struct TDbStatus {
    enum class Color { Black, Red, Green };
    int Label = 1;        // 1 or 2; 0 for a message box
    QString Text;
    Color Colour = Color::Black;
};

// The server kind of the data-link file (SQL Server when it cannot be read).
TDbKind DataLinkKind(const QString& udlPath);

// Connects through the data link (db's thread connection; PostgreSQL's later steps through a
// second connection to the new database) and runs the steps, each even when an earlier one
// failed. A failed step shows its text, its server error in a box, and drops the connection so
// that the next use connects again. Nothing is rolled back.
std::vector<TDbStatus> RunDbCreate(TdmDbAdoGlob& db, TDbCreateParams p);
std::vector<TDbStatus> RunDbWorkReports(TdmDbAdoGlob& db, TDbCreateParams p);
