/*
 * Holds the editing of an activity without widgets, and the writing of a hand-made activity
 * record. TActivityEdit copies a record into F, where numbers are kept as text, and keeps the
 * original in prev_. The group methods change F, CheckClose checks the name, and Record builds a
 * new record from prev_ and F, which Apply stores in the model. WriteHandActRecord stands apart:
 * it appends a line to a day log and then, if the settings ask for it, a row to the database.
 */
#include "configuration/uSetActivity.h"

#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"

#include <QLocale>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {


bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Blanks around the number are dropped first, so " 12 " reads as 12.
bool readInt(const QString& text, int& value) { return AnTryStrToInt(An(text.trimmed()), value); }
int intOr(const QString& text, int previous) {
    int v = 0;
    return readInt(text, v) ? v : previous;
}

}  // namespace

// Accepts a comma or a point whatever the system's locale: "2,5" and "2.5" both give 2.5. A
// thousands separator is not understood, so "1,000.5" becomes "1.000.5" and is refused. Infinity
// and NaN are refused too, and value stays untouched on failure.
bool ParseLocaleFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A negative row means a new activity and leaves the defaults of F. A row past the end clears
// valid_ and returns before anything is filled in.
TActivityEdit::TActivityEdit(const TSetModel& m, int row) : m_(m), row_(row) {
    const auto& list = m.D.Activity;
    if (row >= 0) {
        if (row >= static_cast<int>(list.size())) {
            valid_ = false;
            return;
        }
        const TSetNode<TvstActivityRec>& n = list[static_cast<size_t>(row)];
        const TvstActivityRec& r = n.R;
        // The whole record is kept because Record starts from it: fields that F lacks pass
        // through, and unreadable numbers fall back to it.
        prev_ = r;
        F.Active = n.Checked;
        F.Name = Wi(r.Name);
        F.BeginCode = Wi(r.BeginCode);
        F.EndCode = Wi(r.EndCode);
        F.AutoEnd = r.AutoEnd;
        F.BegTOut = QString::number(r.BegTOut);
        F.EndTOut = QString::number(r.EndTOut);
        // Only types 1 and 2 are carried over; other values show as 0. Record applies the same
        // limits on the way back.
        F.TypCre = (r.ActTypCre == 1 || r.ActTypCre == 2) ? r.ActTypCre : 0;
        F.TypSrv = (r.ActTypSrv >= 1 && r.ActTypSrv <= 3) ? r.ActTypSrv : 0;
        for (const TGroups& g : r.Groups) F.Groups.push_back({Wi(g.Text), g.OnOf});
        F.ActEvalSw = r.ActEvalSw;
        F.Cycles = r.MinOrCycl == 1;
        F.Act100perc = QString::number(r.Act100perc);
        F.ActMaxLen = QString::number(r.ActMaxLen);
        F.ActRedPerc = QString::number(r.ActRedPerc);
        F.ActInsSw = r.ActInsSw;
        F.ActInsLen = QString::number(r.ActInsLen);
        F.ActInsPerc = QString::number(r.ActInsPerc);
        F.SpeedChe = r.SpeedChe;
        // With 15 digits 1234.5678 stays whole; the default of 6 would show 1234.57, and Record
        // would then store the shortened number.
        F.SpeedReq = QString::number(r.SpeedReq, 'g', 15);
        F.SpeedInt = QString::number(r.SpeedInt);
        maxLenOpened_ = r.ActMaxLen;
    }
    // The record page: each workplace name once, the current date and time, "Začátek".
    for (const auto& u : m.D.Units) {
        const QString name = Wi(u.R.TvkName);
        if (name.isEmpty()) continue;
        bool known = false;
        // Letter case is ignored, so of "Weld" and "WELD" only the first spelling is listed.
        for (const QString& w : F.Workplaces) known = known || sameText(w, name);
        if (!known) F.Workplaces << name;
    }
    F.Workplace = F.Workplaces.isEmpty() ? -1 : 0;
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const TDateTime now = Now();
    F.RecDate = DateOf(now);
    F.RecTime = TimeOf(now);
}

QString TActivityEdit::GroupsText() const {
    QString t;
    // The separator follows each name, so the text also ends with ", ".
    for (const TGroupItem& g : F.Groups)
        if (g.Checked) t += g.Text + ", ";
    return t;
}

QString TActivityEdit::TargetLabel() const {
    return F.Cycles ? LngWi("pocetCyklu", "počet cyklů") : LngWi("pocetMinut", "počet minut");
}

QString TActivityEdit::MaxLenLabel() const {
    // While the text is no number, the label shows the length from the last opened record.
    const int v = intOr(F.ActMaxLen, maxLenOpened_);
    // "(%d:%.2d)" of the quotient and the remainder, as the integer division gives them.
    const int h = v / 60, mm = v % 60;
    // 65 minutes give "(1:05)". Division rounds towards zero, so -75 gives -1 and -15, shown as
    // "(-1:-15)". The minus is added by hand to keep two digits after it: -5 gives "(0:-05)".
    return QString("(%1:%2)").arg(h).arg(mm < 0 ? QString("-%1").arg(-mm, 2, 10, QChar('0'))
                                                 : QString("%1").arg(mm, 2, 10, QChar('0')));
}

bool TActivityEdit::SpeedWarning() const {
    double v = 0;
    // Warns for an unreadable text as well as for zero and negative speeds.
    return !ParseLocaleFloat(F.SpeedReq, v) || !(v > 0);
}

QStringList TActivityEdit::GroupChoices() const {
    QStringList out;
    // Looks in both lists: groups the activity already has are not offered, and a group used by
    // several activities is offered once.
    auto present = [&](const QString& name) {
        for (const TGroupItem& g : F.Groups)
            if (sameText(g.Text, name)) return true;
        for (const QString& o : out)
            if (sameText(o, name)) return true;
        return false;
    };
    // The stored record of the edited activity is searched too, so a group deleted in the dialog
    // can be chosen again.
    for (const auto& n : m_.D.Activity)
        for (const TGroups& g : n.R.Groups) {
            const QString name = Wi(g.Text);
            if (!present(name)) out << name;
        }
    return out;
}

// An empty result means there is nothing to report: the group was added, or the text was empty or
// already listed. A new group starts unticked.
QString TActivityEdit::AddGroup(const QString& text) {
    if (text.isEmpty()) return {};
    for (const TGroupItem& g : F.Groups)
        if (sameText(g.Text, text)) return {};
    const QString bad = CheckEntityName(text);
    if (!bad.isEmpty()) return bad;
    F.Groups.push_back({text, false});
    return {};
}

// An index outside the list changes no tick, but the rule below still applies. Unticking the last
// ticked group therefore ticks L_Nezarazene, which is appended if missing; unticking L_Nezarazene
// alone ticks it again.
void TActivityEdit::GroupClicked(int index, bool checked) {
    if (index >= 0 && index < static_cast<int>(F.Groups.size())) {
        F.Groups[static_cast<size_t>(index)].Checked = checked;
        F.ChosenGroup = F.Groups[static_cast<size_t>(index)].Text;
    }
    for (const TGroupItem& g : F.Groups)
        if (g.Checked) return;
    // An activity keeps at least one checked group once its list has been touched.
    TGroupItem* none = nullptr;
    for (TGroupItem& g : F.Groups)
        if (g.Text == L_Nezarazene) none = &g;
    if (!none) none = &F.Groups.emplace_back(TGroupItem{L_Nezarazene, false});
    none->Checked = true;
}

void TActivityEdit::DeleteGroup() {
    // Runs from the end, and i-- > 0 also covers the empty list without an unsigned index dropping
    // below 0. Only one entry is removed.
    for (size_t i = F.Groups.size(); i-- > 0;) {
        if (F.Groups[i].Text != F.ChosenGroup) continue;
        F.Groups.erase(F.Groups.begin() + static_cast<ptrdiff_t>(i));
        F.ChosenGroup = "---";
        return;
    }
}

QString TActivityEdit::CheckClose() const {
    const QString bad = CheckEntityName(F.Name);
    if (!bad.isEmpty()) return bad;
    // row_ is passed so that the activity does not collide with its own name; a result of 0 or
    // more is the row of another one.
    if (FindEntityName(m_.D, TSetList::Activity, An(F.Name), row_) >= 0)
        return LngWi("AktivitaSNazvemUz", "Aktivita s tímto názvem už existuje (velikost písmen se nerozlišuje) : ") +
               "\"" + F.Name + "\"";
    return {};
}

TvstActivityRec TActivityEdit::Record() const {
    TvstActivityRec r = prev_;
    r.AnyChSave = true;
    r.ImpTyp = 0;
    r.Name = An(F.Name);
    r.BeginCode = An(F.BeginCode);
    r.EndCode = An(F.EndCode);
    r.AutoEnd = F.AutoEnd;
    // A text that is no number keeps the stored value: "abc" over 30 leaves 30.
    r.EndTOut = intOr(F.EndTOut, prev_.EndTOut);
    r.BegTOut = intOr(F.BegTOut, prev_.BegTOut);
    r.ActTypCre = (F.TypCre == 1 || F.TypCre == 2) ? F.TypCre : 0;
    r.ActTypSrv = (F.TypSrv >= 1 && F.TypSrv <= 3) ? F.TypSrv : 0;
    r.ActEvalSw = F.ActEvalSw;
    r.MinOrCycl = F.Cycles ? 1 : 0;
    r.Act100perc = intOr(F.Act100perc, prev_.Act100perc);
    r.ActMaxLen = intOr(F.ActMaxLen, prev_.ActMaxLen);
    r.ActRedPerc = intOr(F.ActRedPerc, prev_.ActRedPerc);
    r.ActInsSw = F.ActInsSw;
    r.ActInsLen = intOr(F.ActInsLen, prev_.ActInsLen);
    r.ActInsPerc = intOr(F.ActInsPerc, prev_.ActInsPerc);
    r.SpeedChe = F.SpeedChe;
    double speed = 0;
    // The speed and its interval differ from the fields above: an unreadable text gives 10, not
    // the previous value.
    r.SpeedReq = ParseLocaleFloat(F.SpeedReq, speed) ? speed : 10.0;
    r.SpeedInt = intOr(F.SpeedInt, 10);
    // Rebuilt from the dialog's list, since r still holds the groups of prev_; unticked groups are
    // stored as well.
    r.Groups.clear();
    for (const TGroupItem& g : F.Groups) r.Groups.push_back({g.Checked, An(g.Text)});
    return r;
}

// Tests neither valid_ nor the name, so the caller has to do both first. Returns the row that
// StoreNode reports.
int TActivityEdit::Apply(TSetModel& m) const {
    const int row = StoreNode(m.D.Activity, row_, Record(), F.Active);
    m.MarkSettingsChanged(3);
    return row;
}

// ---- The hand-made activity record ----

QString TActRecResult::Text() const {
    if (!Written) return LngWi("ZaznamNeulozen", "Záznam o aktivitě se nepodařilo uložit") + "\n" + FileError;
    QString t = LngWi("ZaznamUlozen", "Záznam o aktivitě uložen do souboru ") + File;
    if (!DbError.isEmpty())
        t += "\n" + LngWi("ZaznamDbChyba", "Řádek tabulky log se nepodařilo zapsat:") + "\n" + DbError;
    return t;
}

TActRecResult WriteHandActRecord(const TSetModel& m, TdmDbAdoGlob* db, const AnsiString& tvk, const AnsiString& act,
                                 bool end, const AnsiString& code, TDateTime time, int waitMs) {
    TActRecResult r;
    const char* state = end ? "End" : "Begin";
    // Built once before the loop, so every attempt writes the same line.
    const AnsiString line = ActRecLine(tvk, act, -1, code, state, -1, -1, time);
    const TDateTime now = Now();
    const bool today = DateOf(time) == DateOf(now);
    // This program runs no day-change timer: the name of today's temporary file is renewed here.
    if (today) YYMMDDNow.set(DayLogName(now).mid(3, 6));
    r.File = today ? TempDayLogPath() : LogDataDir + DayLogName(time);

    // The collector holds a file without sharing while it moves or appends to it: such a
    // moment is waited out, a file that stays closed is reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int code2 = dlrNoOpen;
    for (;;) {
        {
            // The inner block ends the lock before the sleep, so other users of csTempFile can
            // work between two attempts.
            std::lock_guard g(csTempFile);
            code2 = today ? AddLiToTempFi(line) : AddLiToDataFi(line, time);
        }
        // Only a file that can't be opened or created is worth another try; other results end the
        // loop at once.
        if (code2 != dlrNoOpen && code2 != dlrNoCreate) break;
        // Tested after the attempt, so even waitMs 0 tries once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (code2 != dlrWritten) {
        r.FileError = Wi(DayLogResultText(code2)) + r.File;
        // Equality means that the result code had no text of its own, so a general message is put
        // in front of the path.
        if (r.FileError == r.File) r.FileError = LngWi("NepodariloSeZaps", "Nepodařilo se zapsat do soubou") + "\n" + r.File;
        return r;
    }
    r.Written = true;

    // The database comes second and only after the file was written. Its failure leaves Written
    // true, and Text reports it below the success line. Without a db, DbWanted still tells that a
    // row was wanted.
    r.DbWanted = m.D.Glob.DataToDB;
    if (r.DbWanted && db) {
        r.DbError = db->AddToDbCmdLog(DbLogDTStr(time), 2, "0F", tvk, "B", code,
                                      ActDbLogXml(act, -1, "", -1, -1, state));
        // Text takes an empty DbError as success, so a message of mere blanks must not remain.
        r.DbError = r.DbError.trimmed();
    }
    return r;
}
