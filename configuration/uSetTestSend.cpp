/*
 * Takes what a page has typed, makes one send and turns the outcome into the texts the page shows.
 * Mail and SMS each keep the wording in a separate function that takes just the result, so the
 * texts can be had without sending. The barcode path builds its address first and then judges the
 * reply by its body. Nothing is kept between calls.
 */
#include "configuration/uSetTestSend.h"

#include "common/uAnsiCompat.h"
#include "common/uCommunicationUtils.h"
#include "platform/HttpGet.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QFileInfo>

QStringList TestMailLines(bool sent, const QString& to, const QString& error, TDateTime now) {
    QStringList lines{"--- " + Wi(AnDateTimeToStr(now)) + " ---"};
    if (sent) {
        // A message can count as sent and still carry an error, so the success branch may return
        // five lines instead of three.
        lines << LngWi("xEml19", "odeslán E-mailem na adresu") + " :" << to;
        if (!error.isEmpty()) lines << QString::fromUtf8("při odesílání nastala chyba :") << error;
    } else {
        lines << QString::fromUtf8("E-mailem se nepodařilo odeslat") << QString::fromUtf8("Chyba :") + error;
    }
    return lines;
}

QStringList SendTestMail(const TMailFields& f) {
    int port = 0;
    // Set again so that the port after a failed conversion does not depend on what the conversion
    // left in it.
    if (!AnTryStrToInt(An(f.Port.trimmed()), port)) port = 0;
    QString err;
    const bool sent = SendMail2(err, f.From, f.To, f.Subj, f.Body, QString(), f.Host, f.User, f.Pass, port, f.Ssl,
                                f.Auth);
    return TestMailLines(sent, f.To, err, Now());
}

bool LoadTestMailPreset(const QString& appIni, TMailFields& f) {
    if (!QFileInfo::exists(appIni)) return false;
    plat::IniFile ini(appIni);
    const char* s = "TestEml";
    // Read into a local first: f is written only once a server name is known.
    const QString host = ini.ReadStringW(s, "ServerName", "");
    if (host.isEmpty()) return false;
    f.Host = host;
    f.User = ini.ReadStringW(s, "UserName", "");
    f.Pass = ReadProtectedSetting(ini, s, "Password");
    f.From = ini.ReadStringW(s, "EmlFrom", "");
    f.To = ini.ReadStringW(s, "EmlTo", "");
    f.Subj = ini.ReadStringW(s, "EmlSubj", "");
    f.Body = ini.ReadStringW(s, "EmlBody", "");
    f.Port = "587";
    f.Ssl = true;
    f.Auth = true;
    return true;
}

QString SmsResultText(int code) {
    switch (code) {
        case 0: return LngWi("SMS01", "SMS odeslána");
        case 1: return LngWi("SMS02", "nepodařelo se aktivovat komunikační interface");
        case 2: return LngWi("SMS03", "modem nereaguje");
        case 3: return LngWi("SMS04", "modem vrací chybu");
        default: return LngWi("SMS00", "neznámá chyba");
    }
}

TSmsTestResult SendTestSms(const QString& port, const QString& number, const QString& text) {
    TSmsTestResult r;
    r.Code = SendSMS(port, number, An(text));
    r.Text = SmsResultText(r.Code);
    if (r.Code != 0) r.BoxText = LngWi("SMS06", "Testovací SMS") + " - " + r.Text;
    return r;
}

QString BarcodeTestUrl(const QString& baseUrl, const QString& tvk, const QString& code) {
    // The server also undoes percent escapes: a '%' of a value travels as a dollar escape.
    auto enc = [](const QString& v) { return Wi(EnCodeString(An(v))).replace("%", "$25"); };
    QString base = baseUrl;
    if (!base.endsWith('/')) base += '/';
    return base + "barcode.xml?tvk=" + enc(tvk) + "&Text=" + enc(code);
}

QString SendTestBarcode(const QString& baseUrl, const QString& tvk, const QString& code, QString* detail) {
    QByteArray body;
    QString err;
    bool ok = plat::HttpGetBody(BarcodeTestUrl(baseUrl, tvk, code), body, err);
    // The answer is the collector's time and "OK" or "Error".
    if (ok && !body.trimmed().endsWith("OK")) {
        // Here the request went through but was not accepted, so the reply becomes the reason; a
        // failed request keeps the error from HttpGetBody.
        ok = false;
        err = QString::fromUtf8("Quillon: ") + Wi(body.toStdString());
    }
    if (detail) *detail = err;
    return ok ? QString("OK") : QString("Error");
}
