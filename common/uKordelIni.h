#pragma once
// Kordel.ini, the main settings file of an installation, in the configuration folder beside the
// folder "Data/". The configuration editor writes it; the collector reads it at start and when
// monitoring starts, and writes into it the device numbers it learns and the activities it adds
// by itself; the reporting program reads its own copy. Every program takes the names of the
// sections and keys from here, so that a key one program writes is the key the others read.
//
// Value forms, the same in every section: integers in decimal ("-" when negative), booleans
// "1"/"0", numbers with "," or "." as decimal separator, texts in the 8-bit code page.
// Defaults are not named here: each reader keeps its own, as the programs always did.
#include <array>
#include <string>
#include <string_view>

namespace KordelIni {

inline constexpr const char* FileName = "Kordel.ini";

// ---- Sections for the whole operation ----

namespace Glob {
inline constexpr const char* Section = "Glob";
// Written first by every save of the editor; always "0".
inline constexpr const char* LogDirMode = "LogDirMode";
inline constexpr const char* NoteColorStat = "NoteColorStat";
inline constexpr const char* Shift1From = "Shift1From";
inline constexpr const char* Shift1To = "Shift1To";
inline constexpr const char* Shift2From = "Shift2From";
inline constexpr const char* Shift2To = "Shift2To";
inline constexpr const char* Shift3From = "Shift3From";
inline constexpr const char* Shift3To = "Shift3To";
inline constexpr const char* IpOrMac = "IpOrMac";
inline constexpr const char* Act1OnTvkSw = "Act1OnTvkSw";
inline constexpr const char* Act1TypDownTiSw = "Act1TypDownTiSw";
inline constexpr const char* Act1TypSrvSw = "Act1TypSrvSw";
inline constexpr const char* Act1TypIdentSw = "Act1TypIdentSw";
inline constexpr const char* Act1TypNilSw = "Act1TypNilSw";
inline constexpr const char* CfgGlobDir = "CfgGlobDir";
inline constexpr const char* BakDataSw = "BakDataSw";
inline constexpr const char* BakDataDir = "BakDataDir";
inline constexpr const char* ShareDataSw = "ShareDataSw";
inline constexpr const char* DataToDB = "DataToDB";
inline constexpr const char* NoteToDB = "NoteToDB";
inline constexpr const char* WorkRepToDB = "WorkRepToDB";
inline constexpr const char* DBName = "DBName";
inline constexpr const char* DBUser = "DBUser";
inline constexpr const char* DBPass = "DBPass";  // protected form
inline constexpr const char* CfgNameDB = "CfgNameDB";
inline constexpr const char* HttpPort = "HttpPort";
inline constexpr const char* HttpGet = "HttpGet";
inline constexpr const char* ApiPort = "ApiPort";
inline constexpr const char* ApiSw = "ApiSw";
inline constexpr const char* InspPort = "InspPort";
inline constexpr const char* UdpPort = "UdpPort";
inline constexpr const char* UdpSw = "UdpSw";
inline constexpr const char* AutoActAdd = "AutoActAdd";
inline constexpr const char* AutoActPreBegin = "AutoActPreBegin";
inline constexpr const char* AutoActPreEnd = "AutoActPreEnd";
inline constexpr const char* AutoActAutoEnd = "AutoActAutoEnd";
inline constexpr const char* AutoActEndTOut = "AutoActEndTOut";
inline constexpr const char* BarAsNoteSw = "BarAsNoteSw";
inline constexpr const char* BarAsNotePre = "BarAsNotePre";
inline constexpr const char* BarAsNoteCut = "BarAsNoteCut";
inline constexpr const char* NoteAsPlanSw = "NoteAsPlanSw";
inline constexpr const char* NoteAsPlanPre = "NoteAsPlanPre";
inline constexpr const char* NotePreDeleteToReport = "NotePreDeleteToReport";
inline constexpr const char* NoteToEmlSw = "NoteToEmlSw";
inline constexpr const char* NoteToEmlPre = "NoteToEmlPre";
inline constexpr const char* OperAnyEndSw = "OperAnyEndSw";
inline constexpr const char* OperAnyEndStr = "OperAnyEndStr";
inline constexpr const char* IdentAnyEndSw = "IdentAnyEndSw";
inline constexpr const char* IdentAnyEndStr = "IdentAnyEndStr";
inline constexpr const char* IdleAnyEndSw = "IdleAnyEndSw";
inline constexpr const char* IdleAnyEndStr = "IdleAnyEndStr";
// Read by the collector only; the editor keeps them as they are.
inline constexpr const char* RunMonAuto = "RunMonAuto";
inline constexpr const char* Debug = "Debug";
// The addresses the supervision server listens on (loopback when empty).
inline constexpr const char* InspListenAdr = "InspListenAdr";
// The addresses the XML API server listens on besides the loopback address.
inline constexpr const char* ApiListenAdr = "ApiListenAdr";
// Where the barcode broadcast and the discovery query are sent (the broadcast address unless set).
inline constexpr const char* UdpAdr = "UdpAdr";
inline constexpr const char* LantronixAdr = "LantronixAdr";
inline constexpr const char* LantronixPort = "LantronixPort";
// The error self-tests that a supervisor or a peer may ask for (raise an error, stop monitoring,
// stop the day-log writing ...): "1" allows them; off unless set.
inline constexpr const char* ErrTestSw = "ErrTestSw";
}  // namespace Glob

// The supervision settings; QuillonService.ini carries the same keys and values.
namespace Inspektor {
inline constexpr const char* Section = "Inspektor";
inline constexpr const char* InspPort = "InspPort";
inline constexpr const char* StartCoreTout = "StartCoreTout";
inline constexpr const char* ErrToAdminEml = "ErrToAdminEml";
inline constexpr const char* SvcStartServer = "SvcStartServer";
}  // namespace Inspektor

// The administrator's mail account; QuillonService.ini carries the same keys and values.
namespace Eml {
inline constexpr const char* Section = "Eml";
inline constexpr const char* ServerName = "ServerName";
inline constexpr const char* UserName = "UserName";
inline constexpr const char* SMTPport = "SMTPport";
inline constexpr const char* Password = "Password";  // protected form
inline constexpr const char* EmlFrom = "EmlFrom";
inline constexpr const char* EmlTo = "EmlTo";
inline constexpr const char* EmlSubj = "EmlSubj";
inline constexpr const char* EmlBody = "EmlBody";
inline constexpr const char* Authentication = "Authentication";
inline constexpr const char* EmlSslOn = "EmlSslOn";
}  // namespace Eml

// Read by the collector only; the editor never writes it.
namespace Timers {
inline constexpr const char* Section = "Timers";
inline constexpr const char* CountQueryPeriod = "CountQueryPeriod";
inline constexpr const char* ConnectTestPeriod = "ConnectTestPeriod";
inline constexpr const char* TryReConnectPeriod = "TryReConnectPeriod";
inline constexpr const char* MaxFailedReConnect = "MaxFailedReConnect";
}  // namespace Timers

// The columns of the collector's screen log, one boolean each; the editor never writes it.
namespace LogToScreen {
inline constexpr const char* Section = "LogToScreen";
inline constexpr const char* DateTime = "DateTime";
inline constexpr const char* InOutText = "InOutText";
inline constexpr const char* InOutColor = "InOutColor";
inline constexpr const char* ModulName = "ModulName";
inline constexpr const char* GroupName = "GroupName";
inline constexpr const char* IPAdr = "IPAdr";
inline constexpr const char* EthPort = "EthPort";
inline constexpr const char* InNum = "InNum";
inline constexpr const char* InCount = "InCount";
inline constexpr const char* InStat = "InStat";
}  // namespace LogToScreen

// The device of each serial port an action names: key "COM" + number, value a device path.
namespace SerialPorts {
inline constexpr const char* Section = "SerialPorts";
}  // namespace SerialPorts

// ---- Lists of entities ----
// One key per entity in list order, "A0", "A1", ..., with the entity's name as value. The editor
// rewrites a list whole; readers take the values in file order and ignore the keys.
namespace List {
inline constexpr const char* Modules = "ModuleNameList";  // workplaces, real and virtual
inline constexpr const char* Activities = "ActivityNameList";
inline constexpr const char* Actions = "ActionNameList";
inline constexpr const char* EvtStts = "EvtSttNameList";
inline constexpr const char* BarMarks = "BarMarkNameList";
inline constexpr const char* Clients = "ClientsNameList";
}  // namespace List

// The key of the entity at a zero-based position of a list.
inline std::string ListKey(int position) { return "A" + std::to_string(position); }

// ---- Sections of one entity: a prefix followed by the entity's name as in its list ----
namespace Prefix {
inline constexpr const char* ModulCfg = "ModulNameCfg - ";
inline constexpr const char* ModulGroups = "ModulNameGroups - ";
inline constexpr const char* ModulNotePreSet = "ModulNameNotePreSet - ";
inline constexpr const char* ActivityCfg = "ActivityNameCfg - ";
inline constexpr const char* ActivityGroups = "ActivityNameGroups - ";
inline constexpr const char* ActionCfg = "ActionNameCfg - ";
inline constexpr const char* EvtSttCfg = "EvtSttNameCfg - ";
inline constexpr const char* BarMarkCfg = "BarMarkNameCfg - ";
inline constexpr const char* ClientCfg = "ClientNameCfg - ";
}  // namespace Prefix

inline std::string EntitySection(const char* prefix, std::string_view name) {
    std::string s(prefix);
    s.append(name);
    return s;
}

// The switch of a listed entity (every kind but client terminals): "1" when it takes part.
inline constexpr const char* SwitchActivity = "SwitchActivity";

// Group sections: per group i, "On" + i when the entity is a member, "Off" + i when it is not,
// the group's name as value. Note presets: key i, the text as value.
namespace Groups {
inline constexpr const char* OnPrefix = "On";
inline constexpr const char* OffPrefix = "Off";
}  // namespace Groups

// Workplace, section Prefix::ModulCfg + name.
namespace Modul {
inline constexpr const char* TvkCode = "TvkCode";
inline constexpr const char* ModulToGroup = "ModulToGroup";
inline constexpr const char* ConMode = "ConMode";
inline constexpr const char* MacAdr = "MacAdr";
inline constexpr const char* IPAdr = "IPAdr";
inline constexpr const char* EthPort = "EthPort";
inline constexpr const char* ProductID = "ProductID";
inline constexpr const char* SerialNo = "SerialNo";
inline constexpr const char* ExtBarStrSw = "ExtBarStrSw";
inline constexpr const char* ExtBarIpEdr = "ExtBarIpEdr";  // sic: the key as every program spells it
inline constexpr const char* ExtBarPort = "ExtBarPort";
inline constexpr const char* ApiMode = "ApiMode";
inline constexpr const char* AutoEndIgnor = "AutoEndIgnor";
inline constexpr const char* ColorSw = "ColorSw";
inline constexpr const char* MinOrCycl = "MinOrCycl";
// Per shift 1..3, index shift - 1.
inline constexpr std::array<const char*, 3> WrShiftNo = {"WrShiftNo1", "WrShiftNo2", "WrShiftNo3"};
inline constexpr const char* HourSpdShow = "HourSpdShow";
inline constexpr const char* ShiftRedPerc = "ShiftRedPerc";
inline constexpr const char* ShiftCrosSw = "ShiftCrosSw";
inline constexpr const char* ShiftCrosPerc = "ShiftCrosPerc";
inline constexpr std::array<const char*, 3> Shift100Perc = {"Shift100Perc1", "Shift100Perc2", "Shift100Perc3"};
inline constexpr const char* In1ifIn2on = "In1ifIn2on";
inline constexpr const char* In1multi = "In1multi";
inline constexpr const char* In1unit = "In1unit";
inline constexpr const char* In1PerMinShow = "In1PerMinShow";
inline constexpr const char* In1OnOff = "In1OnOff";
inline constexpr const char* In1OnAs1p = "In1OnAs1p";
inline constexpr const char* AutoNotifyOff = "AutoNotifyOff";
inline constexpr const char* SaveAutoNotify2 = "SaveAutoNotify2";
inline constexpr const char* No012WorkMode = "No012WorkMode";
// The older switch for the working state from input 1: set, it stands for No012WorkMode 2.
inline constexpr const char* In2asIn1eq0 = "In2asIn1eq0";
inline constexpr const char* In1WorkMode = "In1WorkMode";
inline constexpr const char* In1WorkDelOff = "In1WorkDelOff";
inline constexpr const char* In1WorkCntOff = "In1WorkCntOff";
inline constexpr const char* In1WorkCntOn = "In1WorkCntOn";
inline constexpr const char* In2WorkMode = "In2WorkMode";
inline constexpr const char* In2WorkDelOff = "In2WorkDelOff";
inline constexpr const char* In2WorkCntOff = "In2WorkCntOff";
inline constexpr const char* In2WorkCntOn = "In2WorkCntOn";
inline constexpr const char* AlarmShow = "AlarmShow";
inline constexpr const char* AlarmHide = "AlarmHide";
inline constexpr const char* AlarmStr = "AlarmStr";
inline constexpr const char* AlarmMode = "AlarmMode";
inline constexpr const char* SaveAutoNotify3 = "SaveAutoNotify3";
// Lower and upper limit of analog input 1..3, index input - 1.
inline constexpr std::array<const char*, 3> ADInLo = {"ADInLo1", "ADInLo2", "ADInLo3"};
inline constexpr std::array<const char*, 3> ADInHi = {"ADInHi1", "ADInHi2", "ADInHi3"};
// A virtual workplace: not empty names the real workplace A it is built from.
inline constexpr const char* VirtNameA = "VirtNameA";
inline constexpr const char* VirtNameB = "VirtNameB";
inline constexpr const char* VirtFuncCnt = "VirtFuncCnt";
inline constexpr const char* VirtFuncStt = "VirtFuncStt";
// Read by the collector only; the editor keeps them as they are.
inline constexpr const char* ApiTimeMode = "ApiTimeMode";
inline constexpr const char* CloneName = "CloneName";
inline constexpr const char* SttRunExt = "SttRunExt";
}  // namespace Modul

// Activity, section Prefix::ActivityCfg + name.
namespace Activity {
inline constexpr const char* BeginCode = "BeginCode";
inline constexpr const char* EndCode = "EndCode";
inline constexpr const char* AutoEnd = "AutoEnd";
inline constexpr const char* EndTOut = "EndTOut";
inline constexpr const char* BegTOut = "BegTOut";
inline constexpr const char* ActTypCre = "ActTypCre";
inline constexpr const char* ActTypSrv = "ActTypSrv";
inline constexpr const char* ActEvalSw = "ActEvalSw";
inline constexpr const char* MinOrCycl = "MinOrCycl";
inline constexpr const char* SpeedChe = "SpeedChe";
inline constexpr const char* SpeedReq = "SpeedReq";
inline constexpr const char* SpeedInt = "SpeedInt";
inline constexpr const char* ActRedPerc = "ActRedPerc";
inline constexpr const char* Act100perc = "Act100perc";
inline constexpr const char* ActMaxLen = "ActMaxLen";
inline constexpr const char* ActInsLen = "ActInsLen";
inline constexpr const char* ActInsSw = "ActInsSw";
inline constexpr const char* ActInsPerc = "ActInsPerc";
}  // namespace Activity

// Action, section Prefix::ActionCfg + name; the keys of its own mode only.
namespace Action {
inline constexpr const char* PutMode = "PutMode";
// The values of PutMode.
inline constexpr const char* ModeSMS = "PutSMS";
inline constexpr const char* ModeBarCode = "PutBarCode";
inline constexpr const char* ModeEmail = "PutEmail";
inline constexpr const char* PutComPort = "PutComPort";
inline constexpr const char* PutTelNo = "PutTelNo";
inline constexpr const char* PutTextSMS = "PutTextSMS";
inline constexpr const char* PutBarAct = "PutBarAct";
inline constexpr const char* PutBarStt = "PutBarStt";
inline constexpr const char* PutBarCode = "PutBarCode";
inline constexpr const char* ServerName = "ServerName";
inline constexpr const char* UserName = "UserName";
inline constexpr const char* SMTPport = "SMTPport";
inline constexpr const char* Password = "Password";  // protected form
inline constexpr const char* EmlFrom = "EmlFrom";
inline constexpr const char* EmlTo = "EmlTo";
inline constexpr const char* EmlSubj = "EmlSubj";
inline constexpr const char* EmlBody = "EmlBody";
inline constexpr const char* Authentication = "Authentication";
inline constexpr const char* SSLOn = "SSLOn";  // not EmlSslOn as in [Eml]
}  // namespace Action

// System state, section Prefix::EvtSttCfg + name.
namespace EvtStt {
inline constexpr const char* EvtActType = "EvtActType";
inline constexpr const char* EvtTvkWatchLi = "EvtTvkWatchLi";
inline constexpr const char* EvtBeginPutAct = "EvtBeginPutAct";
inline constexpr const char* EvtEndPutAct = "EvtEndPutAct";
inline constexpr const char* EvtSttBegTvkOffTi = "EvtSttBegTvkOffTi";
inline constexpr const char* EvtSttEndTvkOnTi = "EvtSttEndTvkOnTi";
inline constexpr const char* MaxCallPutAct = "MaxCallPutAct";
inline constexpr const char* SttToutHoldOn = "SttToutHoldOn";
inline constexpr const char* SwitchBarLi = "SwitchBarLi";
}  // namespace EvtStt

// Identifier, section Prefix::BarMarkCfg + name.
namespace BarMark {
inline constexpr const char* MarkBarCode = "MarkBarCode";
inline constexpr const char* ActName = "ActName";
}  // namespace BarMark

// Client terminal, section Prefix::ClientCfg + name (no SwitchActivity).
namespace Client {
inline constexpr const char* ClientMode = "ClientMode";
inline constexpr const char* ClientTitle = "ClientTitle";
inline constexpr const char* ModulCheLi = "ModulCheLi";
inline constexpr const char* ShiftEffLi = "ShiftEffLi";
}  // namespace Client

}  // namespace KordelIni
