#pragma once
// The test sends of Kordel's pages: an SMS through the modem of an action, an e-mail with the
// settings of an action or of the administrator's account, and an action's barcode handed to the
// running collector. Each returns what its page shows; none changes a setting.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

// The mail fields of a page as typed.
struct TMailFields {
    QString Host, User, Pass, Port;
    bool Ssl = true, Auth = false;
    QString From, To, Subj, Body;
};

// Sends one message with the fields (the port as typed; a text that is no integer gives 0, the
// standard port) and returns the memo lines: "--- date time ---", then the result.
QStringList SendTestMail(const TMailFields& f);
// The memo lines of a send's result (now: the time shown in the first line).
QStringList TestMailLines(bool sent, const QString& to, const QString& error, TDateTime now);

// The hidden "nastavit" of the mail pages: the test account of KordelApp.ini [TestEml]
// (ServerName, UserName, Password kept protected, EmlFrom, EmlTo, EmlSubj, EmlBody), port 587,
// TLS and authentication on. False (fields untouched) when the file names no server.
bool LoadTestMailPreset(const QString& appIni, TMailFields& f);

// The SMS test: the answer of SendSMS and its texts.
struct TSmsTestResult {
    int Code = -1;
    QString Text;     // the result label
    QString BoxText;  // the error box ("Testovací SMS - " + the text); empty after a sent SMS
};
// The label's text of an answer: 0 "SMS odeslána", 1 "nepodařelo se aktivovat komunikační
// interface", 2 "modem nereaguje", 3 "modem vrací chybu", others "neznámá chyba".
QString SmsResultText(int code);
TSmsTestResult SendTestSms(const QString& port, const QString& number, const QString& text);

// The barcode test: the code goes to the running collector's HTTP server (barcode.xml of
// workplace tvk), which evaluates it as it evaluates the action's code at run time. baseUrl is
// the collector's address ending with '/'. "OK" when the collector took it, else "Error" with
// the reason in `detail`.
QString SendTestBarcode(const QString& baseUrl, const QString& tvk, const QString& code, QString* detail = nullptr);
// The address of the barcode request (values in the HTTP interface's dollar escapes).
QString BarcodeTestUrl(const QString& baseUrl, const QString& tvk, const QString& code);
