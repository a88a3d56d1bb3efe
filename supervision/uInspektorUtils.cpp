/*
 * Cuts the text received from the collector into lines, sorts each line by its opening tag and
 * parses it into globals that the timer step and the viewer read. Received bytes gather in
 * ConnOnReadString; Inspektor_ReceivedLines takes out whole lines, Inspektor_PreParseTest names
 * their type and Inspektor_ParseReadLine hands them to the matching parser. Good ticks switch off
 * the restart deadlines and move the tick deadline on. Request lines are built here too. Log texts
 * go to the installed view or, without one, to a day file. Mails to the administrator may run on
 * their own threads, whose results wait in a list until the main thread logs them.
 */
#include "supervision/uInspektorUtils.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uInspProtocol.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "common/uXmlUtils.h"
#include "platform/Clock.h"
#include "platform/ServiceManager.h"
#include "platform/SpecialDirs.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

QString InspOwnName = QStringLiteral("QuillonService");
bool InspIsService = true;

QString InspIpAdr;
int32_t InspCliPort = 8182;

bool ConnectOkOn, ConnActiveGo, ConnAnyErrOn;
QString ConnAnyError;
AnsiString ConnOnReadString;
bool ConnAfterActive, ConnAfterConnect, ConnAfterReceive, ConnAfterSockErr, ConnAfterExceptErr, ConnAfterDisconnect,
    ConnAfterDeActive, ConnAfterBtnDisconnect;

AnsiString Inspektor_Tvk_All, Inspektor_Tvk_Con, Inspektor_Tvk_Run;
AnsiString Inspektor_Act_All, Inspektor_Act_Typ, Inspektor_Act_Spd;
AnsiString Inspektor_Tvj_All, Inspektor_Tvj_Run;
AnsiString Inspektor_Mem_All;
AnsiString Inspektor_Cmd_Qui, Inspektor_Cmd_Err, Inspektor_Cmd_Snm, Inspektor_Cmd_Smd, Inspektor_Cmd_Eml,
    Inspektor_Cmd_Svc;
AnsiString Inspektor_CoreUserName, Inspektor_CoreExeName, Inspektor_ServiceName;
uint32_t Inspektor_CoreProcessID;
int64_t Inspektor_CoreWinHandle = -1;
std::array<AnsiString, 4> Inspektor_AppInfoArr;
bool Inspektor_AppInfoOK;
std::array<AnsiString, 4> Inspektor_SysInfoArr;
bool Inspektor_SysInfoOK;
bool Inspektor_InitInfoOk;
int32_t ViewScrMode = 1;
bool Inspektor_AfterGetScrMode, Inspektor_AfterGetServiceStt, Inspektor_AfterSetScrMode, Inspektor_AfterSumAllLi;
AnsiString Inspektor_RecvCmdEmlToAdmin;
bool Inspektor_RecvCmdSendProcHndl;

// While this is -1 a tick has no predecessor to be compared with, so Inspektor_TickParse only
// records its second and passes no verdict on it.
int32_t Inspektor_TickLast = -1;
TDateTime Inspektor_TickTout = MaxDateTime;
bool Inspektor_TickOK;
QString Inspektor_TickToTimer;
// Starting from -1, the first tick brings Inspektor_TickMinSecCnt to 0, so the count then tells
// how many ticks followed the first one.
int32_t Inspektor_TickMinSecCnt = -1, Inspektor_TickMinWriCnt = -1, Inspektor_LastMinWriSum = -1;

AnsiString View_text;
int32_t View_color;
bool View_tab;
TDateTime View_datetime = -1;
bool View_tab_Last, View_tab_First = true, View_text_add;

bool Inspektor_AddStrPrev;

TDateTime InspSockReConectTime = MaxDateTime;
TDateTime InspBeforeRestartCoreTime = MaxDateTime;
TDateTime InspDuringRestartCoreTime = MaxDateTime;
TDateTime InspAfterRestartCoreTime = MaxDateTime;
TDateTime InspBtwStartInitCoreTime = MaxDateTime;
TDateTime InspBeforeTickOKCoreTime = MaxDateTime;
TDateTime InspCoreCloseTestTime = MaxDateTime;
TDateTime InspCoreKillTestTime = MaxDateTime;
TDateTime InspAfterSuspendCoreTime = MaxDateTime;
TDateTime InspAutoRestartDtStart = MaxDateTime;
TDateTime InspAutoRestartDtTestTi = MaxDateTime;
int32_t InspAutoRestartDtTestCnt;
int32_t InspAutoRestartDtTestStt;

int32_t InspBeforeRestartCoreTout = 5000;
int32_t InspDuringRestartCoreTout = 5000;
int32_t InspAfterRestartCoreTout = 1000;
int32_t InspBtwStartInitCoreTout = 2000;
int32_t InspBeforeTickOKCoreTout = 60;
int32_t InspAfterSuspendCoreTout = 2000;
int32_t InspTickTout = 1800;

bool Inspektor_ErrRestartGo;
QString Inspektor_FatalErrStr;
bool Inspektor_Suspended;
QString CoreAppName = QStringLiteral("QuillonServer");

bool InspIfAppStartThenSockConect = true;
bool InspIfSockErrThenReConect = true;
bool InspIfSockDiscThenReConect = true;
bool InspIfCoreNotRunThenRestart = false;
bool InspErrToAdminEml, InspIdleCloseToAdminEml, InspIdleReOpenToAdminEml;
bool InspAutoRestartSw = true;
// 190 minutes after midnight is 03:10 (3 * 60 + 10).
int32_t InspAutoRestartTime = 190;
bool InspSvcStartServer = true;

namespace {

IInspektorView* installedView = nullptr;
// Stands in when no view is installed: its inherited methods do nothing, so callers of
// InspektorView() need no null test. Where the difference matters, as in the log routines,
// InspektorViewInstalled() is asked instead.
IInspektorView noView;

QString W(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void InspektorViewSet(IInspektorView* view) { installedView = view; }
IInspektorView& InspektorView() { return installedView ? *installedView : noView; }
bool InspektorViewInstalled() { return installedView != nullptr; }

// The start values are written twice, in the definitions above and here, so a changed default or a
// new global has to be entered in both places. The own name, the service flag, the address, the
// port, CoreAppName, the installed view and the list of running mails are not touched.
void Inspektor_ResetState() {
    ConnectOkOn = ConnActiveGo = ConnAnyErrOn = false;
    ConnAnyError.clear();
    ConnOnReadString.clear();
    ConnAfterActive = ConnAfterConnect = ConnAfterReceive = ConnAfterSockErr = ConnAfterExceptErr =
        ConnAfterDisconnect = ConnAfterDeActive = ConnAfterBtnDisconnect = false;
    for (AnsiString* s : {&Inspektor_Tvk_All, &Inspektor_Tvk_Con, &Inspektor_Tvk_Run, &Inspektor_Act_All,
                          &Inspektor_Act_Typ, &Inspektor_Act_Spd, &Inspektor_Tvj_All, &Inspektor_Tvj_Run,
                          &Inspektor_Mem_All, &Inspektor_Cmd_Qui, &Inspektor_Cmd_Err, &Inspektor_Cmd_Snm,
                          &Inspektor_Cmd_Smd, &Inspektor_Cmd_Eml, &Inspektor_Cmd_Svc, &Inspektor_CoreUserName,
                          &Inspektor_CoreExeName, &Inspektor_ServiceName, &Inspektor_RecvCmdEmlToAdmin, &View_text})
        s->clear();
    Inspektor_CoreProcessID = 0;
    Inspektor_CoreWinHandle = -1;
    Inspektor_AppInfoArr = {};
    Inspektor_SysInfoArr = {};
    Inspektor_AppInfoOK = Inspektor_SysInfoOK = Inspektor_InitInfoOk = false;
    ViewScrMode = 1;
    Inspektor_AfterGetScrMode = Inspektor_AfterGetServiceStt = Inspektor_AfterSetScrMode = Inspektor_AfterSumAllLi =
        false;
    Inspektor_RecvCmdSendProcHndl = false;
    Inspektor_TickLast = -1;
    Inspektor_TickTout = MaxDateTime;
    Inspektor_TickOK = false;
    Inspektor_TickToTimer.clear();
    Inspektor_TickMinSecCnt = Inspektor_TickMinWriCnt = Inspektor_LastMinWriSum = -1;
    View_color = 0;
    View_tab = View_tab_Last = View_text_add = false;
    View_tab_First = true;
    View_datetime = -1;
    Inspektor_AddStrPrev = false;
    // MaxDateTime is the "off" mark that InspPhasesOff compares with exactly; a zero here would be
    // a time long past, not a switched-off deadline.
    for (TDateTime* d : {&InspSockReConectTime, &InspBeforeRestartCoreTime, &InspDuringRestartCoreTime,
                         &InspAfterRestartCoreTime, &InspBtwStartInitCoreTime, &InspBeforeTickOKCoreTime,
                         &InspCoreCloseTestTime, &InspCoreKillTestTime, &InspAfterSuspendCoreTime,
                         &InspAutoRestartDtStart, &InspAutoRestartDtTestTi})
        *d = MaxDateTime;
    InspAutoRestartDtTestCnt = InspAutoRestartDtTestStt = 0;
    InspBeforeRestartCoreTout = 5000;
    InspDuringRestartCoreTout = 5000;
    InspAfterRestartCoreTout = 1000;
    InspBtwStartInitCoreTout = 2000;
    InspBeforeTickOKCoreTout = 60;
    InspAfterSuspendCoreTout = 2000;
    InspTickTout = 1800;
    Inspektor_ErrRestartGo = false;
    Inspektor_FatalErrStr.clear();
    Inspektor_Suspended = false;
    InspIfAppStartThenSockConect = InspIfSockErrThenReConect = InspIfSockDiscThenReConect = true;
    InspIfCoreNotRunThenRestart = false;
    InspErrToAdminEml = InspIdleCloseToAdminEml = InspIdleReOpenToAdminEml = false;
    InspAutoRestartSw = true;
    InspAutoRestartTime = 190;
    InspSvcStartServer = true;
}

// Tests for the exact MaxDateTime mark and not against the present time, so a phase whose deadline
// has already passed still counts as on until something sets it back.
bool InspPhasesOff() {
    return InspBeforeRestartCoreTime == MaxDateTime && InspDuringRestartCoreTime == MaxDateTime &&
           InspAfterRestartCoreTime == MaxDateTime && InspBtwStartInitCoreTime == MaxDateTime &&
           InspBeforeTickOKCoreTime == MaxDateTime;
}

TDateTime InspNowPlusMs(TDateTime now, int64_t ms) { return IncMilliSecond(now, ms); }

// ---- Request lines ----

const char* const QueNameHndl = "<que> <name usr=\"\" prg=\"\" svc=\"\" /> <hndl pro=\"\" win=\"\" /> </que>\r\n";
const char* const QueApp = "<que> <app /> </que>\r\n";
const char* const QueSys = "<que> <sys /> </que>\r\n";
const char* const QueSst = "<que> <sst /> </que>\r\n";
const char* const QuePpa = "<que> <ppa /> </que>\r\n";
const char* const QueHtk = "<que> <htk /> </que>\r\n";
// The replies to these four elements are put by storeAnswer into the Inspektor_Tvk_,
// Inspektor_Act_, Inspektor_Tvj_ and Inspektor_Mem_ globals.
const char* const QueSumAll =
    "<que> <tvk all=\"\" con=\"\" run=\"\" /> <act all=\"\" typ=\"\" spd=\"\" /> <tvj all=\"\" run=\"\" /> "
    "<mem all=\"\" /> </que>\r\n";
const char* const QueQuit = "<que> <cmd quit=\"\" /> </que>\r\n";

namespace {

// Only the value is escaped; the name goes in as it is and must already be a valid attribute name.
// QueScrMode(2), for example, yields a cmd element with scrmode="2". The blank after the closing
// quote belongs to the line format: attrValue, too, knows the end of a value by a quote and a
// blank.
AnsiString cmdLine(std::string_view name, std::string_view value) {
    return "<que> <cmd " + AnsiString(name) + "=\"" + InspAttrEsc(value) + "\" /> </que>\r\n";
}

}  // namespace

AnsiString QueCmdProc(std::string_view name, std::string_view value) { return cmdLine(name, value); }
AnsiString QueCmdErrProc(std::string_view letter) { return cmdLine("err", letter); }
AnsiString QueCmdSvcProc(std::string_view text) { return cmdLine("svc", text); }
AnsiString QueCmdEmlProc(std::string_view text) { return cmdLine("eml", text); }
AnsiString QueScrMode(int mode) { return cmdLine("scrmode", AnIntToStr(mode)); }

// QueSelfNameFunc lives with the process control, which knows the process this client started.

// ---- Parse ----

namespace {

constexpr auto npos = std::string_view::npos;

// The value of name="..." up to the next quote followed by a blank; false when absent.
bool attrValue(std::string_view line, std::string_view name, AnsiString& value) {
    const AnsiString key = AnsiString(name) + "=\"";
    // A hit in the middle of a longer name is passed over: looking for text in a line with
    // context="x" text="y" skips the first hit, because the character before it is not a blank. A
    // hit at position 0 is accepted.
    size_t p = line.find(key);
    // Only a whole attribute name: a blank in front of it.
    while (p != npos && p > 0 && line[p - 1] != ' ') p = line.find(key, p + 1);
    if (p == npos) return false;
    const size_t from = p + key.size();
    // A quote not followed by a blank is taken as part of the value, so a"b stays whole. The last
    // attribute therefore needs a blank between its quote and the end of the element, or it counts
    // as absent.
    const size_t cq = line.find("\" ", from);
    if (cq == npos) return false;
    // The output is written only on success; on a false return the caller's variable keeps what it
    // held before.
    value = XmlUnEscAn(line.substr(from, cq - from));
    return true;
}

// Expects a value that is already unescaped. Plain attributes overwrite their global, while lin
// attributes add one entry to a list, which is why clearListOf has to run before the first of
// them. Combinations not listed here are ignored.
void storeAnswer(int elem, int attr, const AnsiString& v) {
    IInspektorView& view = InspektorView();
    switch (elem) {
        case itTvk:
            if (attr == iaAll) Inspektor_Tvk_All = v;
            else if (attr == iaCon) Inspektor_Tvk_Con = v;
            else if (attr == iaRun) Inspektor_Tvk_Run = v;
            break;
        case itAct:
            if (attr == iaAll) Inspektor_Act_All = v;
            else if (attr == iaSpd) Inspektor_Act_Spd = v;
            else if (attr == iaTyp) Inspektor_Act_Typ = v;
            break;
        case itTvj:
            if (attr == iaAll) Inspektor_Tvj_All = v;
            else if (attr == iaRun) Inspektor_Tvj_Run = v;
            break;
        case itMem:
            if (attr == iaAll) Inspektor_Mem_All = v;
            break;
        case itCmd:
            if (attr == iaQuit) Inspektor_Cmd_Qui = v;
            else if (attr == iaErr) Inspektor_Cmd_Err = v;
            else if (attr == iaSelfname) Inspektor_Cmd_Snm = v;
            else if (attr == iaScrmode) Inspektor_Cmd_Smd = v;
            else if (attr == iaSvc) Inspektor_Cmd_Svc = v;
            else if (attr == iaEml) Inspektor_Cmd_Eml = v;
            break;
        case itSst:
        case itPpa:
        case itHtk:
            if (attr == iaLin) view.StateListAdd(elem, v);
            break;
        case itApp:
            if (attr == iaLin) Inspektor_AppInfoAdd(v);
            break;
        case itSys:
            if (attr == iaLin) Inspektor_SysInfoAdd(v);
            break;
        case itName:
            if (attr == iaUsr) Inspektor_CoreUserName = v;
            else if (attr == iaPrg) Inspektor_CoreExeName = v;
            else if (attr == iaSvc) {
                // The flag is raised for an empty name as well: it says that the answer has come,
                // not that a service name is known.
                Inspektor_ServiceName = v;
                Inspektor_AfterGetServiceStt = true;
            }
            break;
        case itHndl:
            // A value that cannot be read as a number becomes 0, the same as "not answered yet".
            if (attr == iaPro) Inspektor_CoreProcessID = AnStrToUIntDef(v, 0);
            else if (attr == iaWin) {
                // The arrival of win completes the start information, whatever its value: an
                // unreadable number stores -1 and still raises Inspektor_InitInfoOk. In the
                // request QueNameHndl, win is the last attribute asked for.
                Inspektor_CoreWinHandle = AnStrToIntDef(v, -1);
                Inspektor_InitInfoOk = true;
            }
            break;
        default:
            break;
    }
}

// Clears the list a first lin of an answer fills.
void clearListOf(int elem) {
    if (elem == itSst || elem == itPpa || elem == itHtk) InspektorView().StateListInit(elem);
    else if (elem == itApp) Inspektor_AppInfoInit();
    else if (elem == itSys) Inspektor_SysInfoInit();
}

// "hh:nn:ss" of now.
QString stamp() { return QString::fromLatin1(FormatDateTime("hh:nn:ss", Now(), vFmtISO)); }

}  // namespace

int Inspektor_PreParseTest(std::string_view buffer) {
    // A line still being received has no type yet, even when its beginning is already
    // recognisable. Callers therefore pass the line with its CR LF.
    if (buffer.find("\r\n") == npos) return iltNone;
    // Most of the beginnings end in a blank, so that a longer element name starting with the same
    // letters does not match. The comparison is made at position 0 only; leading blanks make a
    // line iltNone.
    static const std::pair<std::string_view, int> starts[] = {
        {"<answ>", iltAnsw}, {"<report ", iltReport}, {"<tick ", iltTick}, {"<state ", iltState}, {"<cmd ", iltCmd}};
    for (const auto& [s, t] : starts)
        if (buffer.substr(0, s.size()) == s) return t;
    return iltNone;
}

bool Inspektor_InspCliSckParse(std::string_view line) {
    try {
        // A line of another kind is no failure: it stores nothing and returns true.
        if (line.substr(0, 6) != "<answ>") return true;
        // Counts for the whole line, not per element. With two lin values "a" and "b", the first
        // clears the list and adds "a", the second only adds "b". If the line's first attribute is
        // not lin, no list is cleared and later lin values are added to what is there.
        bool firstAttr = true;
        // Position 5 is the closing bracket of the opening answ tag, so the walk begins with the
        // elements inside it.
        TInspElementWalk walk(line, 5);
        while (walk.NextElement()) {
            const int elem = walk.Tag();
            while (walk.NextAttr()) {
                const int attr = walk.Attr();
                // Code 0 ends the reading of this element's attributes; the outer loop then goes
                // on to ask for the next element.
                if (attr == 0) break;
                if (firstAttr && attr == iaLin) clearListOf(elem);
                firstAttr = false;
                storeAnswer(elem, attr, XmlUnEscAn(walk.Value()));
            }
        }
        return true;
    } catch (const std::exception& e) {
        // Values stored before the exception stay in their globals, so a false return can leave an
        // answer half taken over.
        Inspektor_AddLiToLogFiOrView("InspCliSckParse :Exception : " + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

int Inspektor_CoreViweReportParse(std::string_view line) {
    if (line.substr(0, 8) != "<report ") return 0;
    // Text and time are reset for each report, but View_color and View_tab are not: a report
    // without these attributes keeps the values of the one before.
    View_text.clear();
    View_datetime = -1;
    // Attributes that begin at or after the first end of an element are not read. Without such an
    // end the whole line is searched.
    const size_t end = line.find("/>");
    bool text = false;
    size_t ap = 0;
    for (;;) {
        const TInspAttrFound a = InspNextAttr(line, ap);
        if (!a.found || (end != npos && a.nameStart >= end)) break;
        if (a.name == "text") {
            AnsiString decoded;
            // Text that does not decode is shown as received instead of being lost.
            View_text = TryDeCodeString(a.value, decoded) ? decoded : AnsiString(a.value);
            text = true;
        } else if (a.name == "color") {
            View_color = AnStrToIntDef(a.value, 0);
        } else if (a.name == "tab") {
            View_tab = a.value == "1";
        } else if (a.name == "time") {
            // The locale's form, as the system always read it, or the ISO form of the files.
            const AnsiString t = XmlUnEscAn(a.value);
            TDateTime dt = -1;
            // The second form is tried only when the first fails, so a text valid in both is read
            // by the locale's rules. If neither fits, the time counts as absent (-1).
            View_datetime = TryStrToDateTime(t, dt) || TryStrToDateTime(t, dt, vFmtISO) ? dt : -1;
        } else {
            // An unknown attribute ends the reading, so text, color, tab or time standing behind
            // it is not seen.
            break;
        }
        ap = a.next;
    }
    // The presence of the attribute decides, not its content: an empty text also gives 1.
    if (text) return 1;
    return View_datetime > 0 ? 2 : 0;
}

void Inspektor_TickParse(std::string_view line) {
    // The minimum of 13 characters makes positions 11 and 12 readable. The opening up to the quote
    // of sec takes positions 0 to 10, so the two digits follow directly; this holds only while sec
    // is the first attribute and has a leading zero, as in sec="07".
    if (line.find("sec=\"") == npos || line.size() < 13) return;
    const char d1 = line[11], d2 = line[12];
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return;
    const int sec = (d1 - '0') * 10 + (d2 - '0');
    const TDateTime now = Now();
    if (Inspektor_TickLast >= 0) {
        // Seconds run 58, 59, 0, 1, hence the separate case for the turn of the minute. A repeated
        // or skipped second goes to the other branch.
        if (sec == Inspektor_TickLast + 1 || (Inspektor_TickLast == 59 && sec == 0)) {
            Inspektor_TickToTimer += '.';
            Inspektor_TickOK = true;
            // One tick is not enough to end the start phases: it takes two in unbroken order,
            // since the first only sets Inspektor_TickLast. From here on InspPhasesOff() is true
            // until a phase is set again.
            InspBeforeRestartCoreTime = InspDuringRestartCoreTime = InspAfterRestartCoreTime =
                InspBtwStartInitCoreTime = InspBeforeTickOKCoreTime = MaxDateTime;
            // The recovery is reported once per restart, as the flag is dropped right after. The
            // mail goes out without waiting, so a slow mail server does not hold up the reading of
            // further lines.
            if (Inspektor_ErrRestartGo) {
                const QString text = CoreAppName + W(" znovu pracuje");
                Inspektor_AddLiToLogFiOrView(text);
                if (InspIdleReOpenToAdminEml) Inspektor_MailToAdmin(text);
            }
            Inspektor_ErrRestartGo = false;
        } else {
            // A gap is only noted in the trace; Inspektor_TickOK and the phase deadlines stay as
            // they were.
            Inspektor_TickToTimer += '-';
        }
        AnsiString wri;
        // Writes are counted for ticks out of order too, but not for the first tick after a reset.
        // A tick 08 after 07 with wri="3" adds ".3" to the trace and 3 to the minute's sum; a
        // zero, negative or unreadable number adds nothing.
        if (attrValue(line, "wri", wri)) {
            const int n = AnStrToIntDef(wri, 0);
            if (n > 0) {
                Inspektor_TickToTimer += QString::number(n);
                Inspektor_TickMinWriCnt += n;
            }
        }
    }
    ++Inspektor_TickMinSecCnt;
    Inspektor_TickLast = sec;
    // Any tick with a readable second moves the deadline, even one out of order; malformed lines
    // have returned above and do not. With the default of 1800 ms, a tick at 07.000 s allows the
    // next until 08.800 s.
    Inspektor_TickTout = InspNowPlusMs(now, InspTickTout);
    InspektorView().TickShown(sec);
}

void Inspektor_StateParse(std::string_view line) {
    AnsiString v;
    if (attrValue(line, "scrmode", v)) {
        // Comparing with whole strings keeps ViewScrMode within 0 to 2 and makes the one-digit
        // conversion valid. Any other value leaves both the mode and the flag alone. The service
        // attribute is looked at only when scrmode is absent.
        if (v == "0" || v == "1" || v == "2") {
            ViewScrMode = v[0] - '0';
            Inspektor_AfterGetScrMode = true;
        }
    } else if (attrValue(line, "service", v) && v == "on") {
        // The line carries just "on", so the name is filled in here as a constant; other values
        // change nothing.
        Inspektor_ServiceName = "QuillonService";
        Inspektor_AfterGetServiceStt = true;
    }
}

void Inspektor_CmdParse(std::string_view line) {
    AnsiString v;
    // Only notes the request in a global. An empty eml_test counts as none, and the line is then
    // tested for proc_hndl, of which only the presence matters, not the value. A line carrying
    // both is taken as a mail test.
    if (attrValue(line, "eml_test", v) && !v.empty()) {
        Inspektor_RecvCmdEmlToAdmin = v;
    } else if (line.find(" proc_hndl=\"") != npos) {
        Inspektor_RecvCmdSendProcHndl = true;
    }
}

void Inspektor_ParseReadLine(int type, std::string_view line) {
    IInspektorView& view = InspektorView();
    switch (type) {
        case iltAnsw:
            // Answers, state and command lines go to the debug list before parsing, so they are
            // visible there even when the parse fails. Reports and ticks are left out.
            view.DebugAdd(AnsiString(line));
            if (Inspektor_InspCliSckParse(line)) view.AnswerParsed();
            break;
        case iltReport:
            // A report with only a time (result 2) has already set View_datetime, but raises no
            // flag and does not reach the view.
            if (Inspektor_CoreViweReportParse(line) == 1) {
                if (View_tab != View_tab_Last || View_tab_First) {
                    View_tab_Last = View_tab;
                    View_tab_First = false;
                }
                View_text_add = true;
                view.ReportLine();
            }
            break;
        case iltTick:
            Inspektor_TickParse(line);
            break;
        case iltState:
            view.DebugAdd(AnsiString(line));
            Inspektor_StateParse(line);
            break;
        case iltCmd:
            view.DebugAdd(AnsiString(line));
            Inspektor_CmdParse(line);
            break;
        default:
            break;
    }
}

void Inspektor_ReceivedLines() {
    try {
        for (;;) {
            const size_t cr = ConnOnReadString.find("\r\n");
            if (cr == AnsiString::npos) break;
            // The line keeps its CR LF because Inspektor_PreParseTest demands it. It is copied out
            // and removed from the buffer before any handler runs, so no line is handled twice.
            const AnsiString line = ConnOnReadString.substr(0, cr + 2);
            ConnOnReadString.erase(0, cr + 2);
            InspektorView().LineReceived(line);
            const int type = Inspektor_PreParseTest(line);
            if (type != iltNone) Inspektor_ParseReadLine(type, line);
        }
        // Only an unfinished rest is measured here; a whole line of more than 300 characters has
        // been parsed above. After the drop, the remainder of such a text is read as the beginning
        // of a new line when it arrives, and normally has no known type.
        if (ConnOnReadString.size() > InspMaxLine) {
            Inspektor_AddLiToLogFiOrView("?!?" + Wi(ConnOnReadString.substr(0, 50)) + "?!?");
            ConnOnReadString.clear();
        }
    } catch (const std::exception& e) {
        // An exception drops everything still in the buffer, including whole lines behind the one
        // that failed, so the loop does not meet the same text again.
        ConnOnReadString.clear();
        Inspektor_AddLiToLogFiOrView("Error if ConnAfterReceive : " + QString::fromLocal8Bit(e.what()));
    }
    // Stays raised while part of a line is waiting, so that the buffer is looked at again in a
    // later step.
    ConnAfterReceive = !ConnOnReadString.empty();
}

// Reads the line on its own and changes none of the globals, so it can be called before or after
// the real parse.
QString Inspektor_LineStatusText(std::string_view line) {
    AnsiString v;
    switch (Inspektor_PreParseTest(line)) {
        case iltAnsw: {
            static const std::pair<const char*, const char*> parts[] = {
                {"tvk", "pracoviště"}, {"act", "aktivity"},      {"tvj", "klienti"},
                {"mem", "paměť"},      {"cmd", "příkaz"},        {"sst", "systémové stavy a akce"},
                {"ppa", "probíhající aktivity"}, {"htk", "HTTP klienti"}, {"app", "program"},
                {"sys", "počítač"},    {"name", "jméno programu"}, {"hndl", "číslo procesu"}};
            QStringList said;
            // The words come in the order of the table, not in that of the answer, and each at
            // most once, however often the element occurs.
            for (const auto& [element, words] : parts)
                if (line.find(" <" + std::string(element) + " ") != npos) said << QString::fromUtf8(words);
            return said.isEmpty() ? QString() : QString::fromUtf8("Odpověď: ") + said.join(", ");
        }
        case iltReport: {
            if (!attrValue(line, "text", v)) return {};
            AnsiString decoded;
            const QString text = Wi(TryDeCodeString(v, decoded) ? decoded : v);
            // Line breaks and runs of blanks are folded into single blanks, so the text fits on
            // one line.
            return text.simplified();
        }
        case iltTick: {
            // Uses the same fixed positions as Inspektor_TickParse but does not check that they
            // hold digits.
            if (line.size() < 13) return {};
            QString text = QString::fromUtf8("Kontrolní signál: ") + QString::fromLatin1(line.substr(11, 2).data(), 2) + " s";
            if (attrValue(line, "wri", v) && AnStrToIntDef(v, 0) > 0)
                text += QString::fromUtf8(", zápisů: ") + Wi(v);
            return text;
        }
        case iltState:
            if (attrValue(line, "scrmode", v)) {
                if (v == "0") return QString::fromUtf8("Způsob zobrazení: zastavení aktualizací");
                if (v == "1") return QString::fromUtf8("Způsob zobrazení: souhrnný");
                if (v == "2") return QString::fromUtf8("Způsob zobrazení: detailní");
            } else if (attrValue(line, "service", v) && v == "on") {
                return QString::fromUtf8("Hlavní kontrolní program: QuillonService");
            }
            return {};
        case iltCmd:
            if (attrValue(line, "eml_test", v) && !v.empty())
                return QString::fromUtf8("Žádost o testovací e-mail správci");
            if (line.find("proc_hndl") != npos) return QString::fromUtf8("Žádost o číslo procesu");
            return {};
        default:
            return {};
    }
}

// ---- App and sys lists ----

namespace {

// An empty string marks a free slot, and texts fill the slots in order of arrival. That is why an
// empty text is stored as a blank: otherwise the next one would take its place and move under the
// wrong label. The fourth text raises the flag; a fifth finds no slot and is ignored.
void infoAdd(std::array<AnsiString, 4>& arr, bool& ok, const AnsiString& text) {
    for (size_t i = 0; i < arr.size(); ++i)
        if (arr[i].empty()) {
            arr[i] = text.empty() ? AnsiString(" ") : text;  // an empty line still takes its slot
            if (i + 1 == arr.size()) ok = true;
            return;
        }
}

void infoShow(const std::array<AnsiString, 4>& arr, const char* const labels[4]) {
    for (size_t i = 0; i < arr.size(); ++i) Inspektor_AddLiToLogFiOrView(QString::fromLatin1(labels[i]) + Wi(arr[i]));
}

}  // namespace

// Empties the slots only; Inspektor_AppInfoOK keeps its value.
void Inspektor_AppInfoInit() { Inspektor_AppInfoArr = {}; }
void Inspektor_AppInfoAdd(const AnsiString& text) { infoAdd(Inspektor_AppInfoArr, Inspektor_AppInfoOK, text); }
void Inspektor_AppInfoShow() {
    static const char* const labels[4] = {"Path : ", "Version : ", "User : ", "Restart : "};
    infoShow(Inspektor_AppInfoArr, labels);
}
void Inspektor_SysInfoInit() { Inspektor_SysInfoArr = {}; }
void Inspektor_SysInfoAdd(const AnsiString& text) { infoAdd(Inspektor_SysInfoArr, Inspektor_SysInfoOK, text); }
void Inspektor_SysInfoShow() {
    static const char* const labels[4] = {"ComputerName : ", "AppDataDir : ", "CfgGlobDir : ", "Launcher : "};
    infoShow(Inspektor_SysInfoArr, labels);
}

// ---- Supervision log ----

void Inspektor_AddLiToLogFiOrView(const QString& text) {
    // Exceptions end here because this routine is itself called from exception handlers, where
    // another throw would escape.
    try {
        if (InspektorViewInstalled()) {
            InspektorView().LogLineAdd(stamp() + " " + text);
        } else {
            // An open partial line in the file has to be ended first, or the new time stamp would
            // land in the middle of it. The view is given whole lines and needs no such step.
            if (Inspektor_AddStrPrev) ServiceLogAddStr("\r\n");
            ServiceLogAddLi(An(text));
        }
    } catch (...) {
    }
    Inspektor_AddStrPrev = false;
}

void Inspektor_AddStrToLogFiOrVieW(const QString& text) {
    try {
        if (InspektorViewInstalled()) {
            // Only the first piece of a line gets a time stamp. Adding "a" and "b" here and then
            // "c" with Inspektor_AddLiToLogFiOrView gives one stamped line "ab" and a second
            // stamped line "c".
            if (Inspektor_AddStrPrev) InspektorView().LogTextAppend(text);
            else InspektorView().LogLineAdd(stamp() + " " + text);
        } else {
            if (!Inspektor_AddStrPrev) ServiceLogAddStr(An(stamp() + " "));
            ServiceLogAddStr(An(text));
        }
    } catch (...) {
    }
    Inspektor_AddStrPrev = true;
}

QString ServiceLogPath() {
    // The path is put together for every write, not kept, and LogDataDir may still be empty early
    // on; the folder of the executable serves until it is set.
    QString folder = LogDataDir;
    if (folder.isEmpty()) folder = IncludeTrailingSlash(AppExeFolder.isEmpty() ? plat::ExeSideDir() : AppExeFolder);
    return folder + "Log_" + YYMMDDNow.ensure() + ".txt";
}

bool ServiceLogToConsole = false;

bool ServiceLogAddStr(const AnsiString& text) {
    if (ServiceLogToConsole) {
        // The console copy is independent of the file: it is printed even if the file cannot be
        // written, and does not affect the result. CR is removed because LF alone ends a line
        // there.
        const QByteArray out = Wi(text).remove('\r').toLocal8Bit();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        std::fflush(stdout);
    }
    try {
        AnsiString bytes = text;
        QString path = ServiceLogPath();
        const QString folder = path.left(path.lastIndexOf('/') + 1);
        if (!plat::ForceDirectories(folder)) {
            // The note follows the text into the replacement file, which keeps its day name. The
            // console does not show it, having been served already.
            bytes += AnU8("Nepodařlo se vytvořit složku ") + An(folder) + "\r\n";
            const QString exeDir = IncludeTrailingSlash(AppExeFolder.isEmpty() ? plat::ExeSideDir() : AppExeFolder);
            path = exeDir + path.mid(path.lastIndexOf('/') + 1);
        }
        // The file is open only for this one write and created if it does not exist, so no handle
        // has to be changed when the day does.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    } catch (...) {
        return false;
    }
}

bool ServiceLogAddLi(const AnsiString& text) { return ServiceLogAddStr(An(stamp()) + " " + text + "\r\n"); }

void InspEventLog(bool error, const QString& text) {
    if (!InspIsService) return;
    plat::SysLogWrite(InspOwnName, error ? plat::SysLogLevel::Error : plat::SysLogLevel::Information, text);
}

// ---- Mail to the administrator ----

namespace {

// One mail's result lines (UTF-8): its thread writes them and then raises `done`; the main
// thread reads them only once it has seen `done`. Nothing else is shared with the thread.
struct TMailResult {
    std::vector<std::string> lines;
    std::atomic<bool> done{false};
};
// Mails on their way, oldest first; the main thread's own.
std::vector<std::shared_ptr<TMailResult>>& mailsOut() {
    // Never destroyed: a mail thread may still finish while the program ends.
    static auto* out = new std::vector<std::shared_ptr<TMailResult>>;
    return *out;
}

// What a mail thread gets: plain copies, so that no implicitly shared text crosses threads.
struct TMailJob {
    std::string from, to, subject, body, server, user, password;
    int port = 465;
    bool tls = true, auth = true;
};

TMailJob mailJob(const TEmlAccount& a, const QString& text) {
    auto u8 = [](const QString& s) { return s.toStdString(); };
    // The values are matched to TMailJob by position. Seven strings stand in a row, so a changed
    // order of the fields would still compile but could, for instance, swap user and password.
    return {u8(a.EmlFrom), u8(a.EmlTo), u8(a.EmlSubj), u8(a.EmlBody + "\r\n" + text), u8(a.ServerName),
            u8(a.UserName), u8(a.Password), a.SMTPport, a.EmlSslOn, a.Authentication};
}

// Sends one mail; the log lines of its result.
bool sendAdminMail(const TMailJob& j, std::vector<QString>& lines) {
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    QString err;
    // Three outcomes are told apart: sent without an error text gives true; sent with an error
    // text and not sent both give false, with different lines. Logging is left to the caller,
    // since this may run outside the main thread.
    const bool sent = SendMail2(err, q(j.from), q(j.to), q(j.subject), q(j.body), QString(), q(j.server), q(j.user),
                                q(j.password), j.port, j.tls, j.auth);
    if (sent) {
        lines.push_back(W("odeslán E-mailem na adresu :"));
        lines.push_back(q(j.to));
        if (err.isEmpty()) return true;
        lines.push_back(W("při odesílání nastala chyba :"));
        lines.push_back(err);
        return false;
    }
    lines.push_back(W("E-mailem se nepodařilo odeslat"));
    lines.push_back(W("Chyba :") + err);
    return false;
}

}  // namespace

bool Inspektor_MailToAdmin(const QString& text, bool wait) {
    // The account is copied here, on the main thread, before any thread starts; later changes to
    // EmlAdmin do not affect a mail under way.
    const TMailJob job = mailJob(EmlAdmin, text);
    if (wait) {
        std::vector<QString> lines;
        const bool ok = sendAdminMail(job, lines);
        for (const QString& l : lines) Inspektor_AddLiToLogFiOrView(l);
        return ok;
    }
    auto result = std::make_shared<TMailResult>();
    try {
        // Job and result are captured by value. The shared pointer keeps the result alive for
        // whichever side finishes last, as nobody joins the detached thread.
        std::thread([job, result] {
            std::vector<QString> lines;
            sendAdminMail(job, lines);
            for (const QString& l : lines) result->lines.push_back(l.toStdString());
            // Must remain the last step: the release store pairs with the acquire loads below and
            // makes all the result lines visible to the reader that sees true.
            result->done.store(true, std::memory_order_release);
        }).detach();
    } catch (const std::exception& e) {
        Inspektor_AddLiToLogFiOrView(W("E-mailem se nepodařilo odeslat"));
        Inspektor_AddLiToLogFiOrView(W("Chyba :") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Entered only after the thread has started. An entry without a thread would never be done,
    // and Inspektor_MailRunning would count it forever.
    mailsOut().push_back(std::move(result));
    return true;
}

void Inspektor_MailResultsLog() {
    auto& out = mailsOut();
    // Mails still running are passed over, so a later mail can be logged before an earlier one.
    // erase returns the next entry, hence no increment in that branch.
    for (auto it = out.begin(); it != out.end();) {
        if (!(*it)->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        for (const std::string& l : (*it)->lines) Inspektor_AddLiToLogFiOrView(QString::fromStdString(l));
        it = out.erase(it);
    }
}

int Inspektor_MailRunning() {
    const auto& out = mailsOut();
    // A finished mail is no longer counted even if its lines are not logged yet, so after a 0 one
    // more call of Inspektor_MailResultsLog may still bring lines.
    return static_cast<int>(std::count_if(out.begin(), out.end(), [](const std::shared_ptr<TMailResult>& r) {
        return !r->done.load(std::memory_order_acquire);
    }));
}
