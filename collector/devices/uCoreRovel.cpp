/*
 * Starts a workplace's TCP connection, recognises the device at the other end and makes its driver
 * and counters ready. TryRovelConnect makes or reuses the client object and only starts the
 * connect; TryRovelConnected then runs identify, which sends the request, searches the reply for a
 * device name, creates the driver and sets the counter bases. The parts share the workplace record
 * aTvkCore[Ndx], whose object pointers are copied or set under its Lock and whose receive buffer
 * has a lock of its own. DevType has to be set before TvkAutoNotifyCheck, which branches on it. A
 * failed identification ends in TvkDisconnect.
 */
#include "collector/devices/uCoreRovel.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/devices/uSorel6.h"
#include "collector/devices/uTvkCntBase.h"
#include "collector/devices/uTvkOnEvent.h"
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/ussTarvoPlus.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Beep.h"
#include "platform/Clock.h"

#include <exception>
#include <stdexcept>

// The length 9 is given explicitly because the request contains a zero byte, at which a plain C
// string would end.
const AnsiString TvkIdentRequest("\x2A\x61\x00\x05\xFE\xF3\xF3\x8B\x0D", 9);

namespace {

constexpr uint8_t kDriverAdr = 0x31;
// Longest text without a CR that may pile up before the device counts as unsupported.
constexpr size_t kIdentTextMax = 20;
// Received bytes of a failed identification quoted in the error log.
constexpr size_t kIdentLogMax = 1024;

AnsiString q(const AnsiString& s) { return "\"" + s + "\""; }

// Returns a copy of the shared pointer taken under the lock, so the object outlives the call even
// if another thread replaces the field meanwhile.
std::shared_ptr<TEthVarnCliObj> clientOf(TModulRec& r) {
    std::lock_guard g(r.Lock);
    return r.EthVarnObj;
}

std::shared_ptr<ITarvoPlus> pivexOf(TModulRec& r) {
    std::lock_guard g(r.Lock);
    return r.RPivex;
}

// The device type named in the received text (0 none), in the order of the table.
int deviceTypeIn(const AnsiString& text) {
    // Upper-casing makes the search independent of the case the device uses. The first match wins,
    // so a text with both PIVEX and TARVEX gives 1.
    const AnsiString up = AnUpperCase(text);
    if (up.find("PIVEX") != AnsiString::npos) return 1;
    if (up.find("TARVEX") != AnsiString::npos || up.find("TARVOPLUS") != AnsiString::npos) return 2;
    if (up.find("ULVARETH") != AnsiString::npos) return 3;
    return 0;
}

// Creates the driver and the receiver of the identified device type; false when none was made.
bool createDriver(int ndx, TModulRec& r, TEthVarnCliObj& cli, int type) {
    // Types 1 and 2 share one driver class. The event object goes both to the driver, for input
    // changes, and to the client, and it is stored in the record next to the driver.
    if (type == 1 || type == 2) {
        auto drv = TMyInterfacedObject::Create<TTarvoPlus>(kDriverAdr, ndx);
        auto ev = std::make_shared<TTvkOnEventObj>(ndx);
        drv->SetInputsChangeTarget(ev);
        cli.SetAutoTxTargets(drv, TVarnelDriverKind::Pivex, ev);
        std::lock_guard g(r.Lock);
        r.RPivex = drv;
        r.onImput = ev;
        return r.RPivex != nullptr;
    }
    if (type == 3) {
        auto drv = TMyInterfacedObject::Create<TSorel6>(kDriverAdr, ndx);
        cli.SetAutoTxTargets(drv, TVarnelDriverKind::Sorel6, nullptr);
        TNotifySorel6Measure meri;
        std::shared_ptr<TUlvarRcvObj> rcv;
        // The engine fills meri with the measurement handler, which the driver gets below. The
        // receiver may be null, as with the default engine; the result depends on the driver
        // alone.
        rcv = CoreDevEngine->UlvarRcvObjCreate(ndx, drv, meri);
        {
            std::lock_guard g(r.Lock);
            r.RUlvarethX = drv;
            r.UlvarRcvObj = rcv;
        }
        drv->CmdMeasureContinuousStart(1, 0);
        drv->SetonMeasures(meri);
        for (int i = 1; i <= 3; ++i) r.UlvarIn[static_cast<size_t>(i)].First = true;
        std::lock_guard g(r.Lock);
        return r.RUlvarethX != nullptr;
    }
    return false;
}

// Counter n after a (re)connection: rising edges only, and the base of the next minute read.
// Pieces counted while the device was not connected fall into that minute when the last
// reading before the loss is a plausible base.
void counterInit(TModulRec& r, ITarvoPlus& drv, int n, bool setting) {
    if (setting) {
        bool rise = false, fall = false;
        // The setting is written only when it could be read and is not already rising edge only,
        // so a correctly set device gets no write.
        if (drv.cmdGetCounterSetting(n, rise, fall) && !(rise && !fall)) drv.cmdSetCounterSetting(n, true, false);
    }
    int32_t v = 0;
    if (!drv.cmdGetCounter(n, v, false, true)) v = 0;
    const size_t i = static_cast<size_t>(n);
    r.CntInRun[i] = v;
    const int32_t bak = r.CntInBak[i];
    // With CntErr 32767, a last reading of 100 and a present one of 130 give base 100, so the 30
    // missed pieces are counted. If the device now reads 5, 100 is not below 5 and the base is 5.
    // A last reading of -1 means there is none.
    if (bak != -1 && bak < v && v - bak < r.CntErr) r.CntInRun[i] = bak;
}

// Product id and serial number reported by the device, checked against the configuration.
void factoryInfo(TModulRec& r, TEthVarnCliObj& cli, const AnsiString& label) {
    uint16_t pid = 0, serial = 0;
    uint32_t data = 0;
    bool got = false;
    // An exception is logged and then handled like a refused read. Neither reaches the caller:
    // missing factory data does not fail the identification.
    try {
        got = cli.CmdGetFactoryInfo(pid, serial, data);
    } catch (const std::exception& e) {
        AddStrToLogFi(label + "CmdGetFactoryInfo " + e.what());
        got = false;
    }
    if (!got) {
        r.ProductID = 0;
        r.SerialNo = 0;
        AddLiToScrDT(LngAn("NepodariloSeCiSN", " Nepodařilo se číst S/N z modulu ") + r.ModulName, clScrRed, false);
        return;
    }
    try {
        // A pair that PortRangeOk refuses leaves the record, the ini keys and SNFrom as they were.
        if (!PortRangeOk(pid, serial)) return;
        const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ModulCfg, r.ModulName);
        // A true result only means the engine accepted the key, as it does the writing later. A
        // refusal is shown, beeped and added to the serious-error counter, but the new value stays
        // in the record.
        auto write = [&](const char* key, int value) {
            if (CoreDevEngine->KordelIntegerToWrite(sec, key, value)) return;
            AddLiToScr(L_Pozor + " - " + L_NeZapsSoubor + KordelIni::FileName, clScrRed, false);
            plat::Beep();
            CoreDevEngine->FatalErrAdd(1);
        };
        // Only a value that differs from the record is handed over, so reconnecting the same
        // device causes no ini write.
        if (pid != r.ProductID) {
            r.ProductID = pid;
            write(KordelIni::Modul::ProductID, pid);
        }
        if (serial != r.SerialNo) {
            r.SerialNo = serial;
            write(KordelIni::Modul::SerialNo, serial);
        }
        // Makes TvkConnInfoStr present the serial number as read from the device instead of as
        // printed on the label.
        r.SNFrom = true;
    } catch (const std::exception&) {
        AddLiToScrDT(LngAn("NepodariloSeZaSN", " Nepodařilo se zapsat S/N do ") + KordelIni::FileName, clScrRed, false);
    }
}

// Steps of the identification up to the connected state; false at the first failing step.
bool identify(int ndx, TModulRec& r, const AnsiString& label) {
    std::shared_ptr<TEthVarnCliObj> cli = clientOf(r);
    AnsiString text;
    if (!cli)
        text = "not Assigned EthVarnObj";
    else if (!cli->VarnCliSock_Connected)
        text = "not EthVarnObj.VarnCliSock_Connected";
    if (!text.empty()) {
        AddStrToLogFi(label + text);
        return false;
    }

    // Forgets the type of an earlier connection, so a failure below leaves the workplace as not
    // identified.
    r.DevType = 0;
    AnsiString err;
    if (!cli->SocketSend_e(err, TvkIdentRequest)) {
        text = AnU8("Nepodařilo se odeslat požadavek na identifikaci zařízení ") + r.ModulName;
        AddLiToScrDT(text, clScrRed, false);
        AddStrToLogFi(label + text);
        return false;
    }

    // The reply is read as raw text: only the device's name in it matters. What follows the last
    // CR is kept, so a name cut between two reads is still found. Of what arrived only the start
    // is kept for the log: a device that streams must not fill memory or the log.
    AnsiString work, all;
    size_t allBytes = 0;
    int type = 0;
    int i = 1;
    // At most 200 passes of 10 ms, so about 2 seconds. The counter is declared outside the loop
    // because its end value tells a timeout (201) from an early break.
    for (; i <= TvkIdentPasses; ++i) {
        CoreDevTime->Sleep(10);
        AnsiString chunk;
        {
            std::lock_guard b(r.BufLock);
            // The swap takes everything received so far and leaves the shared buffer empty,
            // holding the lock only for a moment.
            chunk.swap(r.EthVarnObj_ReadBuff);
        }
        work += chunk;
        allBytes += chunk.size();
        // The append is clipped to the room left: with 1000 bytes kept, a chunk of 100 adds only
        // 24. allBytes still counts all 100, so the log can be given the true total.
        if (all.size() < kIdentLogMax) all.append(chunk, 0, kIdentLogMax - all.size());
        // The search has to come before the cut, because a name followed by its CR in the same
        // read would otherwise be erased unseen.
        type = deviceTypeIn(work);
        const size_t cr = work.rfind('\r');
        if (cr != AnsiString::npos) work.erase(0, cr + 1);
        // More than 20 characters after the last CR without a known name end the wait early as an
        // unsupported device; shorter remains wait for the next pass.
        if (type != 0 || work.size() > kIdentTextMax) break;
    }
    if (type == 0) {
        if (i > TvkIdentPasses) {
            text = AnU8("Vypršel timeout pro identifikaci zařízení ") + r.ModulName;
            AddLiToScrDT(text, clScrRed, false);
            AddStrToLogFi(label + text);
        } else {
            text = AnU8("Identifikované zařízení není v seznamu podporovaných zařízení");
            AddLiToScrDT(text, clScrRed, false);
            AddStrToLogFi(label + text);
            // The device's bytes end in CR: blanked, so that the message stays one line of the log.
            AddStrToLogFi(AnU8("Přijato :|") + LogBytes(all, kIdentLogMax, allBytes) + "|, I=" + AnIntToStr(i));
        }
        return false;
    }
    // Must be set before TvkAutoNotifyCheck below, which takes the type from the record and fails
    // on 0.
    r.DevType = type;

    bool created = false;
    try {
        created = createDriver(ndx, r, *cli, type);
    } catch (const std::exception& e) {
        AddStrToLogFi(label + "RegisterCI " + e.what());
        return false;
    }
    if (!created) {
        AddStrToLogFi(label + "Create Not OK");
        return false;
    }

    try {
        AnsiString e;
        if (!TvkAutoNotifyCheck(ndx, e)) {
            AddStrToLogFi(label + "GetSetCI Not OK " + e);
            return false;
        }
    } catch (const std::exception& e) {
        AddStrToLogFi(label + "GetSetCI Err " + e.what());
        return false;
    }
    // The analog module is ready here. It has no counter setup, barcode number or factory info, so
    // its product id and serial number stay as they were in the record.
    if (type == 3) return true;

    // CntErr must be set before counterInit, which uses it as the limit for a plausible gap. The
    // -1 marks a counter without a base until its reading is done.
    r.CntMaxX = 65535;
    r.CntErr = 32767;
    for (int n = 1; n <= 3; ++n) r.CntInRun[static_cast<size_t>(n)] = -1;
    r.SttRunPiv = false;
    r.BarCout = -1;
    r.BarTimeInc = 0.0;
    try {
        std::shared_ptr<ITarvoPlus> drv = pivexOf(r);
        // Thrown into the catch below, so a missing driver is logged and fails like a device
        // error.
        if (!drv) throw std::runtime_error("RPivex = nil");
        counterInit(r, *drv, 1, true);
        // Counter 2 is switched to rising edges only in work mode 1; in other modes its setting is
        // left alone, but its base is still read.
        counterInit(r, *drv, 2, r.No012WorkMode == 1);
        counterInit(r, *drv, 3, true);
        int32_t sig = -1;
        // A failed read gives -1, which TvkConnInfoStr leaves out of the line, and does not fail
        // the identification.
        r.BarSig = drv->cmdGetBarSig(sig, true) ? sig : -1;
    } catch (const std::exception& e) {
        AddStrToLogFi(label + "CmdGetSetInit... " + e.what());
        return false;
    }

    factoryInfo(r, *cli, label);
    // After a restart the last minute read's readings of the same device are the bases.
    TvkCntBaseRestore(ndx);
    return true;
}

}  // namespace

// ---- Connection start ----

bool TryRovelConnect(int Ndx) {
    if (!TvkNdxOk(Ndx)) return false;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    if (!r.AktivityX) return false;
    const AnsiString label = "TryRovelConnect " + r.ModulName + " ";
    const AnsiString ip = r.getText(&TModulRec::IpAdresa);
    // A port the socket cannot take is as unusable as none.
    if (ip.empty() || r.EthPort <= 0 || r.EthPort > 65535) return false;
    // A workplace fed by another one needs no socket, so it succeeds here before any client object
    // is made.
    if (!r.getText(&TModulRec::ApiLoad).empty()) return true;

    bool extObj;
    {
        std::lock_guard g(r.Lock);
        extObj = r.ExtBarXapiObj != nullptr;
    }
    // The external reader is created once, when a port is configured. Its failure is only
    // reported, and the device connection goes on.
    if (r.ExtBarXapiPort != -1 && !extObj) {
        const AnsiString err = CoreDevEngine->ExtBarCliObj_Create(Ndx);
        if (!err.empty())
            AddLiToScrDT(err + " ExtBarCliObj_Create_TryRovelCon - Err - " + r.ModulName, clScrRed, false);
        else
            AddLiToScrDT(AnU8(" Pracoviště ") + q(r.ModulName) + AnU8(" zapnuta externí čtečka čárových kódů"),
                         clScrGreen, false);
    }

    std::shared_ptr<TEthVarnCliObj> cli = clientOf(r);
    if (!cli) {
        AnsiString err;
        try {
            EthVarnObj_Create(Ndx, err);
        } catch (const std::exception& e) {
            err += AnsiString(" exc: ") + e.what();
        }
        // The pointer is fetched again because the copy above was taken before the creation. No
        // error text but still no object counts as a failure too.
        cli = clientOf(r);
        if (err.empty() && !cli) err = "not Assigned";
        if (!err.empty()) {
            AddStrToLogFi(label + "EthVarnObj_Create " + err);
            return false;
        }
        cli->CS_HwNo = Ndx;
    }
    if (cli->VarnCliSock_Connected) return true;

    r.setText(&TModulRec::ConnStr, "provider=TCP_CLIENT;host=" + ip + ";port=" + AnIntToStr(r.EthPort) + ";");
    CoreDevEngine->ModulMsg(Ndx, 2, AnU8("Start připojování"));
    AnsiString err;
    try {
        // Only starts the connect. Without an error text the result is true although the device
        // has yet to answer; an exception is turned into error text.
        cli->ConnectSocketStart(ip, static_cast<uint16_t>(r.EthPort), err);
    } catch (const std::exception& e) {
        err += AnsiString(" exc: ") + e.what();
    }
    if (!err.empty()) {
        AddStrToLogFi(label + "EthVarnObj.ConnectSocketTest " + err);
        return false;
    }
    return true;
}

// ---- Identification ----

bool TryRovelConnected(int Ndx) {
    if (!TvkNdxOk(Ndx)) return false;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    const AnsiString label = "TryRovelConnected " + q(r.ModulName) + " ";
    const AnsiString ip = r.getText(&TModulRec::IpAdresa);
    AddLiToScrDT(AnU8(" připojeno zařízení ") + r.ModulName + AnU8(" na IP adrese ") + ip, clScrGreen, false);

    if (identify(Ndx, r, label)) {
        // Set only after the whole identification, so ConnectOK implies that the driver and, for
        // types 1 and 2, the counter bases are in place.
        r.ConnectOK = true;
        r.LastConnOk = Now();
        CoreDevEngine->ModulMsg(Ndx, 3, AnU8("Připojeno zařízení"));
        ++r.AnyReWriCnt;
        return true;
    }

    r.ClearTVk = true;
    AddLiToScrDT(LngAn("NepodariloSePrip", "Nepodařilo se připojit k HW Tarvexu") + " " + q(r.ModulName) + ", " +
                     LngAn("IPadresa", "IP adresa") + " " + ip,
                 clScrRed, false);
    CoreDevEngine->ModulMsg(Ndx, 5, AnU8("Chyba při připojování"));
    ++r.AnyErrorCnt;
    TvkDisconnect(Ndx);
    // Comes last, so the failure is fully reported and the socket deactivated before the exception
    // leaves. Taking the request uses it up.
    if (CoreDevApiTest->ApiTestErrTake()) throw std::runtime_error("!!!! test !!!!");
    return false;
}

// Reads the device's present state first and writes only when it differs from AutoNotifyOff, so a
// repeated call changes nothing. Type 3 has nothing to set and succeeds at once; an unidentified
// device fails with an empty Err.
bool TvkAutoNotifyCheck(int Ndx, AnsiString& Err) {
    if (!TvkNdxOk(Ndx)) return false;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    const int type = r.DevType;
    if (type == 3) return true;
    if (type != 1 && type != 2) {
        Err.clear();
        return false;
    }
    std::shared_ptr<ITarvoPlus> drv = pivexOf(r);
    if (!drv) {
        Err = "Pivex = nil !!!";
        AddLiToScr(Err, clScrRed, false);
        return false;
    }
    // Runs one driver call and turns both a false result and an exception into Err, as the given
    // prefix plus "Not Ok" or the exception text. Err is not touched on success.
    auto call = [&](const char* what, const auto& fn) {
        AnsiString t;
        try {
            if (!fn()) t = "Not Ok";
        } catch (const std::exception& e) {
            t = AnsiString("Except: ") + e.what();
        }
        if (!t.empty()) Err = AnU8(what) + t;
        return t.empty();
    };
    bool on = false;
    if (!call("Chyba GetAutoNotify (čtení stavu samovolného vysílání) ", [&] { return drv->GetAutoNotify(on); }))
        return false;
    const bool want = !r.AutoNotifyOff;
    if (on != want &&
        !call("Chyba SetAutoNotify (nastavení stavu samovolného vysílání) ",
              [&] { return drv->SetAutoNotify(want ? TvkAutoNotifyOn : TvkAutoNotifyOff); }))
        return false;
    return true;
}

// ---- Connection line ----

AnsiString TvkProductName(int32_t ProductID) {
    switch (ProductID) {
        case 293: return "UlvarETH";
        case 503: return "Tarvex";
        case 231: return "Pivex ETH 3/0";
        case 683: return "TarvoPlus";
        case 228: return "Pivex ETH 10/1";
        case 1226: return "Tarvex v3";
        default: return "? ProductID=" + AnIntToStr(ProductID) + " ?";
    }
}

void TvkConnInfoStr(int Ndx, AnsiString& S) {
    S.clear();
    if (!TvkNdxOk(Ndx)) return;
    const TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    const int32_t pid = r.ProductID;
    S = DateTimeToIsoAn(Now()) + "\t HW " + TvkProductName(pid) + " " + q(r.ModulName) + " " +
        LngAn("PripojenNaIPAdre", "připojen na IP adresu") + " " + r.getText(&TModulRec::IpAdresa);
    const AnsiString api = r.getText(&TModulRec::ApiLoad);
    if (!api.empty()) S += AnU8(" přes API a pracoviště ") + q(api);
    // The number read from the device takes precedence; otherwise the configured one is shown,
    // unless the product id is -1.
    if (r.SNFrom)
        S += LngAn("NactenoSN", " , načteno S/N ") + AnIntToStr(pid) + "/" + AnIntToStr(r.SerialNo);
    else if (pid != -1)
        S += LngAn("SNNaStitkuJe", " , S/N na štítku je ") + AnIntToStr(pid) + "/" + AnIntToStr(r.SerialNo);
    if (r.BarSig != -1) S += " , BarSig:" + AnIntToStr(r.BarSig);
}

// ---- Drop ----

void TvkDisconnect(int Ndx) {
    if (!TvkNdxOk(Ndx)) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    // The local copy keeps the client alive during the call. Without a client there is nothing to
    // drop. An exception is reported here and not passed on, so TryRovelConnected can finish its
    // own failure handling.
    std::shared_ptr<TEthVarnCliObj> cli = clientOf(r);
    if (!cli) return;
    try {
        cli->VarnCliSockDeactivate();
    } catch (const std::exception& e) {
        AddLiToScrDT(AnsiString("Chyba ") + e.what() + AnU8(" při odpojení") + AnU8(" od zařízení ") + r.ModulName,
                     clScrRed, false);
        CoreDevEngine->ModulMsg(Ndx, 5, AnsiString("Chyba ") + e.what() + AnU8(" při odpojení"));
    }
}
