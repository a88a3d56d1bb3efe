/*
 * Takes the engine from idle to monitoring and back. MonitorSttTick acts on the two request flags
 * and moves MonitorStt along. A start reads Kordel.ini into the shared tables, restores the runs
 * and works from Quillon.ini, connects the workplaces and starts the device threads last, because
 * the later steps index tables that the earlier ones fill. WorkInPlaceCopyToIni writes the
 * sections that ActWorkRestoreFromIni reads at the next start. Separately, TUlvarRcvObj::Meri
 * turns analog readings into on/off states and pulse counts of a connected workplace.
 */
#include "uCoreMonitor.h"

#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/uCoreWorkInPlace.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/udmDbAdoGlob.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "platform/Beep.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <exception>
#include <stdexcept>

// At -1 MonitorSttTick does nothing, and only 0 lets a start through. A start then passes 1 while
// it runs and ends at 2; a stop passes 3 and ends at 4.
std::atomic<int32_t> MonitorStt{-1};
// The Go flags carry a request and the Run flags are true while it is carried out. The start
// processes window events on its way, so a tick entered from there must be able to tell that a
// start is already running.
std::atomic<bool> StartMonitoringGo{false};
std::atomic<bool> StartMonitoringRun{false};
std::atomic<bool> StopMonitoringGo{false};
std::atomic<bool> StopMonitoringRun{false};
std::atomic<bool> CoreTimerThrOn{false};
std::atomic<bool> ScrCountersGo{false};


namespace {

// ---- Output helpers ----

void journal(bool stamp, const AnsiString& text) { StartInfoStrAdd(stamp, text); }

// Keeps the window responding during the long start. In a process without a Qt application object
// it does nothing.
void processMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The status text after "Právě probíhá:": shown in screen mode 1 (in every mode with
// `everyMode`); in mode 1 the counters are refreshed and the window repaints at once.
void monStatus(const QString& text, bool everyMode = false) {
    const bool mode1 = ScrMode == 1;
    if (!mode1 && !everyMode) return;
    if (CoreWindows) CoreWindows->SetStatusText(text);
    if (mode1) {
        ScrCountersGo = true;
        processMessages();
    }
}
QString u8(const char* text) { return QString::fromUtf8(text); }

AnsiString nowIso() { return DateTimeToIsoAn(Now()); }

// ---- Kordel.ini readers ----

// The names of a list section: the text after the first '=' of each line, in file order.
std::vector<AnsiString> listNames(const plat::IniFile& ini, const char* section) {
    std::vector<AnsiString> out;
    for (const auto& line : ini.ReadSectionValues(section)) {
        // Only the first '=' separates: "1=A=B" gives "A=B". A line without one still adds an
        // empty name, so the result has as many entries as the section has lines.
        size_t eq = line.find('=');
        out.push_back(eq == AnsiString::npos ? AnsiString() : line.substr(eq + 1));
    }
    return out;
}

// A number written with ',' or '.' as decimal separator, whatever the locale.
double readFloatAnySep(const plat::IniFile& ini, const AnsiString& sec, const char* key, double def) {
    // "0,5" becomes "0.5" and is read as 0.5. A text with a thousands separator such as "1.234,5"
    // ends up with two dots, does not parse and gives the default, as an empty value does.
    AnsiString text = AnTrim(ini.ReadString(sec, key, ""));
    if (text.empty()) return def;
    for (char& c : text)
        if (c == ',') c = '.';
    bool ok = false;
    double v = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
    return ok ? v : def;
}

TActCfgRec readActCfg(const plat::IniFile& ini, const AnsiString& name) {
    namespace ka = KordelIni::Activity;
    // The section is found by the activity's name, so a name listed twice gives two records with
    // the same settings.
    const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ActivityCfg, name);
    TActCfgRec a;
    a.ActName = name;
    a.BegCode = ini.ReadString(sec, ka::BeginCode, "");
    a.EndCode = ini.ReadString(sec, ka::EndCode, "");
    a.EndTOut = ini.ReadInteger(sec, ka::EndTOut, 10);
    a.BegTOut = ini.ReadInteger(sec, ka::BegTOut, 0);
    a.AutoEndX = ini.ReadBool(sec, ka::AutoEnd, false);
    a.ActTypSrv = ini.ReadInteger(sec, ka::ActTypSrv, 0);
    // Not taken from the file: it is false after each reading of the configuration.
    a.AutoToIni = false;
    a.ActEvalSw = ini.ReadBool(sec, ka::ActEvalSw, false);
    a.MinOrCycl = ini.ReadBool(sec, ka::MinOrCycl, false);
    a.SpeedChe = ini.ReadBool(sec, ka::SpeedChe, false);
    a.SpeedReq = readFloatAnySep(ini, sec, ka::SpeedReq, -1.0);
    a.SpeedInt = ini.ReadInteger(sec, ka::SpeedInt, -1);
    a.ActRedPerc = ini.ReadInteger(sec, ka::ActRedPerc, -1);
    a.Act100perc = ini.ReadInteger(sec, ka::Act100perc, -1);
    a.ActMaxLen = ini.ReadInteger(sec, ka::ActMaxLen, -1);
    a.ActInsSw = ini.ReadBool(sec, ka::ActInsSw, false);
    a.ActInsLen = ini.ReadInteger(sec, ka::ActInsLen, -1);
    a.ActInsPerc = ini.ReadInteger(sec, ka::ActInsPerc, -1);
    return a;
}

TEvtSttRec readEvtStt(const plat::IniFile& ini, const AnsiString& name, const AnsiString& sec) {
    namespace ke = KordelIni::EvtStt;
    TEvtSttRec e;
    e.EvtName = name;
    e.EvtTypeStr = ini.ReadString(sec, ke::EvtActType, "");
    // Kept as the raw text of the file; startReadStatesAndActions later searches it for workplace
    // names between '|' signs.
    e.TvkWatchLi = ini.ReadString(sec, ke::EvtTvkWatchLi, "");
    e.BeginPutAct = ini.ReadString(sec, ke::EvtBeginPutAct, "");
    e.EndPutAct = ini.ReadString(sec, ke::EvtEndPutAct, "");
    e.SwitchBarLi = ini.ReadString(sec, ke::SwitchBarLi, "");
    e.SttBegTvkOffTi = ini.ReadInteger(sec, ke::EvtSttBegTvkOffTi, -1);
    e.SttEndTvkOnTi = ini.ReadInteger(sec, ke::EvtSttEndTvkOnTi, -1);
    e.MaxCallPutAct = ini.ReadInteger(sec, ke::MaxCallPutAct, -1);
    e.SttToutHoldOn = ini.ReadInteger(sec, ke::SttToutHoldOn, -1);
    return e;
}

TAonCfgRec readAonCfg(const plat::IniFile& ini, const AnsiString& name, const AnsiString& sec) {
    namespace ka = KordelIni::Action;
    TAonCfgRec a;
    a.AonName = name;
    AnsiString mode = ini.ReadString(sec, ka::PutMode, "");
    // The numeric forms 0, 1 and 2 are turned into the named modes, so that the branches below and
    // later readers of AonModeStr compare with one form only. Any other text is kept as it is, and
    // then no parameter is filled in.
    if (mode == "0")
        mode = ka::ModeSMS;
    else if (mode == "1")
        mode = ka::ModeBarCode;
    else if (mode == "2")
        mode = ka::ModeEmail;
    a.AonModeStr = mode;
    // The parameters are texts, so a switch is stored as "1" or "0".
    auto flag = [&](const char* key) { return AnsiString(ini.ReadBool(sec, key, false) ? "1" : "0"); };
    // What Ps1 to PsA mean depends on the mode: Ps1 is the COM port number for an SMS, the bar
    // code activity for a bar code and the sender for an e-mail. AonModeStr has to be looked at
    // before any of them is used.
    if (mode == ka::ModeSMS) {
        a.Ps1 = AnIntToStr(ini.ReadInteger(sec, ka::PutComPort, 1));
        a.Ps2 = ini.ReadString(sec, ka::PutTelNo, "");
        a.Ps3 = ini.ReadString(sec, ka::PutTextSMS, "");
    } else if (mode == ka::ModeBarCode) {
        a.Ps1 = ini.ReadString(sec, ka::PutBarAct, "");
        a.Ps2 = ini.ReadString(sec, ka::PutBarStt, "");
        a.Ps3 = ini.ReadString(sec, ka::PutBarCode, "");
    } else if (mode == ka::ModeEmail) {
        a.Ps1 = ini.ReadString(sec, ka::EmlFrom, "");
        a.Ps2 = ini.ReadString(sec, ka::EmlTo, "");
        a.Ps3 = ini.ReadString(sec, ka::EmlSubj, "");
        a.Ps4 = ini.ReadString(sec, ka::EmlBody, "");
        a.Ps5 = ini.ReadString(sec, ka::ServerName, "");
        a.Ps6 = ini.ReadString(sec, ka::UserName, "");
        // The account's password: protected in the file (or an earlier version's plain text),
        // in memory only here.
        a.Ps7 = An(ReadProtectedSetting(ini, sec, ka::Password));
        a.Ps8 = AnIntToStr(ini.ReadInteger(sec, ka::SMTPport, 25));
        a.Ps9 = flag(ka::SSLOn);
        a.PsA = flag(ka::Authentication);
    }
    return a;
}

TBarMarkRec readBarMark(const plat::IniFile& ini, const AnsiString& name, const AnsiString& sec) {
    namespace kb = KordelIni::BarMark;
    TBarMarkRec b;
    b.Name = name;
    b.BarMarkCode = ini.ReadString(sec, kb::MarkBarCode, "");
    b.ActName = ini.ReadString(sec, kb::ActName, "");
    return b;
}

// The switched-on entries of a list, in list order.
template <typename Rec, typename Reader>
std::vector<Rec> readSwitchedOn(const plat::IniFile& ini, const char* list, const char* cfgPrefix, Reader read) {
    std::vector<Rec> out;
    for (const AnsiString& name : listNames(ini, list)) {
        const AnsiString sec = KordelIni::EntitySection(cfgPrefix, name);
        // An entry without the switch counts as off. With A on, B off and C on the result is A and
        // C, so an index here is not a position in the list section.
        if (ini.ReadBool(sec, KordelIni::SwitchActivity, false)) out.push_back(read(ini, name, sec));
    }
    return out;
}

// Configuration of one workplace that its connection needs.
void readTvkConnCfg(const plat::IniFile& ini, TModulRec& r) {
    namespace km = KordelIni::Modul;
    const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ModulCfg, r.ModulName);
    r.TvkCode = ini.ReadString(sec, km::TvkCode, "");
    r.CloneName = ini.ReadString(sec, km::CloneName, "");
    r.GroupName = ini.ReadString(sec, km::ModulToGroup, An(L_Nezarazene));
    r.ConMode = ini.ReadInteger(sec, km::ConMode, 0);
    // An unknown mode falls back to 0, so the switch below and connectTvk have to handle three
    // modes only.
    if (r.ConMode < 0 || r.ConMode > 2) r.ConMode = 0;
    r.ApiMode = ini.ReadInteger(sec, km::ApiMode, 0);
    r.ApiTimeMode = ini.ReadInteger(sec, km::ApiTimeMode, 0);
    r.MacAdresa = ini.ReadString(sec, km::MacAdr, "");
    const AnsiString ip = ini.ReadString(sec, km::IPAdr, "");
    r.IpMacRecv = false;
    r.IpMacTOut = -1.0;
    r.EthPort = ini.ReadInteger(sec, km::EthPort, 0);
    {
        // The three address texts change together under the lock. The new address was read from
        // the file beforehand, so the lock is not held during that reading.
        std::lock_guard g(r.Lock);
        r.IpAdresa = ip;
        r.IpMacAdr.clear();
        r.IpGetAdrX.clear();
    }
    r.ExtBarXapiAdr.clear();
    r.ExtBarXapiPort = -1;
    // In the other API modes the key is not read and the field keeps the value it had.
    if (r.ApiMode == 2) r.SttRunExt = ini.ReadInteger(sec, km::SttRunExt, 0);
    // Mode 1 replaces the configured port by the common HttpPort. Mode 2 uses the workplace's own
    // address and port for the external bar code link; with no port in the file EthPort is 0 but
    // ExtBarXapiPort is -1, and connectTvk then creates no client. Mode 0 has a separate address
    // and port for that link, read only when its switch is on.
    switch (r.ConMode) {
        case 1:
            r.EthPort = HttpPort;
            break;
        case 2:
            r.ExtBarXapiAdr = ip;
            r.ExtBarXapiPort = ini.ReadInteger(sec, km::EthPort, -1);
            break;
        default:
            if (ini.ReadBool(sec, km::ExtBarStrSw, false)) {
                r.ExtBarXapiAdr = ini.ReadString(sec, km::ExtBarIpEdr, "");
                r.ExtBarXapiPort = ini.ReadInteger(sec, km::ExtBarPort, -1);
            }
            break;
    }
    // These arrays are filled from index 1 to 3, matching the input numbers; -1 is the value
    // before the first count.
    for (int i = 1; i <= 3; ++i) {
        r.CntInRun[i] = -1;
        r.CntInBak[i] = -1;
    }
}

// The evaluation settings and run-time values of one workplace.
void readTvkRunCfg(const plat::IniFile& ini, TModulRec& r, bool countQuery) {
    namespace km = KordelIni::Modul;
    const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ModulCfg, r.ModulName);
    // Has to run before connectTvk: it clears ConnectOK and the device objects, so run afterwards
    // it would undo a connection just made.
    r.SNFrom = false;
    r.In1OnOff = ini.ReadBool(sec, km::In1OnOff, false);
    r.AutoNotifyOff = ini.ReadBool(sec, km::AutoNotifyOff, false);
    r.SaveAutoNotify2 = ini.ReadBool(sec, km::SaveAutoNotify2, false);
    r.In1Multi = readFloatAnySep(ini, sec, km::In1multi, 1.0);
    // The values 1 and 2 stay unless the mode overrides them. Mode 1 reads whole numbers from the
    // In2 keys, mode 2 reads decimals from the In1 keys, so "0,5" is possible only there. In other
    // modes neither pair of keys is read.
    r.In12WorkCntOff = 1.0;
    r.In12WorkCntOn = 2.0;
    r.No012WorkMode = ini.ReadInteger(sec, km::No012WorkMode, 0);
    if (r.No012WorkMode == 1) {
        r.In12WorkCntOff = ini.ReadInteger(sec, km::In2WorkCntOff, 1);
        r.In12WorkCntOn = ini.ReadInteger(sec, km::In2WorkCntOn, 2);
    } else if (r.No012WorkMode == 2) {
        r.In12WorkCntOff = readFloatAnySep(ini, sec, km::In1WorkCntOff, 1.0);
        r.In12WorkCntOn = readFloatAnySep(ini, sec, km::In1WorkCntOn, 2.0);
    }
    r.In012WorkLastVal = -1.0;
    r.AutoEndIgnor = ini.ReadBool(sec, km::AutoEndIgnor, false);
    r.AlarmMode = ini.ReadBool(sec, km::AlarmMode, false);
    r.SaveAutoNotify3 = ini.ReadBool(sec, km::SaveAutoNotify3, false);
    r.AktivityX = true;
    // With a count query period of 0 the caller passes false and the time stays 0.0 instead of the
    // current time.
    r.CountQueryTime = countQuery ? Now() : 0.0;
    {
        std::lock_guard g(r.Lock);
        r.RPivex.reset();
        r.onImput.reset();
    }
    r.ConnectOK = false;
    r.BuildCiTvk = false;
    r.ClearTVk = false;
    {
        // Lock and BufLock are taken one after the other and not nested, so no lock order between
        // them arises here.
        std::lock_guard g(r.BufLock);
        r.ExtBarXapiObj_ReadBuff.clear();
        r.ExtBarXapiObj_NoConBuf.clear();
    }
    r.ExtBarXapiObj_EventToTimer = false;
    r.ColorSw = ini.ReadBool(sec, km::ColorSw, false);
    r.MinOrCycl = ini.ReadBool(sec, km::MinOrCycl, false);
    // The key arrays count from 0 and the record's arrays from 1, hence the i - 1 in this loop and
    // those below.
    for (int i = 1; i <= 3; ++i)
        r.WrShiftNo[i] = static_cast<uint16_t>(ini.ReadInteger(sec, km::WrShiftNo[i - 1], 30));
    r.ShiftRedPerc = ini.ReadInteger(sec, km::ShiftRedPerc, 50);
    for (int i = 1; i <= 3; ++i)
        r.Shift100perc[i] = ini.ReadInteger(sec, km::Shift100Perc[i - 1], 480);
    r.BarSig = -1;
    r.LastSig = -1;
    for (int i = 1; i <= 3; ++i) {
        TUlvarInRec& u = r.UlvarIn[i];
        // First makes Meri take over the state of the first reading without counting it as a
        // pulse.
        u.First = true;
        u.LastVal = 0;
        u.Count = 0;
        u.LastState = false;
        u.NewState = false;
        // Hi and Lo form a switching band: with the defaults an input goes on above 1010, off
        // below 1000, and keeps its state in between, so a reading that trembles around one value
        // is not counted repeatedly.
        u.Hi = static_cast<uint16_t>(ini.ReadInteger(sec, km::ADInHi[i - 1], 1010));
        u.Lo = static_cast<uint16_t>(ini.ReadInteger(sec, km::ADInLo[i - 1], 1000));
    }
}

AnsiString hwPrefix(const TModulRec& r) { return nowIso() + "\t HW Tarvex \"" + r.ModulName + "\""; }

// Connects one workplace by its connection mode.
void connectTvk(int ndx) {
    TModulRec& r = aTvkCore[ndx];
    const AnsiString ip = r.getText(&TModulRec::IpAdresa);
    // Checked before the connection mode, so an unusable address means demo in all three modes.
    // The returns for demo leave ConnectOK false, as readTvkRunCfg set it, and the workplace is
    // not counted as connected.
    if (TvkIpAdrInvalid(ip)) {
        AddLiToScrAndStartInfo(hwPrefix(r) + " " + LngAn("SpustenVRezimuDE", "spuštěn v režimu DEMO - IP adresa") + " " + ip +
                          LngAn("JeNeplatna", " je neplatná"),
                      clScrPurple, false);
        return;
    }
    // A Varnel device needs a port to connect to; without one it is simulated as well.
    if (r.ConMode == 0 && TvkPortInvalid(r.EthPort)) {
        AddLiToScrAndStartInfo(hwPrefix(r) + " " + LngAn("SpustenVRezimuDP", "spuštěn v režimu DEMO - TCP port") + " " +
                                   AnIntToStr(r.EthPort) + LngAn("JeNeplatny", " je neplatný"),
                               clScrPurple, false);
        return;
    }
    if (r.ConMode == 1) {
        // Nothing is opened in this mode: the device sends on its own, so the workplace counts as
        // connected before its first data arrive.
        r.ConnectOK = true;
        AddLiToScrAndStartInfo(hwPrefix(r) + AnU8(" Čeká na data od Tarvexu SWI"), clScrGreen, false);
        return;
    }
    if (r.ConMode == 2) {
        bool hasObj;
        {
            // The lock is held only for the look at the pointer and is free again when
            // ExtBarCliObj_Create is called for this record.
            std::lock_guard g(r.Lock);
            hasObj = r.ExtBarXapiObj != nullptr;
        }
        if (r.ExtBarXapiPort != -1 && !hasObj && r.ApiMode != 2) {
            // No client is created without a port, when one exists already, or in API mode 2. The
            // call returns an error text, empty on success. ConnectOK is not set in this branch
            // itself.
            const AnsiString err = CoreDevices->ExtBarCliObj_Create(ndx);
            if (!err.empty())
                AddLiToScrDT(err + " ExtBarCliObj_Create_TryRovelCon - Err - " + r.ModulName, clScrRed, false);
            else
                AddLiToScrDT(AnU8(" Pracoviště \"") + r.ModulName + AnU8("\" zapnut příjem dat přes XML API"), clScrGreen,
                             false);
        }
        return;
    }
    // Mode 0 with a usable address and port. A false result writes no line at this place.
    if (CoreDevices->TryRovelConnect(ndx)) AddLiToScrAndStartInfo(CoreDevices->TvkConnInfoStr(ndx), clScrGreen, false);
}

// A failure of one start step that must not end the start: error log, start journal and a
// red screen line, and the start goes on.
void reportStepError(const AnsiString& step, const AnsiString& message) {
    const AnsiString text = "MainCore_StartMonitoring " + step + " " + message;
    AddStrToLogFi(text);
    journal(true, text);
    AddLiToScrDT(" " + text, clScrRed, false);
}

template <typename F>
void guardedStep(const AnsiString& step, F f) {
    // What the step had done before it threw stays done; only its remainder is skipped. An
    // exception that is not a std::exception carries no text, so it is reported as "?".
    try {
        f();
    } catch (const std::exception& e) {
        reportStepError(step, e.what());
    } catch (...) {
        reportStepError(step, "?");
    }
}

void sectionWorkInPlace(plat::IniDocument& d, const AnsiString& sec, const TWorkInPlaceRec& w) {
    // Values reach the file as one line each: control characters (a peer's note may carry
    // CR LF) become blanks.
    auto set = [&](const char* key, AnsiString v) {
        // The cast matters: where char is signed, the bytes of accented UTF-8 letters are negative
        // and would be blanked as well. The text is a copy, so the work record keeps its control
        // characters.
        for (char& c : v)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        d.setValue(sec, key, v);
    };
    set("WorkID", AnIntToStr(w.WorkID));
    set("OperatorName", w.OperNameX);
    set("OperatorID", AnIntToStr(w.OperID));
    set("IdentName", w.IdentName);
    set("IdentID", AnIntToStr(w.IdentID));
    set("PlanName", w.Plan);
    set("PlaceName", w.Tvk);
    set("CntProduct", AnIntToStr(w.CntProduct));
    set("MinProdOn", AnIntToStr(w.MinProdOn));
    set("MinConnOk", AnIntToStr(w.MinConnOk));
    set("BeginTime", DateTimeToIsoFixedAn(w.StartTi));
    set("WorkEnd", w.WorkEnd ? "1" : "0");
    // The notes are stored as Note0, Note1 and so on. When a list shrinks from three notes to two,
    // Note2 may remain in the section, but NoteArrLen is then 2 and the restore reads no further.
    for (size_t n = 0; n < w.NoteArr.size(); ++n) set(("Note" + std::to_string(n)).c_str(), w.NoteArr[n]);
    set("NoteArrLen", AnIntToStr(static_cast<int64_t>(w.NoteArr.size())));
}

// Run numbers lie in 0 to 10000: -5 gives 0 and 10001 gives 10000. The loop in
// ActWorkRestoreFromIni ends only because both of its bounds are kept in this range.
int32_t clampRun(int32_t v) { return v < 0 ? 0 : (v > 10000 ? 10000 : v); }

TDateTime parseIso(const AnsiString& text, TDateTime def, bool& parsed) {
    TDateTime v = 0.0;
    // An empty text and an unreadable one are treated alike: parsed is false and the caller gets
    // its default.
    parsed = !text.empty() && TryIsoStrToDateTime(text, v, false);
    return parsed ? v : def;
}

// ---- Start steps ----

// Activities: all of them.
void startReadActivities(const plat::IniFile& ini) {
    const std::vector<AnsiString> names = listNames(ini, KordelIni::List::Activities);
    // Filled outside the lock and moved in at the end, so code that holds csCfgTables sees the old
    // table or the whole new one, and window events are processed without the lock.
    std::vector<TActCfgRec> acts(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        acts[i] = readActCfg(ini, names[i]);
        // Window events are processed at 0, 100, 200 and so on; 250 activities give three such
        // stops.
        if (i % 100 == 0) {
            if (ScrMode == 1) monStatus(u8("čtení nastavení aktivit ") + QString::number(i));
            processMessages();
        }
    }
    std::lock_guard g(csCfgTables);
    aActCfg = std::move(acts);
}

// Workplaces: the switched-on ones that are not virtual, in list order, with their connection.
void startReadWorkplaces(const plat::IniFile& ini, const std::vector<AnsiString>& modNames) {
    // Held exclusively to the end of the function, so other code that takes this lock cannot find
    // the table empty or half filled, or see records whose connection settings are not read yet.
    std::unique_lock tableSize(csTvkCoreSize);
    aTvkCore.clear();
    for (const AnsiString& name : modNames) {
        const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ModulCfg, name);
        // Skipped workplaces get no record, so an index into aTvkCore differs from the position in
        // the list: with A off and B and C on, B has index 0.
        if (!ini.ReadBool(sec, KordelIni::SwitchActivity, false) || !ini.ReadString(sec, KordelIni::Modul::VirtNameA, "").empty()) continue;
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = name;
        r.ProductID = ini.ReadInteger(sec, KordelIni::Modul::ProductID, -1);
        r.SerialNo = ini.ReadInteger(sec, KordelIni::Modul::SerialNo, -1);
        r.ReWriBeginDT = Now();
        r.LastConnOk = NeverDateTime;
    }

    monStatus(u8("čtení nastavení pracovišť"));
    for (auto& r : aTvkCore) {
        // Records after this point stay in the table without connection settings.
        // startConnectWorkplaces checks the same flag before each workplace, so it does not
        // connect them.
        if (AppClosing) break;
        readTvkConnCfg(ini, r);
    }
}

// States and events, actions, marks, and the states that watch each workplace.
void startReadStatesAndActions(const plat::IniFile& ini) {
    {
        std::lock_guard g(csRunTables);
        aAonWork.clear();
    }
    monStatus(u8("čtení ostatních nastavení"));
    // The three lists are read from the file before csCfgTables is taken, which then covers only
    // the exchange of the tables and the matching in memory.
    auto evt = readSwitchedOn<TEvtSttRec>(ini, KordelIni::List::EvtStts, KordelIni::Prefix::EvtSttCfg, readEvtStt);
    auto aon = readSwitchedOn<TAonCfgRec>(ini, KordelIni::List::Actions, KordelIni::Prefix::ActionCfg, readAonCfg);
    auto mark = readSwitchedOn<TBarMarkRec>(ini, KordelIni::List::BarMarks, KordelIni::Prefix::BarMarkCfg, readBarMark);
    std::lock_guard g(csCfgTables);
    aEvtStt = std::move(evt);
    aAonCfg = std::move(aon);
    aBarMark = std::move(mark);
    // Needs both tables: the workplaces read by the previous step and the states moved in just
    // above.
    for (auto& r : aTvkCore) {
        r.SttNameArr.clear();
        // The '|' on both sides keeps a name from matching inside a longer one: "|A1|" is found in
        // "|A1|B2|" but not in "|A10|B2|". The list in the file therefore has to begin and end
        // with '|'.
        const AnsiString key = "|" + r.ModulName + "|";
        for (const auto& e : aEvtStt) {
            if (e.TvkWatchLi.find(key) == AnsiString::npos) continue;
            // A state name listed twice is entered once for the workplace.
            bool seen = false;
            for (const auto& n : r.SttNameArr) seen = seen || n == e.EvtName;
            if (!seen) r.SttNameArr.push_back(e.EvtName);
        }
    }
}

// Run-time tables; the runs and works of the previous run of the program.
void startRestoreRunTables() {
    {
        std::lock_guard g(csRunTables);
        aSttWork.clear();
    }
    {
        std::lock_guard g(csHttpGetCli);
        aHttpGetCli.clear();
    }
    monStatus(u8("zjištění stavu aktivit"));
    // Takes csRunTables itself. It comes after the clearing of the tables above and after the
    // workplaces were read.
    ActWorkRestoreFromIni();
}

// The share folder and the database. A failure is reported and the start goes on: the
// workplaces still have to be connected and polled.
void startShareFolderAndDatabase() {
    if (ShareDataSw) guardedStep("IniFilesToShareDir", [] { IniFilesToShareDir(); });
    if (!(DataToDB || NoteToDB)) return;
    guardedStep("ConnectToDB", [] {
        TdmDbAdoGlob* db = dmDbAdoGlob;
        if (!db) return;
        // A refused connection comes back as a text and is shown on the screen; an exception goes
        // to guardedStep and also reaches the error log and the start journal.
        const AnsiString err = An(db->ConnectToDB());
        if (!err.empty())
            AddLiToScrDT(" " + err, clScrRed, false);
        else
            AddLiToScrDT(AnU8(" Připojen k databázi"), clScrGreen, false);
    });
}

// Addresses learned by Lantronix discovery, while the main loop takes the replies.
void startLantronixDiscovery() {
    if (IpOrMac || AppClosing) return;
    // The cast gives null when the module is missing or of another kind; the search is then still
    // sent, only without a deadline.
    if (auto* lnx = dynamic_cast<TCoreLantronixModule*>(CoreModule(TCoreModuleId::UdpLnx)))
        lnx->SetSearchDeadline(IncMilliSecond(Now(), 5000));
    LantronixSearchProc();
    // Waits about 2 seconds in steps of 100 ms. The deadline set above lies 5 seconds ahead, so it
    // has not passed when the start goes on to connect.
    for (int i = 0; i < 20; ++i) CoreSystem->Pause(100);
}

// Connection of each workplace; the count connected goes to the start journal.
void startConnectWorkplaces(const plat::IniFile& ini) {
    int active = 0;
    int connected = 0;
    const bool countQuery = ini.ReadInteger(KordelIni::Timers::Section, KordelIni::Timers::CountQueryPeriod, 1) != 0;
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        if (AppClosing) break;
        TModulRec& r = aTvkCore[i];
        monStatus(u8("připojování k pracovišti ") + Wi(r.ModulName));
        // First resets ConnectOK, which connectTvk then sets again where it can; the count below
        // relies on this order.
        readTvkRunCfg(ini, r, countQuery);
        ++active;
        // One workplace whose connection fails must not leave the rest unconnected.
        guardedStep("TryConnect " + r.ModulName, [i] { connectTvk(static_cast<int>(i)); });
        if (r.ConnectOK) ++connected;
    }
    // Set even when the loop was left early. The journal line shows it: with five workplaces and a
    // close after the third it reads 5 set and 3 active.
    ModSetGo = true;
    journal(true, "HW Tarvo Set : " + AnIntToStr(static_cast<int64_t>(aTvkCore.size())) + " , active : " +
                      AnIntToStr(active) + " , connected : " + AnIntToStr(connected));
    StartInfoCnt = connected;
}

// Device threads, one per 20 names of the list (switched-off and virtual ones counted).
void startDeviceThreads(size_t listedNames) {
    // The division rounds down before 1 is added: 0 to 19 names give one thread, 20 give two and
    // 45 give three. There is at least one even for an empty list.
    const int count = static_cast<int>(listedNames) / 20 + 1;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<ICoreTvkThread> t = CoreDevices->CreateTvkThread(i);
        if (!t) continue;
        // Started before it is stored; the move into aTvkThr passes on only the ownership, so the
        // running thread object stays at its address.
        t->Start();
        aTvkThr.push_back(std::move(t));
    }
}

}  // namespace

// ---- Start ----

void MainCore_StartMonitoring() {
    journal(true, "MainCore_StartMonitoring proc-begin");
    if (!IniFiGl) throw std::runtime_error("IniFiGl = nil");
    // Existing device threads could still be using the tables that the steps below clear and
    // refill.
    if (!aTvkThr.empty()) throw std::runtime_error("aTvkThr <> nil");
    const plat::IniFile& ini = *IniFiGl;

    startReadActivities(ini);
    const std::vector<AnsiString> modNames = listNames(ini, KordelIni::List::Modules);
    startReadWorkplaces(ini, modNames);
    startReadStatesAndActions(ini);
    startRestoreRunTables();
    monStatus(u8("spouští se sledování"));

    AddLiToScrAndStartInfo(LngAn("SpoustiSeSledova", "----------- Spouští se sledování ------------"), clScrBlack, false);
    startShareFolderAndDatabase();
    startLantronixDiscovery();
    startConnectWorkplaces(ini);
    // Last of the steps, because the threads work with the finished workplace table. The number
    // passed is that of the listed names, not of the records in aTvkCore.
    startDeviceThreads(modNames.size());

    AddLiToScrAndStartInfo(LngAn("SledovaniSpusten", "--------------- Sledování spustěno ---------------"), clScrBlack, false);
    monStatus(u8("sledování pracopvišť"), true);
    if (CoreWindows) CoreWindows->ScrHeaderLine();
    journal(true, "MainCore_StartMonitoring proc-end");
}

// ---- Stop ----

void MainCore_StopMonitoring() {
    CoreTimerThrOn = false;
    AddLiToScrAndStartInfo(LngAn("SledovaniUkoncen", "----------- Sledování zastaveno ------------"), clScrBlack, false);
    monStatus(u8("sledování zastaveno"));
    // The end of the timer thread's loop hands the release of the engine to the main thread.
    if (CoreTimerThr)
        CoreTimerThr->Terminate();
    else
        CoreTimerThrLoopEnded();
}

// True only in state 2 with no request pending, so the caller can tie the regular monitoring work
// to it. The tick that carries out a start returns false; the next one is the first to return
// true.
bool MonitorSttTick(const TCoreTimedSection& timed) {
    if (MonitorStt == -1) return false;
    auto run = [&](const char* name, const std::function<void()>& step) {
        // When the caller supplies a timed section, it gets the step and its name, and exceptions
        // are its business. Without one they are logged here and the state moves on.
        if (timed) {
            timed(name, step);
            return;
        }
        try {
            step();
        } catch (const std::exception& e) {
            AddStrToLogFi(AnsiString(name) + " " + e.what());
        } catch (...) {
            AddStrToLogFi(AnsiString(name) + " ?");
        }
    };
    if (StartMonitoringGo) {
        // Monitoring starts once per run: a request after a stop finds nothing to start.
        if (!StartMonitoringRun && MonitorStt == 0) {
            // A start changes the state twice: 1 while the tables are being filled and 2 once the
            // step has returned. Code on other threads can tell the two apart.
            MonitorStt = 1;
            StartMonitoringRun = true;
            run("MainCore_StartMonitoring", MainCore_StartMonitoring);
            StartMonitoringRun = false;
            StartMonitoringGo = false;
            MonitorStt = 2;
        }
        // Clears the request also when it was refused. If a stop was requested too, it waits for
        // the next tick, because this branch returns first.
        StartMonitoringGo = false;
        return false;
    }
    // Accepted in any state but -1, so a stop before the first start goes from 0 through 3 to 4,
    // and a later start request is then dropped.
    if (StopMonitoringGo && !StopMonitoringRun) {
        MonitorStt = 3;
        StopMonitoringRun = true;
        run("MainCore_StopMonitoring", MainCore_StopMonitoring);
        StopMonitoringRun = false;
        StopMonitoringGo = false;
        MonitorStt = 4;
        return false;
    }
    return MonitorStt == 2;
}

// ---- Quillon.ini: runs and works of the previous run ----

void AddWorkInPlaceToIni(int index) {
    TWorkInPlaceRec w;
    int64_t len = 0;
    {
        // The row and the table length are copied together, so the two match. An index outside the
        // table writes nothing.
        std::lock_guard g(csRunTables);
        if (index < 0 || index >= static_cast<int>(aWorkInPlace.size())) return;
        w = aWorkInPlace[static_cast<size_t>(index)];
        len = static_cast<int64_t>(aWorkInPlace.size());
    }
    WorkInPlaceCopyToIni(index, w, len);
}

void WorkInPlaceCopyToIni(int index, const TWorkInPlaceRec& w, int64_t len) {
    if (!IniFiCore) return;
    // The restore builds the same section name from the same text, so the two have to be changed
    // together.
    const AnsiString sec = "WorkInPlaceID - " + AnIntToStr(index);
    bool ok = false;
    AnsiString reason;
    try {
        // The section and the total length go into one Modify call: the length tells the next
        // start how many sections to look for.
        ok = IniFiCore->Modify([&](plat::IniDocument& d) {
            sectionWorkInPlace(d, sec, w);
            d.setValue("Glob", "WorkInPlaceLen", AnIntToStr(len));
        });
        // A refused change brings no text of its own, so the file name serves as the reason; an
        // exception supplies its message. Either way the failure only reaches the log.
        if (!ok) reason = "Quillon.ini";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!ok) AddStrToLogFi("AddWorkInPlaceToIni " + reason);
}

void ActWorkRestoreFromIni() {
    bool err = false;
    // Held throughout, so the runs, the works and the links between them appear to others as one
    // change. AddWorkInPlaceToIni takes it again further down, so csRunTables has to be a mutex
    // that its owner may lock more than once.
    std::lock_guard g(csRunTables);
    plat::IniFile* ini = IniFiCore.get();
    const TDateTime now = Now();

    // The runs from ActLowID up to ActWorkID, going on from 0 after 10000.
    aActWork.clear();
    int32_t low = 0;
    try {
        if (!ini) throw std::runtime_error("IniFiCore = nil");
        low = clampRun(ini->ReadInteger("Glob", "ActLowID", 0));
        ActWorkID = clampRun(ini->ReadInteger("Glob", "ActWorkID", ActWorkID));
        // The numbers form a ring: from 9998 to 2 the loop visits 9998, 9999, 10000, 0, 1 and 2.
        // With both bounds equal it visits that one number.
        for (int32_t n = low;; n = n >= 10000 ? 0 : n + 1) {
            const AnsiString sec = "ActWorkID - " + AnIntToStr(n);
            try {
                const AnsiString name = ini->ReadString(sec, "ActName", "");
                if (!name.empty()) {
                    // The end time may be stored under either key; TOutEndTime goes first. With
                    // neither readable the year 9999 is used, so the run does not expire.
                    AnsiString outText = ini->ReadString(sec, "TOutEndTime", "");
                    if (outText.empty()) outText = ini->ReadString(sec, "TOutTime", "");
                    bool parsed;
                    const TDateTime outEnd = parseIso(outText, EncodeDate(9999, 12, 31), parsed);
                    // A run goes on unless it was marked free or its end lies in the past; an end
                    // equal to now still counts as running. Otherwise its section is erased, so
                    // the next start does not meet it again.
                    if (!ini->ReadBool(sec, "RecFree", false) && !(now > outEnd)) {
                        TActWorkRec a;
                        a.W_ActID = n;
                        // No work yet; the second half of this function fills it in when a
                        // restored work belongs to the run.
                        a.W_WorkID = -1;
                        a.ActName = name;
                        a.BarType = ini->ReadString(sec, "BarType", "");
                        a.TvkName = ini->ReadString(sec, "TvkName", "");
                        a.MarkParentIDX = ini->ReadInteger(sec, "MarkParentID", -1);
                        a.ActTypSrv = ini->ReadInteger(sec, "ActTypSrv", -1);
                        a.SpeedChe = ini->ReadBool(sec, "SpeedChe", false);
                        a.BeginTime = parseIso(ini->ReadString(sec, "BeginTime", ""), now, parsed);
                        a.TOutEndTime = outEnd;
                        // Falls back to the begin time, which therefore has to be read first.
                        a.TOutBegTime = parseIso(ini->ReadString(sec, "TOutBegTime", ""), a.BeginTime, parsed);
                        a.TOutBegSw = ini->ReadBool(sec, "TOutBegSw", false);
                        a.RecFree = false;
                        aActWork.push_back(a);
                        AnsiString line = nowIso() + "\t" + AnU8(" Pokračuje se v aktivitě ID: ") + AnIntToStr(n) + " ";
                        line += " " + LngAn("Jmeno", "Jméno") + ": \"" + a.ActName + "\" ";
                        if (a.MarkParentIDX != -1)
                            line += AnU8(" ID výchozí aktivity: \"") + AnIntToStr(a.MarkParentIDX) + "\" ";
                        line += AnU8(" Čárový kód významu: \"") + a.BarType + "\" ";
                        line += " " + LngAn("Pracoviste", "Pracoviště") + ": \"" + a.TvkName + "\" ";
                        line += AnU8(" Začátek aktivity: ") + DateTimeToIsoAn(a.BeginTime);
                        AddLiToScrAndStartInfo(line, clScrOlive, false);
                    } else if (!ini->EraseSection(sec)) {
                        err = true;
                    }
                }
            } catch (...) {
                err = true;
            }
            // Outside the inner try on purpose of control: an unreadable last section must still
            // reach this test, or the ring would be walked without end.
            if (n == ActWorkID) break;
        }
    } catch (...) {
        err = true;
    }

    try {
        // Moves the lower bound past runs that are gone: if 5 and 6 were dropped and 7 is the
        // first kept, 7 is written and the next start begins there. With no run kept the bound
        // stays.
        if (ini && !aActWork.empty() && aActWork.front().W_ActID != low) {
            low = aActWork.front().W_ActID;
            if (!ini->WriteInteger("Glob", "ActLowID", low)) err = true;
        }
    } catch (...) {
        err = true;
    }

    // The works.
    aWorkInPlace.clear();
    try {
        if (!ini) throw std::runtime_error("IniFiCore = nil");
        const int len = ini->ReadInteger("Glob", "WorkInPlaceLen", 0);
        for (int i = 0; i < len; ++i) {
            const AnsiString sec = "WorkInPlaceID - " + AnIntToStr(i);
            try {
                TWorkInPlaceRec w;
                w.StNo = 0;
                w.SelfID = i;
                // A missing section reads as an ended work with empty names. Restored runs have
                // nonempty names, so nothing matches it and it is neither kept nor reported.
                w.WorkEnd = ini->ReadBool(sec, "WorkEnd", true);
                w.WorkID = ini->ReadInteger(sec, "WorkID", -1);
                w.Tvk = ini->ReadString(sec, "PlaceName", "");
                w.OperNameX = ini->ReadString(sec, "OperatorName", "");
                w.IdentName = ini->ReadString(sec, "IdentName", "");
                w.Plan = ini->ReadString(sec, "PlanName", "");
                w.CntProduct = ini->ReadInteger(sec, "CntProduct", -1);
                w.MinProdOn = ini->ReadInteger(sec, "MinProdOn", -1);
                w.MinConnOk = ini->ReadInteger(sec, "MinConnOk", -1);
                bool parsed;
                w.StartTi = parseIso(ini->ReadString(sec, "BeginTime", ""), now, parsed);
                const int notes = ini->ReadInteger(sec, "NoteArrLen", 0);
                for (int k = 0; k < notes; ++k)
                    w.NoteArr.push_back(ini->ReadString(sec, ("Note" + std::to_string(k)).c_str(), ""));

                int oper = -1, ident = -1;
                // The stored OperatorID and IdentID are not read back, because they are positions
                // in aActWork and that table was just rebuilt. The work is matched by workplace
                // and name instead, and with several matches the last one counts.
                for (size_t k = 0; k < aActWork.size(); ++k) {
                    if (aActWork[k].TvkName != w.Tvk) continue;
                    if (aActWork[k].ActName == w.OperNameX) oper = static_cast<int>(k);
                    if (aActWork[k].ActName == w.IdentName) ident = static_cast<int>(k);
                }
                // Four cases: with both runs present an ended work is reported and an open one
                // goes on; with a run missing an open work is reported with the other value and an
                // ended one is dropped.
                if (oper >= 0 && ident >= 0 && w.WorkEnd) {
                    WorkInPlaceToReport(w, -1.0);
                } else if (oper >= 0 && ident >= 0) {
                    // Works are renumbered without gaps: if 0 and 2 go on and 1 has ended, the
                    // former 2 becomes 1.
                    const int self = static_cast<int>(aWorkInPlace.size());
                    w.SelfID = self;
                    w.OperID = oper;
                    w.IdentID = ident;
                    w.WorkEnd = false;
                    w.EndTi = 0.0;
                    aWorkInPlace.push_back(w);
                    // Links back from the runs to the work. The links hold the new number, so this
                    // has to follow the renumbering.
                    for (auto& a : aActWork)
                        if (!a.RecFree && a.TvkName == w.Tvk && (a.ActName == w.OperNameX || a.ActName == w.IdentName))
                            a.W_WorkID = self;
                } else if (!w.WorkEnd) {
                    WorkInPlaceToReport(w, -3.0);
                }
                // Erased for kept works too; they are written again under their new numbers below.
                // A work whose handling threw skips this and keeps its section.
                if (!ini->EraseSection(sec)) err = true;
            } catch (...) {
                err = true;
            }
        }
    } catch (...) {
        err = true;
    }

    try {
        if (ini) {
            if (aWorkInPlace.empty()) {
                if (!ini->WriteInteger("Glob", "WorkInPlaceLen", 0)) err = true;
            } else {
                // Done only after the reading loop: a renumbered work could otherwise overwrite a
                // section not read yet. Each call also writes the length, so only an empty table
                // needs it written separately. A failed write in here is logged but does not set
                // err.
                for (size_t i = 0; i < aWorkInPlace.size(); ++i) AddWorkInPlaceToIni(static_cast<int>(i));
            }
        }
    } catch (...) {
        err = true;
    }

    // However many sections failed, there is one message, one beep and one step of the error
    // count.
    if (err) {
        AddLiToScrAndStartInfo(L_Pozor + " - " + L_NeCistSoubor + "Quillon.ini", clScrRed, false);
        plat::Beep();
        ++FatalErrCnt;
    }
}

// ---- Analog receiver ----

void TUlvarRcvObj::Meri(std::unique_ptr<TSorel6Measure> measures) {
    // Returning here drops the whole chain of measures, which this method owns.
    if (!TvkNdxOk(Ndx) || !aTvkCore[static_cast<size_t>(Ndx)].ConnectOK) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    // Each record is released right after its evaluation.
    for (std::unique_ptr<TSorel6Measure> m = std::move(measures); m; m = std::move(m->NextMeasure)) {
        if (m->Inputs.size() <= 3) continue;
        for (int in = 1; in <= 3; ++in) {
            const uint16_t a = m->Inputs[static_cast<size_t>(in - 1)].ValueRaw;
            TUlvarInRec& s = r.UlvarIn[static_cast<size_t>(in)];
            // The first reading only sets the state: an input that is already high when monitoring
            // begins gives no pulse and no screen line.
            if (s.First) {
                s.NewState = a > s.Hi;
                s.First = false;
            } else {
                // With Hi 1010 and Lo 1000, the readings 990, 1005, 1015, 1005 and 995 give off,
                // off, on, on and off. Count rises once, at 1015, since only a change from off to
                // on counts.
                s.NewState = s.LastState;
                if (a > s.Hi) s.NewState = true;
                if (a < s.Lo) s.NewState = false;
                if (!s.LastState && s.NewState) ++s.Count;
                if (s.NewState != s.LastState && CoreWindows)
                    CoreWindows->ScrModulLine(Ndx, false, 'A', clScrGreen, AnIntToStr(a), s.Count, s.NewState ? 1 : 0,
                                              s.LastState ? 1 : 0, static_cast<uint16_t>(in));
            }
            // Updated after the comparison and the screen line, both of which need the previous
            // state.
            s.LastState = s.NewState;
            s.LastVal = a;
        }
    }
}
