#pragma once
// Varnel frames in format 97 ("*a"), the device info reply and the byte helpers the drivers use
// to build payloads. All frames, payloads and texts are 8-bit byte strings.
//
// Frame on the wire: '*' 'a' NUM(2, high first) ADR SIG INST/ACK DATA... SUMA CR, where NUM counts
// the bytes from ADR through CR (DATA length + 5) and SUMA is 0xFF minus the 8-bit sum of every
// byte before it.
//
// Routines that can fail take the caller's error text and never clear it; on a failure they
// append a blank, their label, a colon and the reason. An empty text means success.
#include "platform/AnsiCodec.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Acknowledgement codes of frames sent by a device.
constexpr uint8_t VarnelAckOk = 0;         // reply: carried out; 1 to 5: refused
constexpr uint8_t VarnelAckReserved = 12;  // unsolicited, ignored
constexpr uint8_t VarnelAckInputs = 13;    // unsolicited: input states changed
constexpr uint8_t VarnelAckCount = 14;     // unsolicited: barcode count / Sorel6 measurement
constexpr uint8_t VarnelAckBarCode = 15;   // unsolicited: barcode text

// Addresses: 0xFE addresses any device; a received frame from 0xFF is refused.
constexpr uint8_t VarnelAdrAny = 0xFE;
constexpr uint8_t VarnelAdrRefused = 0xFF;

// Instructions every device kind knows.
constexpr uint8_t VarnelInstInfo = 0xF3;
constexpr uint8_t VarnelInstFactoryInfo = 0xFA;

constexpr size_t VarnelMaxData = 65530;
constexpr size_t VarnelMinFrame = 9;

// One decoded frame.
struct TVarnelFormat97 {
    char PRE = 0;
    uint8_t FRM = 0;
    uint16_t NUM = 0;
    uint8_t ADR = 0;
    uint8_t SIG = 0;
    uint8_t INST_ACK = 0;
    AnsiString DATA;
    uint8_t SUMA = 0;
    char CR = 0;
};

// A set of frame-format numbers 64..103 (bit n - 64 for format n).
struct TVarnelFormats {
    uint64_t Bits = 0;
    static bool InRange(int n) { return n >= 64 && n <= 103; }
    void Include(int n) {
        if (InRange(n)) Bits |= uint64_t{1} << (n - 64);
    }
    bool Contains(int n) const { return InRange(n) && (Bits >> (n - 64) & 1u) != 0; }
    void Clear() { Bits = 0; }
    bool operator==(const TVarnelFormats&) const = default;
};

struct TVarnelDeviceVersion {
    AnsiString version;  // the whole version item without its leading letter
    AnsiString productId;
    AnsiString versionHW;
    AnsiString versionSW;
};

struct TVarnelInfo {
    AnsiString InfoString;
    AnsiString Description;
    TVarnelDeviceVersion Version;
    TVarnelFormats Formats;
};

namespace uVarnel97 {

uint8_t CheckSum(std::string_view S);

// The complete frame; empty with " Encode:" and the reason when DATA is longer than 65530 bytes.
AnsiString Encode(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, std::string_view DATA);

// Splits a complete frame into its fields (checksum and terminator are not verified: run Check
// first). A text shorter than 9 bytes fails with "Len<9"; a text shorter than NUM + 4 bytes fails
// at the first missing field, the fields read before it keeping their new values.
bool Decode(AnsiString& Err, std::string_view S, TVarnelFormat97& F);

// 0 for a valid frame, else the first failing condition: 1 shorter than 8 bytes, 2 no '*',
// 3 no 'a', 4 length - 4 differs from NUM, 5 checksum, 6 no CR at the end.
uint16_t Check(AnsiString& Err, std::string_view S);

// The complete frame at the start of Buf, or empty (nothing there, or not complete yet). It never
// searches. A complete frame whose last byte is not CR gives the reason
// "Chyba na konci není #13" and an empty result; with Remove its bytes are deleted all the same.
AnsiString GetPacket(AnsiString& Err, AnsiString& Buf, bool Remove);
// The same over a view, without removing (callers that walk a buffer by offset).
AnsiString GetPacket(AnsiString& Err, std::string_view Buf);

// What starts at a position of a receive buffer.
enum class TVarnelCut {
    NotStart,    // the bytes there cannot begin a frame
    Incomplete,  // a frame may begin there but its bytes have not all arrived
    Frame,       // a complete frame ending with CR
    BadEnd,      // a complete frame whose last byte is not CR
};
// Classifies the bytes at Pos; Len receives the frame length for Frame and BadEnd.
TVarnelCut VarnelCutAt(std::string_view Buf, size_t Pos, size_t& Len);
// VarnelCutAt, and for a Frame its Check and Decode in the same walk over its bytes: Sound is
// true and F holds the fields (its DATA reuses F's room) when the frame is at least 9 bytes
// long and its checksum holds; otherwise F is undefined and Check and Decode tell why.
TVarnelCut VarnelCutDecodeAt(std::string_view Buf, size_t Pos, size_t& Len, TVarnelFormat97& F, bool& Sound);

// The info reply (answer to 0xF3): items separated by ';' (line breaks split too). True when both
// a formats item (F...) and a version item (V...) were parsed. Items that are neither go to
// Other when given.
bool ParseInfo(const AnsiString& S, TVarnelInfo& Info, std::vector<AnsiString>* Other = nullptr);
bool ParseFormats(const AnsiString& Item, TVarnelFormats& Formats);
bool ParseVersion(const AnsiString& Item, TVarnelDeviceVersion& Version);

// True when an info reply names a device family whose info the drivers accept: it begins (upper
// case) with "PIVEX", "TARVO" or "TARVEX". The identification already knows Tarvex terminals by
// "TARVEX", so their info must not be refused.
bool InfoDeviceKnown(std::string_view S);

}  // namespace uVarnel97

// Byte helpers for payloads.
// Pads S on the right with Fill up to Width; with Cut a longer S is cut to Width. Width <= 0
// gives an empty text with Cut, else S.
AnsiString PadStr(const AnsiString& S, char Fill, int Width, bool Cut);
// 16-bit values as 2 bytes, high byte first (or low first when HighFirst is false). The readers
// throw std::invalid_argument("StrBin must be 2 chars length") for any other length.
AnsiString WordToStrBin(uint16_t W);
uint16_t StrBinToWord(std::string_view S);
AnsiString WordToStrBinOrd(uint16_t W, bool HighFirst);
uint16_t StrBinToWordOrd(std::string_view S, bool HighFirst);
