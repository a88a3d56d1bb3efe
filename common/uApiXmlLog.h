#pragma once
// The one-line XML records of the XML API: a data line per day-log record, a text line for
// status and error texts, and the per-client stream state. Every line is
//   <xml Len="NNN" ID="id" Li="n"><data DateTime="yyyy-mm-dd hh:nn:ss" LRTP="t" LRTS="c" ...  /></xml>
// followed by CR LF, where Len counts the characters from "<xml" to "</xml>", its own digits
// included (at least three digits).
#include "common/uLogFiles.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

class QTcpSocket;

// One client connection of the XML API server. Two streams per client: the common stream
// (ID "0", LiCnt0, TodayRecTypeLi) with the records written now and general texts, and the
// instruction stream (ID, LiCntID, RecTypeID) with the answer to one instruction.
struct TTcpApiRec {
    QTcpSocket* _Socket = nullptr;
    bool _Connected = false;
    int32_t _SocketHandle = 0;  // shown as the client's ID in status texts
    AnsiString RecvBuf;
    AnsiString SendBuf0;
    int32_t LiCnt0 = 0;
    int32_t ID = -1;  // the current instruction; -1 none
    AnsiString SendBufID;
    int32_t LiCntID = 0;
    int32_t MaxLiID = 0;
    TRecTypeLi RecTypeID;
    AnsiString FiNameID;
    int32_t FiPosID = 0;
    int32_t FiMaxID = 0;
    AnsiString FiBufID;
    TDateTime FromMin = 0;
    TDateTime FromBuf = 0;
    TDateTime ToMax = 0;
};

// Lock: every access to aTcpApi (its size and every field of every entry) holds aTcpApiLock.
// The routines below take it themselves; it is recursive, so a caller that already holds it
// (the server walking the array) may call them. Lock order: aTcpApiLock before RecTypeLiLock.
extern std::vector<TTcpApiRec> aTcpApi;
extern std::recursive_mutex aTcpApiLock;

// Returns the counter and advances it; 65535 is followed by 0.
int32_t LiCntInc(int32_t& counter);
// Every double quote becomes '_'.
AnsiString QuotToUnderline(std::string_view text);

// The data line of one day-log record for client i: on the instruction stream (instr) or the
// common stream. Leading CR and LF are skipped; the record ends at its first CR (or LF). Field
// values are XML-escaped; a record whose type is unknown gives ErrType= with its rest, surplus
// fields give ErrEnd=. Advances the stream's counter. A client index outside aTcpApi gives
// ID "0", Li "0" and the common stream's types.
void LogLiToApiXml(int client, std::string_view line, bool instr, AnsiString& out, TDateTime dateTime);
// A text line (LRTP 1, LRTS 8) dated now: with instr and a client index other than -1 on the
// instruction stream, otherwise ID "0" and the client's common counter; ClientID is written
// when clientId is not -1. Quotes in the text become '_'.
void ApiXmlTextRec(int client, std::string_view text, bool instr, AnsiString& out, int64_t clientId);
void ApiXmlText(int client, std::string_view text, bool instr, AnsiString& out);

// Feeds the records just written to a day file (name "Log" + YYMMDD + extension) to the common
// stream of every connected client: the lines are appended to each client's SendBuf0.
void LogLiToApiClients(const QString& dayFileName, std::string_view text);

// Releases every entry and empties aTcpApi.
void aTcpApi_Free();
