#pragma once
// Text messages through a GSM modem on a serial port (the AT dialogue in text mode).
#include "platform/AnsiCodec.h"

#include <QString>

// Results of SendSMS.
enum : int {
    SmsSent = 0,          // the modem confirmed the message (+CMGS)
    SmsNoChannel = 1,     // no channel could be created, or it did not open
    SmsNoAnswer = 2,      // the modem did not answer "AT", or did not confirm the message
    SmsModemError = 3,    // the modem answered with an error
};

// Sends one text message; port as the serial provider takes it ("3", "COM3", "/dev/ttyUSB0").
// The number keeps only '+' and digits, the text loses its control characters and is cut to
// 160 characters. Calls are serialised: one dialogue at a time in the process.
int SendSMS(const QString& port, const QString& number, const AnsiString& text);

// The number and the text as SendSMS sends them.
AnsiString SmsCleanNumber(const QString& number);
AnsiString SmsCleanText(const AnsiString& text);
