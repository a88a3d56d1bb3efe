/*
 * Sends one e-mail through libcurl's SMTP client and builds the complete MIME message itself.
 * SendMail2 parses the addresses, reads the attachments into memory and lets BuildMessage join
 * headers, text part and file parts into one byte string, which curl then pulls through ReadCb.
 * Addresses, host and port are checked after the message is built but before the transfer starts.
 * Errors gather in ErrStr under a label for the step, and a setup failure throws SetErr to reach
 * the common cleanup.
 */
#include "common/uSendMailRX.h"

#include "common/uAnsiCompat.h"
#include "platform/SystemInfo.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cstring>
#include <mutex>
#include <vector>

#include <curl/curl.h>

// Sends read this without a lock, so changing it while another thread sends is a data race.
TSmtpOptions SmtpOptions;

namespace {

// The message date in the form mail headers use, from the system's local time and fixed English
// names: the locale's names do not belong in a header, and Qt's local-time conversion calls
// tzset() unguarded, which races between two mail threads.
std::string Rfc2822Now() {
    // weekDay counts from 0 for Sunday and is the index as it stands, while month counts from 1
    // and needs the minus one below.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const plat::LocalTimeNow t = plat::SystemLocalTimeNow();
    const long off = t.utcOffsetMinutes;
    char buf[64];
    // The sign is taken from the whole offset, because the hour part of -30 minutes is 0 and would
    // lose it. An offset of -90 prints as -0130: 90 / 60 = 1 and 90 % 60 = 30.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[t.weekDay], t.day,
                  months[t.month - 1], t.year, t.hour, t.minute, t.second, off < 0 ? '-' : '+', std::labs(off) / 60,
                  std::labs(off) % 60);
    return buf;
}

// Subject, display names and body are labelled with this set and not converted here, so it must
// match the bytes those texts arrive in.
const char* const kCharset = "windows-1250";

// addr is the bare address without angle brackets; with an empty name it stands alone in the
// header.
struct MailAddr {
    AnsiString name;
    AnsiString addr;
};

// An empty text counts as printable, so HeaderText writes an empty subject as it is.
bool IsPrintableAscii(const AnsiString& s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126) return false;
    }
    return true;
}

// Header texts never carry a line break into the header block.
AnsiString OneLine(const AnsiString& s) {
    AnsiString out = s;
    // The cast keeps accented bytes: as signed chars they would be negative and turn into blanks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return out;
}

// Splits at commas that stand outside quotes and angle brackets.
std::vector<AnsiString> SplitAddrList(const AnsiString& list) {
    std::vector<AnsiString> out;
    AnsiString cur;
    bool quoted = false;
    int angle = 0;
    for (char c : list) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '<') ++angle;
        else if (!quoted && c == '>' && angle > 0) --angle;
        if (c == ',' && !quoted && angle == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is pushed even when empty, so an empty list gives one empty item; SendMail2
    // skips blank items.
    out.push_back(cur);
    return out;
}

// An address goes into the SMTP commands as it stands: nothing that could end or extend one.
bool ValidAddr(const AnsiString& a) {
    if (a.empty()) return false;
    for (char c : a) {
        // Bytes from 128 up pass as unsigned values; as signed chars they would fall below 32 and
        // be refused.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 32 || b == 127 || c == '<' || c == '>' || c == '"' || c == ',') return false;
    }
    return true;
}

bool ParseAddr(const AnsiString& item, MailAddr& out) {
    const AnsiString t = AnTrim(item);
    const size_t lt = t.rfind('<');
    if (lt != AnsiString::npos && !t.empty() && t.back() == '>') {
        out.addr = AnTrim(t.substr(lt + 1, t.size() - lt - 2));
        AnsiString name = AnTrim(t.substr(0, lt));
        // One surrounding pair of quotes is dropped, since FormatAddr puts its own around the
        // name.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        out.name = OneLine(name);
    } else {
        out.addr = t;
        out.name.clear();
    }
    return ValidAddr(out.addr);
}

// RFC 2047 encoded words, folded onto continuation lines.
AnsiString EncodedWords(const AnsiString& text) {
    AnsiString out;
    // 39 bytes make 52 base64 characters without padding; with the charset label and the marks a
    // word is 71 long, within the 75 that RFC 2047 allows. A cut at any byte is harmless because
    // windows-1250 has one byte per character.
    for (size_t i = 0; i < text.size(); i += 39) {
        const QByteArray chunk(text.data() + i, static_cast<qsizetype>(std::min<size_t>(39, text.size() - i)));
        if (!out.empty()) out += "\r\n ";
        out += AnsiString("=?") + kCharset + "?B?" + chunk.toBase64().toStdString() + "?=";
    }
    return out;
}

// Control characters are replaced first, so a CR LF in a subject cannot begin a new header line.
// One character outside ASCII puts the whole text into encoded words.
AnsiString HeaderText(const AnsiString& text) {
    const AnsiString t = OneLine(text);
    return IsPrintableAscii(t) ? t : EncodedWords(t);
}

AnsiString FormatAddr(const MailAddr& a) {
    if (a.name.empty()) return a.addr;
    // Encoded words must stand outside quotes, as a mail reader does not decode them inside.
    if (!IsPrintableAscii(a.name)) return EncodedWords(a.name) + " <" + a.addr + ">";
    AnsiString q = "\"";
    for (char c : a.name) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\" <" + a.addr + ">";
}

// Every line break of the text (CR LF, CR, LF) as the CR LF of a mail.
AnsiString CrLfLines(const AnsiString& text) {
    AnsiString out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // CR LF is one break; without this skip its LF would add a second one.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Encodes line by line and expects CR LF breaks only. "a=b" becomes "a=3Db" and the byte E1
// becomes "=E1". The result ends with CR LF, so a boundary can follow directly.
AnsiString QuotedPrintable(const AnsiString& crlfText) {
    static const char* hex = "0123456789ABCDEF";
    AnsiString out;
    size_t pos = 0;
    // The comparison includes the size, so an empty text or an empty last line still gets its turn
    // and leaves through the break below.
    while (pos <= crlfText.size()) {
        size_t end = crlfText.find("\r\n", pos);
        const bool last = end == AnsiString::npos;
        if (last) end = crlfText.size();
        size_t col = 0;
        for (size_t i = pos; i < end; ++i) {
            const auto b = static_cast<unsigned char>(crlfText[i]);
            AnsiString token;
            // A blank or tab at the end of a line is written as =20 or =09, because mail servers
            // may strip it there.
            const bool atEnd = i + 1 == end;
            if ((b == ' ' || b == '\t') && !atEnd) token = static_cast<char>(b);
            else if (b >= 33 && b <= 126 && b != '=' && !(b == '.' && col == 0)) token = static_cast<char>(b);
            else token = {'=', hex[b >> 4], hex[b & 15]};
            // 75 characters plus the "=" of the soft break reach the limit of 76. The token is
            // measured whole, so an "=E1" is never split over two lines.
            if (col + token.size() > 75) {
                out += "=\r\n";
                col = 0;
            }
            out += token;
            col += token.size();
        }
        if (last) break;
        out += "\r\n";
        pos = end + 2;
    }
    return out + "\r\n";
}

// Lines hold at most 76 characters: 60 bytes give 80 characters, a line of 76 and one of 4. Empty
// data gives no line at all.
AnsiString Base64Lines(const QByteArray& data) {
    const QByteArray b64 = data.toBase64();
    AnsiString out;
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76).toStdString() + "\r\n";
    return out;
}

// The file name parameters of an attachment: plain when it is printable ASCII, else RFC 2231.
AnsiString FileNameParams(const QString& name, const char* param) {
    // UTF-8 is used here because a file name may hold characters that windows-1250 lacks.
    const QByteArray utf8 = name.toUtf8();
    bool plain = true;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126 || c == '"' || c == '\\') plain = false;
    }
    if (plain) return AnsiString(param) + "=\"" + utf8.toStdString() + "\"";
    // "č.txt" gives filename*=UTF-8''%C4%8D.txt. A quote or backslash in the name also leads here,
    // so the plain form needs no escaping.
    return AnsiString(param) + "*=UTF-8''" + utf8.toPercentEncoding().toStdString();
}

// Holds the file's whole content, and name is without a folder since it goes out to the recipient.
struct Attachment {
    QString name;
    QByteArray data;
};

// The "=_" at the front cannot occur in either encoding: quoted-printable has a hex digit or a
// line break after "=", and base64 has no underscore. So no part can contain the boundary.
AnsiString Boundary() {
    return "=_Velkaro_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36).toStdString() +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36).toStdString();
}

// Called before SendMail2 has refused a bad sender or recipient, so it must cope with an empty
// address or list; such a message is not sent.
AnsiString BuildMessage(const MailAddr& from, const std::vector<MailAddr>& to, const AnsiString& subject,
                        const AnsiString& body, const std::vector<Attachment>& attachments) {
    AnsiString domain = "localhost";
    if (const size_t at = from.addr.rfind('@'); at != AnsiString::npos && at + 1 < from.addr.size())
        domain = from.addr.substr(at + 1);
    AnsiString h;
    h += "Date: " + Rfc2822Now() + "\r\n";
    h += "From: " + FormatAddr(from) + "\r\n";
    h += "To: ";
    // Each further recipient goes on a folded line, whose leading blank marks it as part of the To
    // header.
    for (size_t i = 0; i < to.size(); ++i) h += (i ? ",\r\n " : "") + FormatAddr(to[i]);
    h += "\r\n";
    h += "Subject: " + HeaderText(subject) + "\r\n";
    h += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString() + "." +
         QByteArray::number(QDateTime::currentMSecsSinceEpoch()).toStdString() + "@" + domain + ">\r\n";
    h += "MIME-Version: 1.0\r\n";
    // Ends with an empty line, so it closes the main header of a simple mail and equally the part
    // header of a multipart one.
    const AnsiString textHead = AnsiString("Content-Type: text/plain; charset=") + kCharset +
                                "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    // Breaks are unified first, because QuotedPrintable splits only at CR LF and would write a
    // lone CR as =0D.
    const AnsiString textPart = QuotedPrintable(CrLfLines(body));
    if (attachments.empty()) return h + textHead + textPart;

    const AnsiString b = Boundary();
    AnsiString m = h + "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + b + "\r\n" + textHead + textPart;
    for (const Attachment& a : attachments) {
        m += "--" + b + "\r\n";
        m += "Content-Type: application/octet-stream; " + FileNameParams(a.name, "name") + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; " + FileNameParams(a.name, "filename") + "\r\n\r\n";
        m += Base64Lines(a.data);
    }
    return m + "--" + b + "--\r\n";
}

// The host is pasted into the URL, so characters such as '/', '@' or '?' that would change its
// structure are refused. The colon is for IPv6 addresses.
bool ValidHost(const QString& host) {
    if (host.isEmpty()) return false;
    for (QChar c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

// Only points to the message, which must stay alive and unchanged until the transfer is over.
struct Upload {
    const AnsiString* data;
    size_t pos = 0;
};

// Hands curl the next piece, at most size * nitems bytes. Once pos reaches the end n is 0, which
// curl takes as the end of the mail.
size_t ReadCb(char* buffer, size_t size, size_t nitems, void* userp) {
    auto* u = static_cast<Upload*>(userp);
    const size_t n = std::min(size * nitems, u->data->size() - u->pos);
    std::memcpy(buffer, u->data->data() + u->pos, n);
    u->pos += n;
    return n;
}

// Tells the connect phase from the send phase: the send begins with MAIL FROM. Nothing of the
// traffic is kept (the AUTH line carries the password).
int DebugCb(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
    if (type == CURLINFO_HEADER_OUT && size >= 9 && qstrnicmp(data, "MAIL FROM", 9) == 0)
        *static_cast<bool*>(userp) = true;
    return 0;
}

// Must run before the first curl handle is made. call_once lets threads that send at the same time
// wait for one initialisation.
void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Carries no text: whoever throws it has already added the reason to ErrStr.
class SetErr : public std::exception {};

}  // namespace

// The result and ErrStr are independent: an attachment that cannot be read leaves an "Attach:"
// text even when the mail is delivered and true is returned.
bool SendMail2(QString& ErrStr, const QString& From, const QString& Recipients, const QString& Subject,
               const QString& Body, const QString& Attachments, const QString& Server, const QString& User,
               const QString& Password, int Port, bool Tls, bool Auth) {
    ErrStr.clear();
    bool result = false;
    CurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        ErrStr += " Create:could not create the SMTP client";
        return false;
    }
    // Declared outside the try block, because curl does not copy the recipient list and it must be
    // freed on every path after the transfer.
    curl_slist* rcpts = nullptr;
    const AnsiString password = An(Password);
    const AnsiString user = An(User);
    const AnsiString caFile = SmtpOptions.CaFile.toLocal8Bit().toStdString();

    // The message.
    MailAddr from;
    bool fromOk = ParseAddr(An(From), from);
    std::vector<MailAddr> to;
    AnsiString badRcpt;
    for (const AnsiString& item : SplitAddrList(An(Recipients))) {
        if (AnTrim(item).empty()) continue;
        MailAddr a;
        if (ParseAddr(item, a)) to.push_back(a);
        else if (badRcpt.empty()) badRcpt = AnTrim(item);
    }
    AnsiString body = An(Body);
    std::vector<Attachment> files;
    const QStringList names = Attachments.split('\r');
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        if (!QFileInfo(name).isFile()) {
            // The CR before the name becomes a line break in CrLfLines. A missing file is noted in
            // the body only, not in ErrStr.
            body += AnU8(" Nenalezena příloha! :") + "\r" + An(name);
            continue;
        }
        QFile f(name);
        QByteArray data;
        bool read = f.open(QIODevice::ReadOnly);
        if (read) {
            data = f.readAll();
            // readAll returns what it got even after a read error, so the error state decides
            // whether the data is complete.
            read = f.error() == QFileDevice::NoError;
        }
        if (!read) {
            ErrStr += "Attach:" + f.errorString();
            body += AnU8(" Chyba při vytváření přílohy! :") + "\r" + An(name);
            continue;
        }
        files.push_back({QFileInfo(name).fileName(), data});
    }
    const AnsiString message = BuildMessage(from, to, An(Subject), body, files);
    Upload upload{&message};

    // The client.
    char errbuf[CURL_ERROR_SIZE] = {0};
    // Set by DebugCb, which curl calls only with the verbose option on; without that option every
    // failure would be labelled "Connect:".
    bool sending = false;
    try {
        // curl_easy_setopt takes its value through variable arguments without conversion, so
        // numbers must be passed as long or curl_off_t, hence the literals with L and the casts.
        auto set = [&](CURLoption opt, auto value) {
            const CURLcode rc = curl_easy_setopt(curl, opt, value);
            if (rc != CURLE_OK) {
                ErrStr += QString("Set:") + curl_easy_strerror(rc);
                throw SetErr();
            }
        };
        auto fail = [&](const QString& why) {
            ErrStr += "Set:" + why;
            throw SetErr();
        };
        if (!fromOk) fail("invalid sender address");
        if (!badRcpt.empty()) fail("invalid recipient address " + Wi(OneLine(badRcpt)));
        if (to.empty()) fail("no recipient");
        if (!ValidHost(Server)) fail("invalid server name");
        if (Port < 0 || Port > 65535) fail("invalid port " + QString::number(Port));
        // Port 465 uses TLS at once whatever Tls says; elsewhere Tls demands STARTTLS, and the
        // send fails when the server does not offer it.
        const bool implicitTls = Port == 465;
        QString host = Server;
        // A colon marks an IPv6 address, which a URL needs in brackets: "::1" becomes "[::1]".
        if (host.contains(':')) host = "[" + host + "]";
        QString url = (implicitTls ? "smtps://" : "smtp://") + host;
        if (Port != 0) url += ":" + QString::number(Port);
        // The path names this computer in EHLO.
        if (const QString me = QSysInfo::machineHostName(); ValidHost(me) && !me.contains(':')) url += "/" + me;
        const std::string urlBytes = url.toStdString();

        set(CURLOPT_ERRORBUFFER, errbuf);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        set(CURLOPT_URL, urlBytes.c_str());
        set(CURLOPT_USE_SSL, static_cast<long>(implicitTls || Tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        // Any TLS version the system's TLS library accepts; older servers speak TLS 1.0.
        set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1));
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());
        if (Auth) {
            set(CURLOPT_USERNAME, user.c_str());
            set(CURLOPT_PASSWORD, password.c_str());
        }
        const AnsiString mailFrom = "<" + from.addr + ">";
        set(CURLOPT_MAIL_FROM, mailFrom.c_str());
        for (const MailAddr& a : to) {
            // On failure the append returns null and leaves the old list intact, so the result is
            // held apart until checked and rcpts can still be freed.
            curl_slist* next = curl_slist_append(rcpts, ("<" + a.addr + ">").c_str());
            if (!next) fail("out of memory");
            rcpts = next;
        }
        set(CURLOPT_MAIL_RCPT, rcpts);
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_READFUNCTION, ReadCb);
        set(CURLOPT_READDATA, &upload);
        set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
        set(CURLOPT_CONNECTTIMEOUT_MS, SmtpOptions.ConnectTimeoutMs);
        set(CURLOPT_TIMEOUT_MS, SmtpOptions.TotalTimeoutMs);
        set(CURLOPT_DEBUGFUNCTION, DebugCb);
        set(CURLOPT_DEBUGDATA, &sending);
        set(CURLOPT_VERBOSE, 1L);

        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK) {
            result = true;
        } else {
            // errbuf starts empty and curl fills it only when it has details; otherwise the
            // general text for the code is used.
            const QString why = errbuf[0] ? QString::fromLocal8Bit(errbuf) : QString(curl_easy_strerror(rc));
            // Login comes before MAIL FROM, so a refused password is reported as "Connect:".
            ErrStr += (sending ? "Send:" : "Connect:") + why;
        }
    } catch (const SetErr&) {
    }

    curl_slist_free_all(rcpts);
    curl_easy_cleanup(curl);
    // An empty password is skipped because replacing an empty text would insert the stars between
    // all characters.
    if (!Password.isEmpty()) ErrStr.replace(Password, "***");
    return result;
}
