/*
 * Holds the viewer's logic apart from its windows: it reads and saves settings, checks typed
 * values, turns received lines into grid rows and computes log and tab measures. Settings live in
 * globals shared with the supervision; the readers fill them from the ini files, and the save
 * functions write the file first and the globals after it. applyProgram keeps the program name,
 * start path and remote flag in step with the chosen desktop. For the grids GridReset has to come
 * first, because GridAddRecvLi takes its column count from the header row.
 */
#include "supervision/uCoreViewModel.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/SpecialDirs.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

// Choice of program: 1 is Quillon, 2 is Quillon started remotely, other values mean QuillonServer.
// applyProgram changes it together with the globals that depend on it.
int32_t ViewStartDesktop = 1;

namespace {

namespace G = QuillonViewIni::Glob;
QString W(const char* utf8) { return QString::fromUtf8(utf8); }
void log(const QString& text) { Inspektor_AddLiToLogFiOrView(text); }

// The start path of a chosen program: the folder of the path given, and the program's name.
QString startPathFor(const QString& launchPath, const QString& program) {
    // An empty path stays empty, which ViewProgramLabel shows as not set. Otherwise only the
    // folder is kept: /opt/a/Quillon with the program QuillonServer gives /opt/a/QuillonServer.
    if (launchPath.isEmpty()) return {};
    return QFileInfo(launchPath).path() + "/" + program;
}

// Sets the globals that follow from the chosen program and path.
void applyProgram(int desktop, const QString& launchPath) {
    // The file name in launchPath is dropped in favour of the one that fits desktop, so a stored
    // path and a stored choice that disagree are brought together here. CoreAppName has to be set
    // before the path that uses it.
    ViewStartDesktop = desktop;
    CoreAppName = ViewProgramName(desktop);
    InspStartQuillonOrSrvPath = startPathFor(launchPath, CoreAppName);
    InspStartRemote = desktop == 2;
}

}  // namespace

QString QuillonViewIniFile;

QString QuillonViewIniPath() {
    return QuillonViewIniFile.isEmpty() ? plat::ExeSideDir() + "/" + QuillonViewIni::FileName : QuillonViewIniFile;
}

QString ViewProgramName(int desktop) {
    return desktop == 1 || desktop == 2 ? QStringLiteral("Quillon") : QStringLiteral("QuillonServer");
}

void CoreViewReadIni(const QString& path) {
    try {
        const plat::IniFile ini(path);
        const char* g = G::Section;
        InspIfAppStartThenSockConect = ini.ReadBool(g, G::InspIfAppStartThenSockConect, true);
        InspIfSockErrThenReConect = ini.ReadBool(g, G::InspIfSockErrThenReConect, true);
        InspIfSockDiscThenReConect = ini.ReadBool(g, G::InspIfSockDiscThenReConect, true);
        // The only switch here that is off by default: without the key the viewer does not restart
        // a collector that is not running.
        InspIfCoreNotRunThenRestart = ini.ReadBool(g, G::InspIfCoreNotRunThenRestart, false);
        InspIpAdr = ini.ReadStringW(g, G::InspIpAdr, QString());
        InspCliPort = ini.ReadInteger(g, G::InspPort, 8182);
        // Read before the path, because the default path ends in the name of the chosen program.
        const int desktop = ini.ReadInteger(g, G::ViewStartDesktop, 1);
        const QString program = ViewProgramName(desktop);
        const QString launch = plat::ToSlashes(ini.ReadStringW(g, G::LaunchNamePath, AppExeDir + program));
        applyProgram(desktop, launch);
    } catch (const std::exception& e) {
        // Values read before the exception stay in force. The start path falls back to the
        // program's own folder with whatever name CoreAppName holds at that moment.
        log("Exception : " + QString::fromLocal8Bit(e.what()));
        log(W("Chyba při načítání nastavení z : ") + path);
        InspStartQuillonOrSrvPath = AppExeDir + CoreAppName;
    }
}

QString ViewProgramLabel(bool& missing) {
    missing = InspStartQuillonOrSrvPath.isEmpty();
    return missing ? W("!!! Nenastaveno !!!") : QFileInfo(InspStartQuillonOrSrvPath).fileName();
}

QRect FitOnScreen(const QRect& wanted, const QRect& available) {
    // Without a usable screen area the wanted place is returned unchanged.
    if (!available.isValid()) return wanted;
    // The size is cut before the position is clamped, which keeps the upper bound from falling
    // below the lower one, as std::clamp requires. On a 1920 x 1080 area at 0,0 a window of 800 x
    // 600 at 1800,-20 moves to 1120,0. The bounds use left plus width because QRect::right() is
    // one less.
    const int w = std::min(wanted.width(), available.width());
    const int h = std::min(wanted.height(), available.height());
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - h);
    return {x, y, w, h};
}

TWindowPlace ReadWindowPlace(const QString& path, const char* section, const TWindowPlace& def) {
    namespace V = QuillonViewIni;
    const plat::IniFile ini(path);
    TWindowPlace p;
    p.visible = ini.ReadBool(section, V::Visible, def.visible);
    p.top = ini.ReadInteger(section, V::Top, def.top);
    p.left = ini.ReadInteger(section, V::Left, def.left);
    p.width = ini.ReadInteger(section, V::Width, def.width);
    p.height = ini.ReadInteger(section, V::Height, def.height);
    return p;
}

bool WriteWindowPlace(const QString& path, const char* section, const TWindowPlace& place, bool withVisible) {
    namespace V = QuillonViewIni;
    plat::IniFile ini(path);
    return ini.Modify([&](plat::IniDocument& d) {
        // When left out, the key is not touched, so the visibility already in the file survives a
        // save of the position.
        if (withVisible) d.setValue(section, V::Visible, place.visible ? "1" : "0");
        d.setValue(section, V::Top, std::to_string(place.top));
        d.setValue(section, V::Left, std::to_string(place.left));
        d.setValue(section, V::Width, std::to_string(place.width));
        d.setValue(section, V::Height, std::to_string(place.height));
    });
}

// ---- Settings window ----

int RestartMinuteFromEdits(const QString& hour, const QString& minute) {
    // 3 and 30 give 210, and the largest result is 23:59 as 1439. Empty or non-numeric text and
    // 24:00 give -1, which cannot be mistaken for midnight, as that is 0.
    bool okH = false, okM = false;
    const int h = hour.trimmed().toInt(&okH), m = minute.trimmed().toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59) return -1;
    return h * 60 + m;
}

TPathTest QuillonExecExistTest(int code, const QString& path) {
    if (path.isEmpty()) return TPathTest::NotChosen;
    const QFileInfo fi(path);
    const QString want = code == 1 || code == 2 ? QStringLiteral("Quillon") : QStringLiteral("QuillonServer");
    // An existing file under another name is NotFound too: with code 1 a path ending in
    // QuillonServer fails. The comparison is case-sensitive.
    return fi.isFile() && fi.fileName() == want ? TPathTest::Ok : TPathTest::NotFound;
}

QString PathTestText(TPathTest t) {
    switch (t) {
        case TPathTest::Ok: return W("Cesta - OK");
        case TPathTest::NotFound: return W("Soubor nebyl nalezen");
        case TPathTest::NotChosen: return W("Soubor nebyl vybrán");
    }
    return {};
}

QString LaunchPathFor(int desktop, const QString& currentPath) {
    const QString program = ViewProgramName(desktop);
    // With no path yet the program's own folder is assumed; otherwise the folder the user already
    // chose is kept and only the name changes.
    return currentPath.isEmpty() ? AppExeDir + program : startPathFor(currentPath, program);
}

bool LaunchCoreEnabled(bool remoteChosen, bool sharedMissing) { return !remoteChosen && !sharedMissing; }

bool CoreViewSaveOwn(const QString& path, const TViewOwnPage& page, bool& dropConnection) {
    bool portOk = false;
    const int typed = page.port.trimmed().toInt(&portOk);
    // Text that is not a number keeps the port in use, so 80x changes nothing.
    const int port = portOk ? typed : InspCliPort;
    // Compared with the globals before they are overwritten below; later the difference could no
    // longer be seen. Without a connection there is nothing to drop.
    dropConnection = ConnectOkOn && (port != InspCliPort || page.ip != InspIpAdr);
    // A negative desktop means that none was chosen: the current one stays in force and its key is
    // not written.
    const int desktop = page.desktop >= 0 ? page.desktop : ViewStartDesktop;
    // A path that fails the test is replaced by the current start path. That one may still carry
    // the other program's name, which applyProgram corrects below and again when the ini is next
    // read.
    const QString launch =
        QuillonExecExistTest(desktop, page.launchPath) == TPathTest::Ok ? page.launchPath : InspStartQuillonOrSrvPath;
    // Forced off for the remote choice, in the file as well as in memory, whatever the page says.
    const bool restart = desktop != 2 && page.startOrRestart;
    plat::IniFile ini(path);
    const bool ok = ini.Modify([&](plat::IniDocument& d) {
        const char* g = G::Section;
        d.setValue(g, G::InspIpAdr, plat::WideToAnsi(page.ip));
        d.setValue(g, G::InspPort, std::to_string(port));
        if (page.desktop >= 0) d.setValue(g, G::ViewStartDesktop, std::to_string(page.desktop));
        d.setValue(g, G::LaunchNamePath, plat::WideToAnsi(launch));
        d.setValue(g, G::InspIfAppStartThenSockConect, page.connectAtStart ? "1" : "0");
        d.setValue(g, G::InspIfSockErrThenReConect, page.reconnectOnError ? "1" : "0");
        d.setValue(g, G::InspIfSockDiscThenReConect, page.reconnectOnDisconnect ? "1" : "0");
        d.setValue(g, G::InspIfCoreNotRunThenRestart, restart ? "1" : "0");
    });
    // The new values apply in memory even if writing failed; the result is the caller's only sign
    // that they will not survive a restart.
    InspIpAdr = page.ip;
    InspCliPort = port;
    InspIfAppStartThenSockConect = page.connectAtStart;
    InspIfSockErrThenReConect = page.reconnectOnError;
    InspIfSockDiscThenReConect = page.reconnectOnDisconnect;
    InspIfCoreNotRunThenRestart = restart;
    applyProgram(desktop, launch);
    return ok;
}

TSharedPage ReadSharedPage(const QString& path) {
    TSharedPage p;
    // A missing file is answered with a message and usable left as it was, without a log entry;
    // the globals are not touched.
    if (!QFileInfo::exists(path)) {
        p.message = W("Soubor s nastavením chybí.") + '\r' +
                    W("Nastavení se nepoužívá, pokud program spouštíte v jiném účtu nebo počítači, než program pro "
                      "sběr dat.");
        return p;
    }
    QStringList errors;
    try {
        TQuillonServiceIni& s = p.values;
        s.Eml = EmlAdmin;
        const plat::IniFile ini(path);
        ReadQuillonServiceIni(ini, s);
        // The false leaves out the trust checks that the service itself asks for when it reads the
        // same file.
        errors = QuillonServiceIniProblems(ini, s, false);
    } catch (const std::exception& e) {
        errors << "Exception : " + QString::fromLocal8Bit(e.what());
    }
    // One problem makes the whole page unusable. p.values may be partly filled by then, so the
    // caller has to look at usable first.
    if (!errors.isEmpty()) {
        for (const QString& e : errors) log(e);
        log(W("Chyba při načítání nastavení z :"));
        log(path);
        p.message = W("Chyba při čtení souboru s nastavením.") + '\r' +
                    W("Spusťte program Kordel a v záložce \"Celý provoz\", \"Kontrola funkce\" nastvení zkontrolujte a "
                      "znovu uložte");
        return p;
    }
    const TQuillonServiceIni& s = p.values;
    p.usable = true;
    p.startCoreTout = QString::number(s.StartCoreTout);
    p.program = s.SvcStartServer == 1 ? QStringLiteral("QuillonServer") : QStringLiteral("Quillon");
    const TEmlAccount& m = s.Eml;
    auto onOff = [](bool v) { return v ? W("zapnuto") : W("vypnuto"); };
    // The password is never shown.
    p.mailSummary = W("Od  :  ") + m.EmlFrom + '\r' + W("Komu  :  ") + m.EmlTo + '\r' + W("Předmět  :  ") + m.EmlSubj +
                    '\r' + W("Text  :  ") + m.EmlBody + "\r\r" + W("Jméno uživatele  :  ") + m.UserName + '\r' +
                    W("Jméno serveru  :  ") + m.ServerName + '\r' + W("Číslo portu  :  ") +
                    QString::number(m.SMTPport) + '\r' + W("Autentizace  :  ") + onOff(m.Authentication) + '\r' +
                    W("Zabezpečení SSL/TSL  :  ") + onOff(m.EmlSslOn);
    // Reached only when nothing was wrong, so the globals never get half a file. Port and program
    // to start are left alone: the viewer takes those from its own ini.
    InspBeforeTickOKCoreTout = s.StartCoreTout;
    InspErrToAdminEml = s.ErrToAdminEml;
    InspIdleCloseToAdminEml = s.IdleCloseToAdminEml;
    InspIdleReOpenToAdminEml = s.IdleReOpenToAdminEml;
    InspAutoRestartSw = s.InspAutoRestartSw;
    InspAutoRestartTime = s.InspAutoRestartTime;
    EmlAdmin = s.Eml;
    return p;
}

bool CoreViewSaveServicePage(const QString& path, const TQuillonServiceIni& values) {
    const QFileInfo fi(path);
    // The file is only changed here, not created; a missing one is logged and refused.
    if (!fi.exists()) {
        log(W("Neexistuje soubor : ") + path);
        return false;
    }
    try {
        if (!fi.isWritable()) {
            log(W("Nepodařilo se otevřít soubor : ") + path);
            return false;
        }
        plat::IniFile ini(path);
        if (!WriteQuillonServiceIniViewer(ini, values)) {
            log(W("Chyba při zápisu do souboru : ") + path);
            return false;
        }
    } catch (const std::exception& e) {
        log(W("Nepodařilo se otevřít soubor : ") + path);
        log(W("Chyba : ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Follows the successful write, so a failed save leaves the values in memory as they were.
    InspErrToAdminEml = values.ErrToAdminEml;
    InspIdleCloseToAdminEml = values.IdleCloseToAdminEml;
    InspIdleReOpenToAdminEml = values.IdleReOpenToAdminEml;
    InspAutoRestartSw = values.InspAutoRestartSw;
    log(W("Nastavení uloženo do : ") + path);
    log(W("Změna nastavení se projeví po zastavtení a novém spustění služby QuillonService"));
    return true;
}

// ---- State windows ----

void GridReset(TGridRows& rows, const std::vector<QString>& header) {
    // The header and one blank row, which the first received line will fill; until then the grid
    // shows an empty data row.
    rows.assign(2, std::vector<QString>(header.size()));
    rows[0] = header;
}

void GridAddRecvLi(TGridRows& rows, const AnsiString& line, int firstField) {
    if (rows.empty()) return;
    const size_t cols = rows[0].size();
    // Restores the blank row if only the header is left. The header needs at least one column,
    // since the first cell is used without a check.
    if (rows.size() < 2) rows.resize(2, std::vector<QString>(cols));
    // An empty first cell marks the blank row as still free. Once it has a number, further lines
    // get rows of their own.
    if (!rows[1][0].isEmpty()) rows.emplace_back(cols);
    std::vector<QString>& row = rows.back();
    row[0] = QString::number(rows.size() - 1);
    // Fields up to the first empty one, each ended by '|'.
    const QString text = Wi(line) + '|';
    size_t col = static_cast<size_t>(firstField);
    int from = 0;
    // With firstField 1 the line A|B||C puts A into column 1 and B into column 2, then stops at
    // the empty field, so C is not shown. The bar added to the text closes the last field, which
    // would otherwise be lost. Fields beyond the last column are counted but dropped.
    for (int bar; (bar = text.indexOf('|', from)) > from; from = bar + 1) {
        if (col < cols) row[col] = text.mid(from, bar - from);
        ++col;
    }
}

int StateLineType(const AnsiString& line, AnsiString& rest) {
    // 3|a|b gives type 3 and the rest a|b. Without a bar the whole line is the type and the rest
    // is empty. A type that is not a number gives -1, with rest filled all the same.
    const size_t bar = line.find('|');
    const AnsiString type = line.substr(0, bar);
    rest = bar == AnsiString::npos ? AnsiString() : line.substr(bar + 1);
    int t = -1;
    return AnTryStrToInt(type, t) ? t : -1;
}

namespace {
const QString& cell(const TGridRows& rows, size_t row, size_t col) {
    // A shared empty text stands in for cells outside the grid, so the tests below need no size
    // checks of their own.
    static const QString none;
    return row < rows.size() && col < rows[row].size() ? rows[row][col] : none;
}
}  // namespace

bool StateCellMarked(const TGridRows& rows, size_t row, size_t col) {
    bool ok = false;
    // Compared as a number, so 01 or a 1 with blanks around it counts, while empty cells and words
    // do not.
    return col >= 3 && col <= 6 && cell(rows, row, col).trimmed().toInt(&ok) == 1 && ok;
}

bool StateRowQuiet(const TGridRows& rows, size_t row) {
    // Compared as exact text, so the blank row of a fresh grid is not quiet. Row 0 is the header.
    // Column 6 can be marked but has no say here.
    return row >= 1 && cell(rows, row, 3) == "0" && cell(rows, row, 4) == "0" && cell(rows, row, 5) == "0";
}

bool ActionRowQuiet(const TGridRows& rows, size_t row) { return row >= 1 && cell(rows, row, 3) == "Off"; }

// ---- Logs ----

int VisibleLineCount(int clientHeight, int fontPixelHeight) {
    // The font height may be negative, as fonts given by character height are, hence abs; the
    // added 2.7 also keeps the divisor above zero. A height of 400 with font -13 gives 400 / 15.7,
    // cut to 25 lines.
    return static_cast<int>(std::trunc(clientHeight / (std::abs(fontPixelHeight) + 2.7)));
}

int LinesToTrim(int lines, int visible) {
    // Trimming leaves visible - 2 lines: with 25 visible, 30 lines lose 7 and 23 remain, while 23
    // lines lose none.
    if (lines < visible - 1) return 0;
    return std::max(0, lines - (visible - 2));
}

int ScreenLinesToTrim(int lines, int visible) { return std::max(0, lines - (visible - 2)); }

std::array<int, 10> ViewTabStops(const std::array<bool, 10>& switchedOn) {
    // The collector's own screen-log column widths, in characters: date and time, sent or
    // received, its colour, workplace, group, address, port, input, counter, input state.
    static constexpr std::array<int, 10> widths = {25, 20, 0, 30, 25, 18, 10, 8, 12, 40};
    // Stops add up over the columns switched on, at four units per character; a column that is off
    // keeps 0 and takes no room. All on starts 100, 180, 180, 300; with the second off it is 100,
    // 0, 100, 220.
    std::array<int, 10> stops{};
    int pos = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (!switchedOn[i]) continue;
        pos += 4 * widths[i];
        stops[i] = pos;
    }
    return stops;
}
