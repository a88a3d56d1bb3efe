#pragma once
// The workplace dialog without widgets: the values of its controls (named after the controls),
// the presets of a new workplace, the copy of a record into the controls and back, the labels
// the dialog computes while open (shift calculators, device number, warnings) and its checks
// on "Ok". The form (configuration/app/ufUnitSettings) shows these values and forwards input.
#include "configuration/uSetModel.h"

#include <QStringList>

#include <array>

// The evaluation pages shared by the workplace and the virtual workplace dialogs.
struct TEvalDlgValues {
    bool cbColorSw = false;
    bool rbCycl = false;                   // the quantity is cycles (rbMin otherwise)
    QString threshold;                     // red threshold percent (edtShiftPerc, edt3)
    std::array<QString, 3> edtWrShiftNo;   // per-hour minimums of shifts 1..3
    bool chkHourSpdShow = false;
    std::array<QString, 3> edtSumShiftNo;  // shift targets 1..3
};
// The evaluation of a record into the pages, and back on "Ok" (a box without a number keeps the
// record's value, the threshold then takes 50).
TEvalDlgValues EvalFromRecord(const TvstTVKonRec& r);
void EvalToRecord(const TEvalDlgValues& v, TvstTVKonRec& r);
// The presets of a new workplace: 30 per hour, 50 %, shift targets 480, 540 and 420.
TEvalDlgValues NewEvalValues();

// The controls of the dialog, and the dialog's own fields.
struct TUnitDlgState {
    // "Vlastnosti pracoviště"
    bool cbActive = true;
    QString eName;
    QString cbbGroup;            // the group box's text
    QStringList cbbGroupItems;   // its items
    int cbbConMode = 0;          // 0 Varnel, 1 Http Get, 2 XML API (also the page of pgc4)
    QString eCode;
    bool chkAutoEndIgnor = false;
    // Varnel page
    QString eMacAddr, eIpAddrSpi, eIpPortSpi, edtS_N;
    bool chkExtBarStrSw = false;
    QString edtExtBarIpAdr, edtExtBarPort;
    // Http get page
    QString eIpPortGet;
    // Xml api page: rbPevne 0, rbSberne 1, rbPohyblive 2
    int apiMode = 0;
    QString eIpAddrApi, eIpPortApi;
    // "Hodnocení pracoviště"
    TEvalDlgValues eval;
    bool chkShiftCros = false;
    QString edtShiftCros;
    // "Vstupy"
    bool cbIn1ifIn2on = false;
    QString edtIn1multi, edtIn1Unit;
    bool chkIn1PerMinShow = false, chkIn1OnOff = false, chkIn1OnAs1p = false;
    int workSource = 0;  // rbNo0WorkMode, rbNo1WorkMode, rbNo2WorkMode (also the page of pgc6)
    int in1WorkMode = 1;  // rbIn1WorkMode1, rbIn1WorkMode2
    QString edtIn1WorkDelOff, edtIn1WorkCntOff, edtIn1WorkCntOn;
    int in2WorkMode = 1;  // rbIn2WorkMode1, rbIn2WorkMode2
    QString edtIn2WorkDelOff, edtIn2WorkCntOff, edtIn2WorkCntOn;
    bool cbSaveAutoNotify2 = false;
    bool chkAlarmShow = true, chkAlarmHide = false;
    QString edtAlarmStr;
    bool rb1Alarm = false;  // the first hidden alarm-mode button (AlarmMode false)
    bool cbSaveAutoNotify3 = false;
    bool chkAutoNotifyOff = false;
    // "UlvarETH": inputs 1..3
    std::array<QString, 3> edtADinHi, edtADinLo;
    // "Poznámky"
    QStringList lstNotePreSet;

    // The dialog's fields: the name and group when it opened, and the names of all other
    // workplaces (compared without regard to case).
    QString NameOnShow, GroupOnShow;
    QStringList fNames;
};

// The lists of the dialog: the groups of all workplaces (each once, letter case ignored) and
// the unassigned group; the names of the other workplaces. editedRow -1 for a new workplace.
void UnitDialogFillLists(TUnitDlgState& s, const TSetData& d, int editedRow);
// A new real workplace: the presets and the lists.
TUnitDlgState NewUnitDialog(const TSetData& d);
// The dialog filled from the workplace at row (a real one).
TUnitDlgState UnitDialogFromNode(const TSetData& d, int row);

// The checks of "Ok", each line ended by a line break; empty when the dialog may close.
QString UnitDialogRefusal(const TUnitDlgState& s);
// The per-hour minimums are 16-bit fields: the lines that refuse numbers outside 0..65535.
QString RefusePerHourBoxes(const std::array<QString, 3>& boxes);
// Copies the dialog into the node (record and check box), over what it held.
void UnitDialogToNode(const TUnitDlgState& s, TSetNode<TvstTVKonRec>& node);

// ---- What the dialog computes while open ----

// The address and port of the chosen connection as the collector will take them: a line for
// each it cannot connect to (the collector then runs the workplace as a simulated device, DEMO),
// empty when both are usable. Only Varnel devices need a port; Http Get has no address.
QString UnitAddressNote(const TUnitDlgState& s);

// "počet minut" or "počet cyklů".
QString QuantityText(bool cycles);
// The red-threshold percent of the shift calculators: 50 when the text is no number in 1..100.
int ShiftEdtPerc(const QString& redThreshold);
// The red threshold's echo: "(50%)".
QString RedThresholdEcho(const QString& redThreshold);
// A shift's time label ("(8:00)" for 480 minutes; empty with cycles) and minimum label
// ("240 (4:00)" at 50 %; with cycles only the number) from its target box.
struct TShiftSummary {
    QString time;
    QString minimum;
};
TShiftSummary ShiftSummary(const QString& target, int perc, bool cycles);
// btn1: the per-hour boxes from the shift targets; a shift of length 0 keeps its box.
std::array<QString, 3> PerHourFromShift(const std::array<QString, 3>& perHour, const std::array<QString, 3>& targets,
                                        const std::array<int, 3>& lengths, int perc);
// btn2: the shift targets from the per-hour boxes.
std::array<QString, 3> ShiftFromPerHour(const std::array<QString, 3>& perHour, const std::array<int, 3>& lengths,
                                        int perc);
// Two numbers of a text: the first run of digits after any leading non-digits and the next
// run after the non-digits that follow it; -1 where there is none ("S/N 7-8x" gives 7 and 8).
std::pair<int, int> StrToIntPair(const QString& text);
// The label beside the device-number box while it is typed in.
QString SnLabel(const QString& box);
// The box and label when a record is shown: "-/-" for unknown numbers, "5/7" for a valid pair,
// "?/?" with the numbers and " neplatné číslo" in the label otherwise.
std::pair<QString, QString> SnBoxAndLabel(int productId, int serialNo);
// A decimal box's warning is shown: the text is no number of at least 0.
bool DecimalWarning(const QString& text);
// The input warnings lbl102..lbl106 from no spontaneous reports and the two store switches.
struct TInputWarnings {
    bool lbl102 = false, lbl103 = false, lbl104 = false, lbl105 = false, lbl106 = false;
};
TInputWarnings InputWarnings(bool autoNotifyOff, bool save2, bool save3);
// "OK - Přidat": the text without outer blanks goes to the end of the list (an empty one too).
void AddNotePreset(QStringList& list, const QString& text);
