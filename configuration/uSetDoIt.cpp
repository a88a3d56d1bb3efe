/*
 * Fills an edit form from one stored action, checks it and turns it back into a record. The
 * constructor copies lists and values out of the model; from then on the dialog works on F, and
 * CheckClose, Record and Apply read it back. The record as it was stays in prev_ and is the base
 * of the result, so fields without a box survive. Apply does not check anything itself, so
 * CheckClose has to come first. The model is held by reference and must outlive this object.
 */
#include "configuration/uSetDoIt.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

bool readInt(const QString& text, int& v) { return AnTryStrToInt(An(text.trimmed()), v); }

}  // namespace

QStringList TActionEdit::BeginEndNames() { return {u8("Začátek"), u8("Konec")}; }

AnsiString TActionEdit::ModeWord(int index) {
    if (index == 1) return "PutBarCode";
    if (index == 2) return "PutEmail";
    return "PutSMS";
}

int TActionEdit::ModeIndex(const AnsiString& word) {
    if (word == "PutBarCode") return 1;
    if (word == "PutEmail") return 2;
    return 0;
}

TActionEdit::TActionEdit(const TSetModel& m, int row) : m_(m), row_(row) {
    // Only a row past the end is refused; a negative row goes on and gets the presets of a new
    // action.
    if (row >= static_cast<int>(m.D.DoIt.size())) {
        valid_ = false;
        return;
    }
    for (const auto& a : m.D.Activity) F.Activities << Wi(a.R.Name);
    for (const auto& u : m.D.Units) F.Workplaces << Wi(u.R.TvkName);
    F.BeginEnd = BeginEndNames()[0];
    F.Mail.Port = "25";
    F.Mail.Ssl = true;
    F.Mail.Auth = false;
    if (row < 0) {
        F.TelNo = ExampleTelNo();
        return;
    }
    const TSetNode<TvstDoItRec>& n = m.D.DoIt[static_cast<size_t>(row)];
    const TvstDoItRec& r = n.R;
    prev_ = r;
    F.Active = n.Checked;
    F.Name = Wi(r.Name);
    F.Mode = ModeIndex(r.PutMode);
    F.ComPort = QString::number(r.PutComPort);
    F.TelNo = Wi(r.PutTelNo);
    F.TextSMS = Wi(r.PutTextSMS);
    // The combo's own search ignores case: an item of that name is shown as the list has it.
    F.BarAct = Wi(r.PutBarAct);
    for (const QString& a : F.Activities)
        if (a.compare(F.BarAct, Qt::CaseInsensitive) == 0) {
            F.BarAct = a;
            break;
        }
    // Anything but the exact word "Begin", an empty value included, is shown as the end.
    F.BeginEnd = BeginEndNames()[r.PutBarStt == "Begin" ? 0 : 1];
    F.BarCode = Wi(r.PutBarCode);
    F.Mail.Host = Wi(r.ServerName);
    F.Mail.User = Wi(r.UserName);
    F.Mail.Port = QString::number(r.SMTPport);
    F.Mail.Pass = r.Password.Text;
    F.Mail.From = Wi(r.EmlFrom);
    F.Mail.To = Wi(r.EmlTo);
    F.Mail.Subj = Wi(r.EmlSubj);
    F.Mail.Body = Wi(r.EmlBody);
    F.Mail.Auth = r.Authentication;
    F.Mail.Ssl = r.SSLOn;
}

int TActionEdit::BeginEndIndex() const { return static_cast<int>(BeginEndNames().indexOf(F.BeginEnd)); }

void TActionEdit::BarChoiceChanged() {
    const AnsiString name = An(F.BarAct);
    const TvstActivityRec* found = nullptr;
    // An empty choice is not searched for, so it cannot pick up an activity without a name.
    if (!name.empty())
        for (const auto& a : m_.D.Activity)
            if (a.R.Name == name) found = &a.R;
    if (!found) {
        F.BarCode.clear();
        return;
    }
    // Index 0 takes the begin code. Any other index, also the -1 of a typed text, takes the end
    // code, just as Record then stores "End".
    F.BarCode = Wi(BeginEndIndex() == 0 ? found->BeginCode : found->EndCode);
}

QString TActionEdit::CheckClose() const {
    if (F.Name.isEmpty()) return LngWi("NelzeZadatAkciBez", "Nelze zadat akci bez názvu");
    const QString bad = CheckEntityName(F.Name);
    if (!bad.isEmpty()) return bad;
    if (FindEntityName(m_.D, TSetList::DoIt, An(F.Name), row_) >= 0)
        return LngWi("NelzeZadatDalsiAk", "Nelze zadat dalšá akci s názvem : ") + "\"" + F.Name + "\"";
    return {};
}

TvstDoItRec TActionEdit::Record() const {
    TvstDoItRec r = prev_;
    r.Name = An(F.Name);
    r.PutMode = ModeWord(F.Mode);
    int v = 0;
    // A box without a number keeps the old port; for a new action that is the value of a default
    // record.
    r.PutComPort = readInt(F.ComPort, v) ? v : prev_.PutComPort;
    r.PutTelNo = An(F.TelNo);
    r.PutTextSMS = An(F.TextSMS);
    r.PutBarAct = An(F.BarAct);
    r.PutBarStt = BeginEndIndex() == 0 ? "Begin" : "End";
    r.PutBarCode = An(F.BarCode);
    r.ServerName = An(F.Mail.Host);
    r.UserName = An(F.Mail.User);
    // Unlike the COM port, an unreadable mail port falls back to 25 and not to the old value.
    r.SMTPport = readInt(F.Mail.Port, v) ? v : 25;
    r.Password.Text = F.Mail.Pass;  // stored protected by the save
    r.EmlFrom = An(F.Mail.From);
    r.EmlTo = An(F.Mail.To);
    r.EmlSubj = An(F.Mail.Subj);
    r.EmlBody = An(F.Mail.Body);
    r.Authentication = F.Mail.Auth;
    r.SSLOn = F.Mail.Ssl;
    return r;
}

int TActionEdit::Apply(TSetModel& m) const {
    const int row = StoreNode(m.D.DoIt, row_, Record(), F.Active);
    m.MarkSettingsChanged(5);
    return row;
}

QString TActionEdit::CollectorUrl() const {
    const QString get = Wi(m_.D.Glob.HttpGet).trimmed();
    // The result ends in a slash in both cases; here it is added only when the setting lacks it.
    if (!get.isEmpty()) return get.endsWith('/') ? get : get + "/";
    return "http://127.0.0.1:" + QString::number(m_.D.Glob.HttpPort) + "/";
}
