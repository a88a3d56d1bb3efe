/*
 * Turns day-log records and free texts into numbered one-line XML elements for the API clients.
 * LogLiToApiClients cuts freshly written text into records, dates each from the file name and its
 * own time field, and appends the results to the common buffer of connected clients. LogLiToApiXml
 * and ApiXmlTextRec build one line each and hand it back through `out`, leaving the buffering to
 * the caller. Both draw the line number from the client's entry under aTcpApiLock, so numbering
 * follows the order in which they get the lock.
 */
#include "common/uApiXmlLog.h"
#include "common/uXmlUtils.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "platform/Clock.h"

std::vector<TTcpApiRec> aTcpApi;
std::recursive_mutex aTcpApiLock;

namespace {

// Text inside a double-quoted attribute value; with keepQuotes (the unparsed rest of a broken
// record, written as it stands) the quotes stay.
void appendEscaped(AnsiString& out, std::string_view text, bool keepQuotes = false) {
    XmlEscAppend(out, text, keepQuotes ? unsigned(xeKeepGt) : xeAttr);
}

// A field name read from the header of any day file (the instruction stream reads old files):
// it must not break the line or the markup.
void appendName(AnsiString& out, std::string_view name) {
    AnsiString n(name);
    // The cast matters: where char is signed, 8-bit letters above 127 are negative and would pass
    // for control characters.
    for (char& c : n)
        if (static_cast<unsigned char>(c) < 32) c = '_';
    appendEscaped(out, n);
}

// Strips at most one quote per side, each independently; a lone '"' gives an empty view, and
// quotes inside the field stay.
std::string_view unquoted(std::string_view field) {
    if (!field.empty() && field.front() == '"') field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    return field;
}

// Takes the next field off the front of rest (through its ';'). A quoted field ends at the
// first "\";", so a ';' inside a value does not split it; false when no ';' is left.
bool takeField(std::string_view& rest, std::string_view& field) {
    size_t end = std::string_view::npos;
    // For `"a;b";5;` the quote is found at 4, so end is 5, the separator itself, and the field
    // keeps both quotes. A quoted field without `";` falls back to the first ';'.
    if (!rest.empty() && rest.front() == '"') {
        size_t q = rest.find("\";", 1);
        if (q != std::string_view::npos) end = q + 1;
    }
    if (end == std::string_view::npos) end = rest.find(';');
    if (end == std::string_view::npos) return false;
    field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}


// Puts the head in front of body ("<data ...></xml>"), with the length that counts the whole
// element including its own digits, and appends CR LF.
AnsiString finishLine(const AnsiString& id, int32_t li, const AnsiString& body) {
    const AnsiString tail = "\" ID=\"" + id + "\" Li=\"" + AnIntToStr(li) + "\">";
    // CR LF is left out because the length stops at "</xml>".
    const size_t fixed = std::string_view("<xml Len=\"").size() + tail.size() + body.size();
    // The digits count themselves, so the width grows until it fits: fixed 997 gives 1000 with
    // three digits, which needs four, hence 1001. A short line is padded: fixed 80 gives "083".
    size_t digits = 3;
    while (std::to_string(fixed + digits).size() > digits) ++digits;
    AnsiString len = std::to_string(fixed + digits);
    len.insert(0, digits - len.size(), '0');
    return "<xml Len=\"" + len + tail + body + "\r\n";
}

// The answer holds only while the caller keeps aTcpApiLock, since the array may change size.
bool validClient(int i) { return i >= 0 && static_cast<size_t>(i) < aTcpApi.size(); }

// The number after ':' of a type element ("LRTP:2"), or the text after ':' ("LRTS:0F").
std::string_view afterColon(const AnsiString& element) {
    size_t p = element.find(':');
    return p == AnsiString::npos ? std::string_view() : std::string_view(element).substr(p + 1);
}

// An entry matching both type and code wins over one matching the type alone; among equals the
// last wins. A one-character code is padded first, so "8" finds "LRTS:08". The result points into
// `types`, so the list must not change while it is used.
const TRecTypeEntry* findType(const TRecTypeLi& types, int lrtp, std::string_view code) {
    AnsiString wanted(code);
    if (wanted.size() == 1) wanted.insert(0, "0");
    const TRecTypeEntry* byCode = nullptr;
    const TRecTypeEntry* byType = nullptr;
    for (const auto& e : types) {
        if (e.size() < 3) continue;
        std::string_view t = afterColon(e[1]);
        int v = 0;
        if (!AnTryStrToInt(t, v) || v != lrtp) continue;
        byType = &e;
        if (afterColon(e[2]) == wanted) byCode = &e;
    }
    return byCode ? byCode : byType;
}

}  // namespace

int32_t LiCntInc(int32_t& counter) {
    int32_t v = counter;
    // A negative counter is returned once as it is and then restarts at 0.
    counter = (counter >= 65535 || counter < 0) ? 0 : counter + 1;
    return v;
}

AnsiString QuotToUnderline(std::string_view text) {
    AnsiString s(text);
    for (char& c : s)
        if (c == '"') c = '_';
    return s;
}

void LogLiToApiXml(int client, std::string_view line, bool instr, AnsiString& out, TDateTime dateTime) {
    std::lock_guard g(aTcpApiLock);
    size_t start = line.find_first_not_of("\r\n");
    line.remove_prefix(start == std::string_view::npos ? line.size() : start);
    line = line.substr(0, line.find_first_of("\r\n"));

    AnsiString id = "0";
    int32_t li = 0;
    const TRecTypeLi* types = &TodayRecTypeLi;
    // The number is taken before the record is parsed, so a record of unknown type uses one up
    // too.
    if (validClient(client)) {
        TTcpApiRec& c = aTcpApi[static_cast<size_t>(client)];
        if (instr) {
            id = AnIntToStr(c.ID);
            li = LiCntInc(c.LiCntID);
            types = &c.RecTypeID;
        } else {
            li = LiCntInc(c.LiCnt0);
        }
    }

    AnsiString body = "<data DateTime=\"" + DateTimeToIsoFixedAn(dateTime) + "\" ";
    // Skips the leading time field, `"hh:nn:ss";`, which is 11 characters; the minimum keeps
    // substr from throwing on a shorter line.
    std::string_view rest = line.substr(std::min<size_t>(11, line.size()));
    std::string_view field;
    int lrtp = -1;
    if (takeField(rest, field))
        lrtp = AnStrToIntDef(unquoted(field), -1);
    else
        rest = {};
    std::string_view code;
    if (takeField(rest, field))
        code = unquoted(field);
    else
        rest = {};
    body += "LRTP=\"" + AnIntToStr(lrtp) + "\" LRTS=\"";
    appendEscaped(body, code);
    body += "\" ";

    {
        // Only the shared list needs this lock; a client's own RecTypeID is already covered by
        // aTcpApiLock. It is held to the end of the block because `type` points into the list.
        std::unique_lock typesLock(RecTypeLiLock, std::defer_lock);
        if (types == &TodayRecTypeLi) typesLock.lock();
        const TRecTypeEntry* type = findType(*types, lrtp, code);
        if (!type) {
            body += "ErrType=";
            appendEscaped(body, rest, true);
            rest = {};
        } else {
            // Field names start at element 3, after the type and code elements. The size is tested
            // before takeField, so a surplus field is not consumed and remains for ErrEnd.
            for (size_t n = 3; n < type->size() && takeField(rest, field); ++n) {
                appendName(body, (*type)[n]);
                body += "=\"";
                appendEscaped(body, unquoted(field));
                body += "\" ";
            }
            if (!rest.empty()) {
                body += "ErrEnd=";
                appendEscaped(body, rest, true);
            }
        }
    }
    body += " /></xml>";
    out = finishLine(id, li, body);
}

void ApiXmlTextRec(int client, std::string_view text, bool instr, AnsiString& out, int64_t clientId) {
    std::lock_guard g(aTcpApiLock);
    AnsiString id = "0";
    int32_t li = 0;
    if (validClient(client)) {
        TTcpApiRec& c = aTcpApi[static_cast<size_t>(client)];
        if (instr) {
            id = AnIntToStr(c.ID);
            li = LiCntInc(c.LiCntID);
        } else {
            li = LiCntInc(c.LiCnt0);
        }
    }
    AnsiString body = "<data DateTime=\"" + DateTimeToIsoFixedAn(Now()) + "\" LRTP=\"1\" LRTS=\"8\" ";
    if (clientId != -1) body += "ClientID=\"" + AnIntToStr(clientId) + "\" ";
    body += "Text=\"";
    // Quotes are replaced before escaping, so none reaches the escaper.
    AnsiString t = QuotToUnderline(text);
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32) c = ' ';  // one line per record
    appendEscaped(body, t);
    body += "\"  /></xml>";
    out = finishLine(id, li, body);
}

void ApiXmlText(int client, std::string_view text, bool instr, AnsiString& out) {
    ApiXmlTextRec(client, text, instr, out, -1);
}

void LogLiToApiClients(const QString& dayFileName, std::string_view text) {
    std::lock_guard g(aTcpApiLock);
    const AnsiString name = An(dayFileName);
    // Positions count from 1; a start beyond the end gives an empty view instead of an exception.
    auto chars = [](std::string_view s, size_t from1, size_t count) {
        return from1 - 1 < s.size() ? s.substr(from1 - 1, count) : std::string_view();
    };
    // "Log240131" gives "24-01-31".
    const AnsiString day = AnsiString(chars(name, 4, 2)) + "-" + AnsiString(chars(name, 6, 2)) + "-" +
                           AnsiString(chars(name, 8, 2));
    // The text is parsed anew for each client because the line numbers come from that client's own
    // counter.
    for (size_t i = 0; i < aTcpApi.size(); ++i) {
        if (!aTcpApi[i]._Connected) continue;
        AnsiString output;
        std::string_view rest = text;
        for (;;) {
            size_t skip = rest.find_first_not_of("\r\n");
            rest.remove_prefix(skip == std::string_view::npos ? rest.size() : skip);
            size_t cr = rest.find('\r');
            // A record counts only once its CR is there; text after the last CR is not sent.
            if (cr == std::string_view::npos) break;
            std::string_view piece = rest.substr(0, cr + 1);
            rest.remove_prefix(cr + 1);
            if (cr + 1 <= 13) continue;  // too short for a record
            const AnsiString time(chars(piece, 2, 8));
            TDateTime dt = 0;
            AnsiString line;
            // An unreadable time still yields a line, a text with the date digits and the time,
            // which takes a number from the same counter.
            if (TryIsoStrToDateTime(day + " " + time, dt, true)) {
                LogLiToApiXml(static_cast<int>(i), piece, false, line, dt);
            } else {
                ApiXmlText(static_cast<int>(i),
                           LngAn("SpatneDatum", "Špatné datum") + " : " + AnsiString(chars(name, 4, 6)) + " " + time,
                           false, line);
            }
            output += line;
        }
        aTcpApi[i].SendBuf0 += output;
    }
}

void aTcpApi_Free() {
    std::lock_guard g(aTcpApiLock);
    // Destroying the entries frees their buffers but does not delete the sockets behind _Socket.
    aTcpApi.clear();
    aTcpApi.shrink_to_fit();
}
