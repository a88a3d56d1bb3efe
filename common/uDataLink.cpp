/*
 * Turns OLE DB data-link (.udl) text into a TDataLink and back, and turns a TDataLink into the
 * connection settings of a Qt SQL driver. Reading goes from file bytes through text decoding and
 * the choice of one line to the key=value parser; writing builds the same kind of line and
 * replaces the file whole. The quoting used for writing is what the parser undoes, so the two have
 * to change together. The password is never written to the file; the step to driver settings takes
 * it as a separate argument.
 */
#include "common/uDataLink.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>


namespace {

// The leading ';' is what makes ParseDataLinkText skip this line; without it the line would be
// taken for the init string.
const char* const kCommentLine = "; Everything after this line is an OLE DB initstring";

// Tells whether the parser would change or cut a bare value: ';' ends it, outer blanks are
// trimmed, and a leading quote opens a quoted value. The empty test comes first because front()
// and back() need at least one character.
bool needsQuotes(const QString& v) {
    if (v.isEmpty()) return false;
    // A leading '=' would read as the "==" of a key name.
    return v.contains(';') || v.front().isSpace() || v.back().isSpace() || v.front() == '"' || v.front() == '\'' ||
           v.front() == '=';
}

// Picks the quote character that does not occur in the value, so nothing inside needs escaping.
// Only when both kinds occur are the double quotes doubled: ;a"b'c becomes ";a""b'c", which the
// parser folds back.
QString quoteValue(const QString& v) {
    if (!needsQuotes(v)) return v;
    if (!v.contains('"')) return "\"" + v + "\"";
    if (!v.contains('\'')) return "'" + v + "'";
    return "\"" + QString(v).replace("\"", "\"\"") + "\"";
}

// The byte order mark selects the decoding: FF FE is UTF-16 with the low byte first, EF BB BF is
// UTF-8, and bytes without a mark go through the 8-bit codec.
QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        QByteArray body = bytes.mid(2);
        // A UTF-16 unit takes two bytes, so an odd last byte, as in a truncated file, is dropped.
        if (body.size() % 2) body.chop(1);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    return plat::AnsiToWide(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Host and port of "host", "host:port" or "[v6]:port"; port -1 when none.
bool splitHostPort(const QString& text, QString& host, int& port) {
    QString s = text.trimmed();
    port = -1;
    QString portText;
    if (s.startsWith('[')) {
        int close = s.indexOf(']');
        if (close < 0) return false;
        host = s.mid(1, close - 1);
        QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':')) return false;
            portText = rest.mid(1);
        }
    } else {
        int colon = s.lastIndexOf(':');
        // Only a single colon separates a port. "db:5432" gives host db and port 5432, while "::1"
        // has several colons and is kept whole as the host; an IPv6 address with a port needs the
        // brackets.
        if (colon >= 0 && s.indexOf(':') == colon) {
            host = s.left(colon);
            portText = s.mid(colon + 1);
        } else {
            host = s;
        }
    }
    // A null portText means that no port was given, which leaves port at -1; a port that is given
    // must be 1 to 65535.
    if (!portText.isNull()) {
        bool ok = false;
        int p = portText.toInt(&ok);
        if (!ok || p <= 0 || p > 65535) return false;
        port = p;
    }
    return !host.isEmpty();
}

QString localIfDot(const QString& host) {
    QString h = host.trimmed();
    if (h == "." || h.compare("(local)", Qt::CaseInsensitive) == 0) return "localhost";
    return h;
}

}  // namespace

// Scans the text once, reading a key up to '=' and then a value up to ';'. Unknown keys are
// skipped and a repeated key overwrites the earlier value. The link is cleared first, but on a
// false result it can still hold the other keys that were found, so callers must check the result.
bool ParseDataLinkInitString(const QString& text, TDataLink& link) {
    link = TDataLink{};
    bool haveProvider = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == ';')) ++i;
        if (i >= n) break;
        QString key;
        bool haveEq = false;
        while (i < n) {
            if (text[i] == '=') {
                // A doubled '=' is a literal one inside the key: "a==b=c" reads as key "a=b" with
                // value "c".
                if (i + 1 < n && text[i + 1] == '=') {
                    key += '=';
                    i += 2;
                    continue;
                }
                haveEq = true;
                ++i;
                break;
            }
            if (text[i] == ';') break;
            key += text[i++];
        }
        QString value;
        if (haveEq) {
            while (i < n && text[i].isSpace() && text[i] != '\n') ++i;
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                const QChar q = text[i++];
                while (i < n) {
                    if (text[i] == q) {
                        // A doubled quote stands for one quote character and does not end the
                        // value. Blanks inside quotes are kept, unlike those around a bare value.
                        if (i + 1 < n && text[i + 1] == q) {
                            value += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                while (i < n && text[i] != ';') ++i;
            } else {
                while (i < n && text[i] != ';') value += text[i++];
                value = value.trimmed();
            }
        }
        // Case and runs of blanks in a key do not matter: "Data   SOURCE" matches "data source".
        const QString k = key.simplified().toLower();
        if (k == "provider") {
            link.Provider = value;
            haveProvider = true;
        } else if (k == "data source") {
            link.DataSource = value;
        } else if (k == "initial catalog") {
            link.InitialCatalog = value;
        } else if (k == "user id") {
            link.UserID = value;
        } else if (k == "password") {
            link.Password = value;
        }
    }
    return haveProvider && !link.Provider.isEmpty();
}

// Leaves out link.Password, so a link that is written and read back comes out with an empty
// password.
QString DataLinkInitString(const TDataLink& link) {
    return "Provider=" + quoteValue(link.Provider) + ";Persist Security Info=False;User ID=" +
           quoteValue(link.UserID) + ";Initial Catalog=" + quoteValue(link.InitialCatalog) +
           ";Data Source=" + quoteValue(link.DataSource);
}

bool ParseDataLinkText(const QByteArray& bytes, TDataLink& link) {
    const QStringList lines = decodeText(bytes).split(QRegularExpression("\r\n|\n|\r"));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('[')) continue;
        // The first line that is not blank, a comment or a section header decides the result;
        // later lines are not looked at, even when this one has no provider.
        return ParseDataLinkInitString(line, link);
    }
    link = TDataLink{};
    return false;
}

bool ReadDataLinkFile(const QString& path, TDataLink& link, QString* error) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (error) *error = Wi(L_NeCistSoubor) + " " + path;
        link = TDataLink{};
        return false;
    }
    // A data-link file is a few hundred bytes; anything far larger is not one.
    const QByteArray bytes = f.read(64 * 1024);
    if (!ParseDataLinkText(bytes, link)) {
        if (error) *error = "Provider? " + path;
        return false;
    }
    return true;
}

bool WriteDataLinkFile(const QString& path, const TDataLink& link, QString* error) {
    const QString text = QString("[oledb]\r\n") + kCommentLine + "\r\n" + DataLinkInitString(link) + "\r\n";
    // The explicit length takes exactly the two mark bytes, by which decodeText recognises the
    // file as UTF-16.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Low byte first, whatever the byte order of the machine: U+0159 is written as 59 01.
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    auto fail = [&] {
        if (error) *error = Wi(L_NeZapsSoubor) + " " + path;
        return false;
    };
    QFileInfo info(path);
    if (path.isEmpty() || !plat::ForceDirectories(info.absolutePath())) return fail();
    // Mode 0600 from the start and replaced whole: never readable by others, never seen half
    // written.
    const std::string_view raw(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!plat::ReplaceFileAtomic(info.absoluteFilePath(), raw, 0600)) return fail();
    return true;
}

// Asks before overwriting an existing file. False means either that the user did not answer Yes or
// that the write failed; the failure is shown even when showSuccess is off.
bool CreateUdlFile(const QString& path, bool showSuccess, bool externalCatalog) {
    const QString caption = QCoreApplication::applicationName();
    if (QFileInfo::exists(path)) {
        plat::PromptRequest r;
        r.caption = caption;
        r.text = QString::fromUtf8("Konfigurační soubor už existuje.\rChcete soubor přepsat?");
        r.icon = plat::PromptIcon::Error;
        r.buttons = plat::PromptButtons::YesNo;
        r.systemModal = true;
        if (plat::prompt().ask(r) != plat::PromptAnswer::Yes) return false;
    }
    TDataLink link;
    link.Provider = "SQLOLEDB.1";
    link.DataSource = "localhost";
    link.UserID = DBUser;
    link.InitialCatalog = externalCatalog ? ExtDbName : DBName;
    plat::PromptRequest r;
    r.caption = caption;
    r.systemModal = true;
    if (!WriteDataLinkFile(path, link)) {
        r.text = QString::fromUtf8("Chyba při zápisu do souboru") + "\r" + path;
        r.icon = plat::PromptIcon::Error;
        plat::prompt().ask(r);
        return false;
    }
    if (showSuccess) {
        r.text = QString::fromUtf8("Soubor ") + QFileInfo(path).fileName() + QString::fromUtf8(" vytvořen.");
        r.icon = plat::PromptIcon::Information;
        plat::prompt().ask(r);
    }
    return true;
}

// Braces keep separators in a value from splitting the ODBC connection string. A closing brace
// inside is doubled so that it does not end the value early: a}b becomes {a}}b}.
QString OdbcValue(const QString& value) {
    bool brace = value.contains(';') || value.contains('{') || value.contains('}') || value.contains('=') ||
                 (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!brace) return value;
    return "{" + QString(value).replace("}", "}}") + "}";
}

// The provider name, compared without regard to case, selects the driver. The password comes from
// the argument and link.Password is ignored. Each branch checks its input before filling `out`, so
// after a false result `out` holds only defaults.
bool DataLinkToConnParams(const TDataLink& link, const QString& password, const QString& baseFolder,
                          TDbConnParams& out, QString* error) {
    out = TDbConnParams{};
    const QString prov = link.Provider.trimmed();
    auto is = [&](const char* name) { return prov.compare(name, Qt::CaseInsensitive) == 0; };
    auto startsWith = [&](const char* name) { return prov.startsWith(name, Qt::CaseInsensitive); };
    auto bad = [&](const QString& what) {
        if (error) *error = what;
        return false;
    };

    if (is("SQLOLEDB") || is("SQLOLEDB.1") || startsWith("MSOLEDBSQL") || startsWith("SQLNCLI")) {
        // "host", "host\instance" or "host,port"; "." and "(local)" mean this computer.
        QString server = link.DataSource.trimmed();
        QString port;
        // The port is cut off before the instance: "srv\sql1,1433" gives port 1433, host "srv" and
        // instance "\sql1", which keeps its backslash for joining again.
        int comma = server.indexOf(',');
        if (comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma);
            bool ok = false;
            int p = port.toInt(&ok);
            if (!ok || p <= 0 || p > 65535) return bad("Data Source: " + link.DataSource);
        }
        int slash = server.indexOf('\\');
        QString host = slash >= 0 ? server.left(slash) : server;
        QString instance = slash >= 0 ? server.mid(slash) : QString();
        // An empty host counts as this computer, so "\sql1" becomes "localhost\sql1".
        if (host.trimmed().isEmpty()) host = ".";
        server = localIfDot(host) + instance;
        QString cs = "DRIVER={FreeTDS};SERVER=" + OdbcValue(server);
        if (!port.isEmpty()) cs += ";PORT=" + port;
        cs += ";DATABASE=" + OdbcValue(link.InitialCatalog) + ";UID=" + OdbcValue(link.UserID) +
              ";PWD=" + OdbcValue(password) + ";TDS_Version=7.4";
        out.Kind = TDbKind::MsSql;
        out.Driver = "QODBC";
        // For QODBC the database name carries the whole connection string, password included;
        // UserName and Password of `out` keep their defaults.
        out.DatabaseName = cs;
        out.ConnectOptions = "SQL_ATTR_LOGIN_TIMEOUT=10";
        return true;
    }
    if (is("SQLite")) {
        QString file = plat::ToSlashes(link.DataSource.trimmed());
        if (file.isEmpty()) return bad("Data Source?");
        // A relative path is taken from baseFolder, so the database does not depend on the current
        // directory; with an empty baseFolder the path stays relative.
        if (QDir::isRelativePath(file) && !baseFolder.isEmpty()) file = QDir(baseFolder).absoluteFilePath(file);
        out.Kind = TDbKind::SQLite;
        out.Driver = "QSQLITE";
        out.DatabaseName = file;
        return true;
    }
    if (is("PostgreSQL")) {
        QString host;
        int port = -1;
        if (!splitHostPort(link.DataSource, host, port)) return bad("Data Source: " + link.DataSource);
        out.Kind = TDbKind::PostgreSQL;
        out.Driver = "QPSQL";
        out.HostName = localIfDot(host);
        // Stays -1 when the data source names no port, which Qt reads as the driver's default
        // port.
        out.Port = port;
        out.DatabaseName = link.InitialCatalog;
        out.UserName = link.UserID;
        out.Password = password;
        out.ConnectOptions = "connect_timeout=10";
        return true;
    }
    return bad("Provider: " + link.Provider);
}
