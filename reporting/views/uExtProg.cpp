#include "reporting/views/uExtProg.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uNameCheck.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/ThreadHandOver.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uWebBro.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <thread>

std::mutex ExtProgOutputLock;
QString ExtProgOutput;
std::atomic<bool> ExtProgRunning{false};
std::atomic<bool> ExtProgEnding{false};

namespace {

IUserMenu* gMenu = nullptr;
IExtProgRes* gRes = nullptr;
IUrlOpener* gOpener = nullptr;
std::thread gWorker;

constexpr int kMaxItems = 9;
constexpr size_t kPipePiece = 2400;
constexpr int kPollMs = 200;

// xdg-open from the PATH; waits until it has handed the address to the browser.
class SystemUrlOpener final : public IUrlOpener {
public:
    bool OpenUrl(const QString& url) override {
        const QString opener = QStandardPaths::findExecutable("xdg-open");
        if (opener.isEmpty()) return false;
        const pid_t pid = plat::SpawnProcess(opener, {url}, QString());
        if (pid == 0) return false;
        while (!plat::WaitChild(pid, kPollMs) && !ExtProgEnding) {
        }
        return true;
    }
};

QString sectionOf(const QString& itemName) { return "ExecItem - " + itemName; }

// Hands text over to the main thread and posts the message that takes it.
void handOver(const QString& text, void (*message)()) {
    {
        std::lock_guard g(ExtProgOutputLock);
        // The characters are copied: an empty string would otherwise share the worker's buffer,
        // which the worker then frees while the main thread reads it.
        ExtProgOutput.append(text.constData(), text.size());
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    plat::HandOverRelease(&ExtProgOutput);
    QMetaObject::invokeMethod(
        app,
        [message] {
            plat::HandOverAcquire(&ExtProgOutput);
            message();
        },
        Qt::QueuedConnection);
}

QString takeOutput() {
    std::lock_guard g(ExtProgOutputLock);
    QString s;
    s.swap(ExtProgOutput);
    return s;
}

void runProgram(const TExtProgCommand& c) {
    plat::ChildOutput child;
    if (c.Program.isEmpty() || !child.Start(c.Program, c.Args, QString())) return;
    // After the program has ended, what it left in the pipe is read for a few more quiet
    // rounds: a process it started may still hold the pipe open, and is not waited for.
    int quietAfterEnd = 0;
    for (;;) {
        std::string bytes;
        int n = 0;
        // Whatever waits is read in pieces before the text goes over; a read never waits for
        // bytes that are not there yet.
        while (bytes.size() < 16 * kPipePiece && (n = child.Read(bytes, kPipePiece, bytes.empty() ? kPollMs : 0)) > 0) {
        }
        if (!bytes.empty()) handOver(plat::AnsiToWide(bytes), MsgExtProgOutput);
        if (n < 0 || ExtProgEnding) break;
        if (bytes.empty() && !plat::ProcessRunning(child.Pid()) && ++quietAfterEnd >= 3) break;
    }
    plat::ProcessRunning(child.Pid());  // reaps it when it has ended
}

void worker(TExtProgCommand c) {
    try {
        if (c.Type == 0) runProgram(c);
        else UrlOpener().OpenUrl(c.Url);
    } catch (const std::exception& e) {
        AddWStrToAlerts("ExtProg : " + QString::fromLocal8Bit(e.what()));
    }
    ExtProgRunning = false;
    handOver(QString(), MsgExtProgEnded);
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

IUserMenu& UserMenu() {
    static IUserMenu none;
    return gMenu ? *gMenu : none;
}
void InstallUserMenu(IUserMenu* menu) { gMenu = menu; }

IExtProgRes& ExtProgRes() {
    static IExtProgRes none;
    return gRes ? *gRes : none;
}
void InstallExtProgRes(IExtProgRes* window) { gRes = window; }

IUrlOpener& UrlOpener() {
    static SystemUrlOpener system;
    return gOpener ? *gOpener : system;
}
void InstallUrlOpener(IUrlOpener* opener) { gOpener = opener; }

// ---- Commands ----

int ExtProgPathType(const QString& execPath) {
    const QString p = execPath.trimmed();
    for (const char* scheme : {"http://", "https://", "file:///"})
        if (p.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return 1;
    return 0;
}

QString ExtProgMomentText(TDateTime date, int minute) {
    const int days = floorDiv(minute, 1440), m = minute - 1440 * days;
    const TDateTime day = std::floor(date) + days;
    return QString::fromLatin1(FormatDateTime("yyyy-mm-dd", day).c_str()) +
           QString::asprintf("T%02d:%02d", m / 60, m % 60);
}

bool ExtProgPeriodNow(TExtProgPeriod& period) {
    const QString from = FtrDayMode == 1 ? lstDayList1.Selected() : lstDayListOd.Selected();
    const QString to = FtrDayMode == 1 ? lstDayList1.Selected() : lstDayListDo.Selected();
    if (!TryFiNameToDate(from, period.FromDate) || !TryFiNameToDate(to, period.ToDate)) return false;
    period.MinFrom = FtrMinFrom;
    period.MinTo = FtrMinTo;
    return true;
}

QStringList ExtProgSplitCommand(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        if (c == '"') {
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                word += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

QString ExtProgUrlWithPeriod(const QString& url, const QString& from, const QString& to) {
    const qsizetype hash = url.indexOf('#');
    QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    if (!base.contains('?')) base += '?';
    else if (!base.endsWith('?') && !base.endsWith('&')) base += '&';
    return base + "MeasureFrom=" + from + "&MeasureTo=" + to + fragment;
}

TExtProgCommand ExtProgCommandFor(const QString& execPath, const TExtProgPeriod& period) {
    TExtProgCommand c;
    const QString from = ExtProgMomentText(period.FromDate, period.MinFrom);
    const QString to = ExtProgMomentText(period.ToDate, period.MinTo);
    const QString path = execPath.trimmed();
    c.Type = ExtProgPathType(path);
    if (c.Type == 1) {
        c.Url = ExtProgUrlWithPeriod(path, from, to);
        c.Text = c.Url;
        return c;
    }
    c.Args = ExtProgSplitCommand(path);
    if (!c.Args.isEmpty()) {
        const QString program = c.Args.takeFirst();
        c.Program = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    }
    c.Args << "from=" + from << "to=" + to;
    c.Text = path + " from=" + from + " to=" + to;
    return c;
}

// ---- Results memo ----

void TExtProgMemo::add(const QString& prefix, const QString& line) { lines_ << prefix + line; }

void TExtProgMemo::SentAdd(const QString& text) {
    for (const QString& line : text.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)) add(">| ", line);
    while (lines_.size() > 20) lines_.removeFirst();
}

void TExtProgMemo::RecvAdd(QString& vs, bool finished) {
    QString text;
    text.swap(vs);
    if (text.isEmpty() && (!finished || open_.isEmpty())) return;
    text.prepend(open_);
    open_.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (i > start) add("<| ", text.mid(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) {
        if (finished) add("<| ", text.mid(start));
        else open_ = text.mid(start);
    }
    if (lines_.size() > 30)
        while (lines_.size() > 20) lines_.removeFirst();
}

void TExtProgMemo::Clear() {
    lines_.clear();
    open_.clear();
}

TExtProgMemo& ExtProgMemo() {
    static TExtProgMemo memo;
    return memo;
}

// ---- Running ----

void SetUserMenu() {
    IUserMenu& menu = UserMenu();
    if (ExecItemNames.isEmpty() || ExecItemLen <= 0) {
        menu.UserMenuShow(false, QString());
        return;
    }
    menu.UserMenuShow(true, ExecMainItem.empty() ? QString("User menu") : Wi(ExecMainItem));
    const int shown = std::min<int>({kMaxItems, static_cast<int>(ExecItemNames.size()), ExecItemLen});
    for (int k = 1; k <= kMaxItems; ++k)
        menu.UserItemShow(k, k <= shown, k <= shown ? ExecItemNames[k - 1] : QString());
}

void miUXClick(const QString& componentName, const QString& name) {
    if (componentName.size() != 4 || !componentName.startsWith("miU")) return;
    const int k = componentName.right(1).toInt();
    if (k < 1 || k > kMaxItems) return;
    QString path;
    if (!ExtProgReadPath(name, path)) {
        plat::ShowMessage("Tarvex", Wi(L_NeCistSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
        return;
    }
    if (path.trimmed().isEmpty()) return;
    if (ExtProgRunning) {
        plat::ShowMessage("Tarvex", LngWi("PredchoziVolani", "Předchozí volání ještě nebylo dokončeno"),
                          plat::PromptIcon::Information);
        return;
    }
    TExtProgPeriod period;
    if (!ExtProgPeriodNow(period)) return;
    const TExtProgCommand command = ExtProgCommandFor(path, period);
    UserMenu().UserItemsEnable(false);
    ExtProgMemo().SentAdd(command.Text);
    ExtProgRes().MemoShow(ExtProgMemo().Lines());
    ExtProgStart(command);
    WebBroSetTarget(WebBroExtProg);
    if (!ExtProgRes().ResVisible()) ExtProgRes().ResShow();
    ExtProgRes().ResCaption("Tarvex - " + name);
    WebBroPagePanelShow(false);
}

void ExtProgStart(const TExtProgCommand& command) {
    // The previous worker has posted its end; only its last steps may still run.
    if (gWorker.joinable()) gWorker.join();
    {
        std::lock_guard g(ExtProgOutputLock);
        ExtProgOutput.clear();
    }
    ExtProgEnding = false;
    ExtProgRunning = true;
    gWorker = std::thread(worker, command);
}

void MsgExtProgOutput() {
    if (!ExtProgRes().ResVisible()) ExtProgRes().ResShow();
    QString text = takeOutput();
    ExtProgMemo().RecvAdd(text);
    ExtProgRes().MemoShow(ExtProgMemo().Lines());
}

void MsgExtProgEnded() {
    UserMenu().UserItemsEnable(true);
    if (!ExtProgRes().ResVisible()) ExtProgRes().ResShow();
    QString text = takeOutput();
    ExtProgMemo().RecvAdd(text, true);
    QString end = ".";
    ExtProgMemo().RecvAdd(end, true);
    ExtProgRes().MemoShow(ExtProgMemo().Lines());
    WebBroPagePanelShow(false);
}

void ExtProgShutdown() {
    ExtProgEnding = true;
    if (gWorker.joinable()) gWorker.join();
}

// ---- Settings dialog ----


bool ExtProgReadPath(const QString& itemName, QString& path) {
    path.clear();
    const QString file = TarvexIniPath();
    if (!QFileInfo::exists(file)) return true;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.close();
    path = Wi(plat::IniFile(file).ReadString(An(sectionOf(itemName)), "ExecPath", ""));
    return true;
}

bool ExtProgSaveSettings(const QString& mainItem, const QStringList& names, const QString& countText,
                         const QString& itemName, const QString& execPath) {
    if (!CheckSettingsName(itemName).isEmpty()) return false;
    for (const QString& n : names)
        if (!CheckSettingsName(n).isEmpty()) return false;
    ExecMainItem = An(mainItem);
    ExecItemNames = names;
    bool number = false;
    const int count = countText.trimmed().toInt(&number);
    if (number) ExecItemLen = count;
    const bool ok = plat::IniFile(TarvexIniPath()).Modify([&](plat::IniDocument& d) {
        d.setValue("Glob", "ExecMainItem", ExecMainItem);
        std::vector<std::pair<std::string, std::string>> list;
        for (qsizetype i = 0; i < names.size(); ++i) list.emplace_back("I" + std::to_string(i), An(names[i]));
        d.rewriteSection("ExecItemList", list);
        d.setValue("Glob", "ExecItemLen", std::to_string(ExecItemLen));
        d.setValue(An(sectionOf(itemName)), "ExecPath", An(execPath));
    });
    SetUserMenu();
    return ok;
}
