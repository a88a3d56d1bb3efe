#pragma once
// One e-mail through an SMTP server. No shared state: callable from several threads at once.
#include <QString>

// How every send connects; set by the start-up (and tests) before sends run.
struct TSmtpOptions {
    // Certificates trusted for the server (PEM); empty: the system's store.
    QString CaFile;
    long ConnectTimeoutMs = 15000;
    // The whole send, connect included.
    long TotalTimeoutMs = 120000;
};
extern TSmtpOptions SmtpOptions;

// True when the server took the message. ErrStr collects the labelled errors of every step
// ("Create:", "Attach:", "Set:", "Connect:", "Send:" with the reason after the colon); empty
// when there were none. It never holds the password.
//
// Recipients: addresses separated by commas, each "addr" or "Name <addr>". Attachments: full
// file names separated by single CR characters; a missing or unreadable file is noted at the end
// of the body and does not stop the send. The texts go out in windows-1250.
// Port 465 speaks TLS from the first byte; another port with Tls set requires STARTTLS; port 0
// is the standard port 25. The server's certificate and host name are always verified.
bool SendMail2(QString& ErrStr, const QString& From, const QString& Recipients, const QString& Subject,
               const QString& Body, const QString& Attachments, const QString& Server, const QString& User,
               const QString& Password, int Port, bool Tls, bool Auth);
