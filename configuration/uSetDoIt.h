#pragma once
// The action dialog without its widgets: an edit copy of one action with the fields of every
// kind (SMS, barcode, e-mail), the presets of a new action, the code that follows the chosen
// activity, the close check, and what the three test buttons send. Nothing reaches the model
// before Apply; the tests change nothing.
#include "configuration/uSetModel.h"
#include "configuration/uSetTestSend.h"

#include <QString>
#include <QStringList>

struct TActionForm {
    bool Active = true;
    QString Name;
    int Mode = 0;  // 0 "SMS", 1 "BarCode", 2 "E-Mail"
    QString ComPort = "1";
    QString TelNo;
    QString TextSMS;
    QStringList Activities;  // the activity combo's items
    QString BarAct;          // its text
    QString BeginEnd;        // the meaning combo's text: "Začátek" or "Konec" (or typed)
    QString BarCode;
    QStringList Workplaces;  // the test's workplace combo
    QString TestTvk;         // not stored
    TMailFields Mail;        // Port "25", TLS on, authentication off
};

class TActionEdit {
public:
    // row: the action to edit, or -1 for a new one; an edit of a row outside the list opens
    // nothing (Valid() false).
    TActionEdit(const TSetModel& m, int row);
    bool Valid() const { return valid_; }
    bool IsNew() const { return row_ < 0; }
    TActionForm F;

    static QStringList ModeNames() { return {"SMS", "BarCode", "E-Mail"}; }
    static QStringList BeginEndNames();
    // The stored mode of a combo index, and the index of a stored mode (unknown values: SMS).
    static AnsiString ModeWord(int index);
    static int ModeIndex(const AnsiString& word);
    // The example number of a new SMS action.
    static QString ExampleTelNo() { return "+420 123 456 789"; }

    // The meaning combo's index (-1 for a typed text that is neither item).
    int BeginEndIndex() const;
    // Choosing an activity or the meaning: the code box gets that activity's begin or end code
    // (the last activity of that exact name), or nothing.
    void BarChoiceChanged();

    // Empty when "Ok" may close the dialog, else the message (name required, a name the
    // settings file can keep, no other action of that name, letter case ignored).
    QString CheckClose() const;
    TvstDoItRec Record() const;
    int Apply(TSetModel& m) const;

    // ---- Tests ----
    TSmsTestResult TestSms() const { return SendTestSms(F.ComPort, F.TelNo, F.TextSMS); }
    QStringList TestMail() const { return SendTestMail(F.Mail); }
    // The collector's address: HttpGet of the settings, else this computer at the HTTP port.
    QString CollectorUrl() const;
    QString TestBarcode(QString* detail = nullptr) const {
        return SendTestBarcode(CollectorUrl(), F.TestTvk, F.BarCode, detail);
    }

private:
    const TSetModel& m_;
    int row_ = -1;
    bool valid_ = true;
    TvstDoItRec prev_;
};
