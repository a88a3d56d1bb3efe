/*
 * Builds the text of an INI file in memory, section by section, and returns it as one string. Each
 * kind of record starts with a name list under keys A0, A1 and so on, and its configuration
 * sections repeat those names, so the spelling must agree in both. Workplace and activity names
 * come from the index alone, which lets one record refer to another without a lookup. Remainders
 * of the index spread the variants over the records.
 */
#include "KordelGen.h"

#include "platform/AnsiCodec.h"

#include <QString>

namespace kordelgen {
namespace {

class Writer {
public:
    void section(const std::string& name) { out_ += "[" + name + "]\r\n"; }
    void key(const std::string& k, const std::string& v) { out_ += k + "=" + v + "\r\n"; }
    void key(const std::string& k, long v) { key(k, std::to_string(v)); }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// UTF-8 of the sources as windows-1250.
std::string cp(const char* utf8) { return plat::WideToAnsi(QString::fromUtf8(utf8)); }

// The result is already windows-1250 and is joined to other text as it is; a second pass through
// cp would read it as UTF-8 and spoil the accented letters.
std::string unitName(int i) { return cp("Pracoviště ") + std::to_string(i + 1); }
std::string activityName(int i) { return cp("Výrobek ") + std::to_string(1000 + i); }

}  // namespace

std::string MakeKordelIni(const Counts& c) {
    Writer w;
    const char* groups[] = {"Lisovna", "Montáž", "Svařovna", "Lakovna"};
    w.section("Glob");
    w.key("LogDirMode", "0");
    w.key("NoteColorStat", 60);
    w.key("IpOrMac", 1);
    w.key("DataToDB", 0);
    w.key("HttpPort", 8181);
    w.key("HttpGet", "http://192.168.1.10:8181/");
    w.key("CfgNameDB", "C:\\ProgramData\\Velkaro\\Tarvex\\Tarvex.udl");
    w.key("BakDataDir", "C:\\ProgramData\\Velkaro\\Tarvex\\Bak\\");
    w.section("Inspektor");
    w.key("InspPort", 8182);
    w.key("StartCoreTout", 60);
    w.section("Eml");
    w.key("SMTPport", 465);
    w.section("Timers");
    w.key("CountQueryPeriod", 1);

    // One workplace in 50 is virtual, and these take the lowest indexes. With 500 there are 10:
    // index 0 combines 10 and 11, index 9 combines 28 and 29, so the parts are real workplaces and
    // none is used twice. Below 50 there are no virtual ones.
    const int virtuals = c.workplaces / 50;
    w.section("ModuleNameList");
    for (int i = 0; i < c.workplaces; ++i) w.key("A" + std::to_string(i), unitName(i));
    for (int i = 0; i < c.workplaces; ++i) {
        const std::string name = unitName(i);
        w.section("ModulNameCfg - " + name);
        w.key("SwitchActivity", i % 7 == 0 ? 0 : 1);
        if (i < virtuals) {
            w.key("VirtNameA", unitName(virtuals + 2 * i));
            w.key("VirtNameB", unitName(virtuals + 2 * i + 1));
            w.key("VirtFuncCnt", "A+B");
            w.key("VirtFuncStt", "A or B");
            continue;
        }
        // Of ten indexes in a row one gets mode 2, one mode 1 and eight mode 0, and EthPort
        // follows the mode: index 20 has mode 2 and port 10101, 21 mode 1 and 8181, 22 mode 0 and
        // 10001.
        const int mode = i % 10 == 0 ? 2 : (i % 10 == 1 ? 1 : 0);
        w.key("TvkCode", "WP" + std::to_string(i));
        w.key("ModulToGroup", cp(groups[i % 4]));
        w.key("ConMode", mode);
        // Adding 10 keeps both parts two digits wide up to index 8009; index 100 ends in 21-11.
        w.key("MacAdr", "00-20-4A-00-" + std::to_string(10 + i % 89) + "-" + std::to_string(10 + i / 89));
        // The last part runs from 1 to 250, so 0 and 255 do not occur; index 260 gives 10.1.1.11.
        w.key("IPAdr", "10.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
        w.key("EthPort", mode == 1 ? 8181 : (mode == 2 ? 10101 : 10001));
        w.key("ProductID", 231);
        w.key("SerialNo", 1000 + i);
        w.key("ColorSw", i % 3 == 0 ? 1 : 0);
        w.key("WrShiftNo1", 30 + i % 5);
        w.key("In1multi", i % 4 == 0 ? "1,5" : "1");
        w.key("In1unit", "ks");
        w.key("No012WorkMode", i % 3);
        w.key("AlarmStr", cp("Porucha stroje č. ") + std::to_string(i));
        w.section("ModulNameGroups - " + name);
        w.key("On0", cp(groups[i % 4]));
        w.key("Off1", cp(groups[(i + 1) % 4]));
        if (i % 5 == 0) {
            w.section("ModulNameNotePreSet - " + name);
            w.key("0", cp("Čeká na materiál"));
            w.key("1", cp("Seřízení"));
        }
    }

    w.section("ActivityNameList");
    for (int i = 0; i < c.activities; ++i) w.key("A" + std::to_string(i), activityName(i));
    for (int i = 0; i < c.activities; ++i) {
        const std::string name = activityName(i);
        w.section("ActivityNameCfg - " + name);
        w.key("SwitchActivity", 1);
        w.key("BeginCode", "P" + std::to_string(1000 + i));
        // Only odd indexes get an end code: index 1 has P1001 and E1001, index 0 just P1000.
        if (i % 2) w.key("EndCode", "E" + std::to_string(1000 + i));
        w.key("EndTOut", 8 + i % 5);
        w.key("ActTypSrv", i % 4);
        w.key("SpeedReq", "12,5");
        w.section("ActivityNameGroups - " + name);
        w.key("On0", cp(groups[i % 4]));
    }

    // The records from here on are fixed in number. They refer to activities 0 and 1 and to the
    // first two real workplaces, so both counts must be at least 2 for these names to exist.
    w.section("ActionNameList");
    w.key("A0", "SMS mistr");
    w.key("A1", cp("Čárový kód"));
    w.section("ActionNameCfg - SMS mistr");
    w.key("SwitchActivity", 1);
    w.key("PutMode", "PutSMS");
    w.key("PutComPort", 1);
    w.key("PutTelNo", "+420603000000");
    w.key("PutTextSMS", cp("Stroj stojí"));
    w.section(cp("ActionNameCfg - Čárový kód"));
    w.key("SwitchActivity", 1);
    w.key("PutMode", "PutBarCode");
    w.key("PutBarAct", activityName(0));
    w.key("PutBarStt", "Begin");

    w.section("EvtSttNameList");
    w.key("A0", cp("Nečinnost lisů"));
    w.section(cp("EvtSttNameCfg - Nečinnost lisů"));
    w.key("SwitchActivity", 1);
    w.key("EvtActType", "Idle");
    w.key("EvtTvkWatchLi", "|" + unitName(virtuals) + "|" + unitName(virtuals + 1) + "|");
    w.key("EvtBeginPutAct", "SMS mistr");

    w.section("BarMarkNameList");
    w.key("A0", "Mistr");
    w.section("BarMarkNameCfg - Mistr");
    w.key("SwitchActivity", 1);
    w.key("MarkBarCode", "M-001");
    w.key("ActName", activityName(1));

    w.section("ClientsNameList");
    w.key("A0", "Panel hala 1");
    w.section("ClientNameCfg - Panel hala 1");
    w.key("ClientMode", "panel");
    w.key("ClientTitle", "Stroj,Kusy");
    w.key("ModulCheLi", unitName(virtuals) + "," + unitName(virtuals + 1) + ",");
    w.key("ShiftEffLi", "85,90,");
    return w.take();
}

}  // namespace kordelgen
