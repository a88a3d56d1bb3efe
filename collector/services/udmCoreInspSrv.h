#pragma once
// The supervision server: QuillonView and QuillonService connect over TCP and speak text lines
// ended by CR LF. Requests "<que> ... </que>" are answered "<answ> ... </answ>" one line per
// connection per 300 ms step; every connection gets a tick line once a second; the viewer gets
// state pushes and a copy of every screen-log line; the service gets command lines. The server
// also ends the collector when nothing has been written to the temporary day file for too long,
// so that its supervisor starts it again.
//
// Who may connect: the server listens on 127.0.0.1, and also on those addresses of Kordel.ini
// [Glob] InspListenAdr (comma-separated) that belong to this computer. A client is accepted
// from 127.0.0.1 and from the addresses of that list, up to MaxConnections at once and
// MaxConnectionsPerAddress from one address; any other is closed at once.
//
// Threads: the sockets, the 300 ms step and every member run on the main thread. The test
// e-mail to the administrator is sent by a thread of its own, whose result lines the step takes
// over. The request flags read by the main timer and the timer thread are atomics.
#include "collector/engine/uCoreApp.h"
#include "common/uInspProtocol.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// ---- The request line ----

// What the parse asks of the server.
class IInspQueHandler {
public:
    virtual ~IInspQueHandler() = default;
    // The lines of list tag 6..10, called before its attributes are read.
    virtual void ListLines(int tag, std::vector<AnsiString>& lines) = 0;
    // The value answered for a known attribute of a tag; a command takes effect here. `value`
    // is the text the client sent between the quotes.
    virtual AnsiString AttrValue(int tag, int attr, const AnsiString& value) = 0;
};

// The answer to one received line (its CR LF may be included): "<answ>", one element per
// request element, " </answ>", without CR LF. Empty when the line does not begin with "<que>".
AnsiString InspQueAnswer(std::string_view line, IInspQueHandler& handler);
// "<tick sec="ss" />", with wri="n" when n > 0.
AnsiString InspTickLine(int sec, uint32_t wri);
// "<report text="..." color="n" tab="0|1" />" with the text dollar-encoded.
AnsiString InspReportLine(std::string_view text, int32_t color, bool tab);

// ---- Request flags and values (main thread unless atomic) ----

extern AnsiString Insp_Cmd_Snm_Name;  // naming request: the name (empty: none)
extern int32_t Insp_Cmd_Snm_Hndl;     // its connection's handle, -1 none
extern int32_t Insp_Cmd_Snm_Slot;     // the slot where its line arrived
extern uint32_t Insp_Cmd_Snm_Pro;     // the announced process id, 0 none
extern bool Insp_Cmd_Snm_Go;
extern AnsiString Insp_Cmd_Svc_Str;   // service request ("eml", "pro")
extern bool Insp_Cmd_Svc_Go;
extern int32_t Insp_Cmd_Eml_N;        // e-mail request: the slot (0, 1, 2; else an error line)
extern bool Insp_Cmd_Eml_Go;
extern bool Insp_ModeReport_Go;       // send the display mode to the viewer
extern bool Insp_SvcReport_Go;        // tell the viewer that QuillonService is there

// Client addresses besides 127.0.0.1, and further addresses to listen on: Kordel.ini [Glob]
// InspListenAdr, read when the server opens (tests may set it while no Kordel.ini is open).
extern QString InspListenAdr;

// ---- Client slots ----

// Slot 0 serves every connection that has not named itself; slot 1 is QuillonView, slot 2
// QuillonService. Text received and not yet parsed is kept per connection, so that lines of two
// unnamed clients never mix and each answer goes back to the connection that asked.
struct TInspSockSrv {
    int32_t SelfID = 0;
    int32_t SockHndl = -1;        // the named connection, -1 none
    bool ConnectOkOn = false;     // the slot's connection is usable
    int32_t SrvSocket = -1;       // the connection that answers and pushes go to
    uint32_t CoreProcessID = 0;   // the collector's process id as the supervisor announced it
};

// ---- The data module ----

class TdmCoreInspSrv final : public TCoreDataModule {
public:
    // DataModuleCreate: slots and buffers empty, the 300 ms timer running.
    TdmCoreInspSrv();
    ~TdmCoreInspSrv() override;
    TdmCoreInspSrv(const TdmCoreInspSrv&) = delete;
    TdmCoreInspSrv& operator=(const TdmCoreInspSrv&) = delete;

    // InspPort; 0 lets the system choose (see Port()).
    void SetPort(int port) override;
    // Opens or closes the listening sockets. A port that cannot be opened throws
    // std::runtime_error with the reason, so that the start-up fails.
    void SetActive(bool active) override;
    bool Active() const;
    int Port() const override;

    // The 300 ms step; InspCoreTimerTimer wraps it and logs what it throws.
    void InspCoreTimerProc();
    void InspCoreTimerTimer();
    QTimer InspCoreTimer;

    void SendTickSecToAll(uint16_t sec);
    // False: the slot still has unparsed text, ask again on the next step. True otherwise (also
    // when the slot's connection is not usable and nothing was sent).
    bool SendStateToView(const AnsiString& name, const AnsiString& value);
    bool SendCmdToService(const AnsiString& value);
    bool SendEmlToAdmin(int n);
    void SendLogLineToView(const AnsiString& s, int32_t color, bool tab);
    AnsiString SockHandleToName(int32_t id) const;
    void SockHandleOff(int32_t id);
    AnsiString GetNameLauncher() const;

    std::array<TInspSockSrv, 3> Slots;
    // Report bytes the viewer's socket has not taken yet; they go out before the next line.
    AnsiString LogMsgToCoreViewSendBuf;
    // Report bytes held for a viewer that does not read are capped; a line that would pass the
    // cap is dropped whole.
    static constexpr size_t kViewBufMax = 1u << 20;

    // Bytes held for one client that are not yet parsed (one line is parsed per step); a client
    // that sends more is cut off and logged. A disconnected client's lines are carried out at
    // once and nothing of it is kept.
    static constexpr size_t kClientHeldMax = 64 * 1024;
    // Caps of the next opening (tests lower them): connections at once and from one address;
    // the rest are closed at once and said in the error log once in 10 s with their number.
    int MaxConnections = 64;
    int MaxConnectionsPerAddress = 16;
    // Open connections; bytes received and not yet parsed (all connections).
    int Connections() const;
    size_t UnparsedBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The server while it exists.
extern TdmCoreInspSrv* dmCoreInspSrv;

// The administrator's test e-mail, sent with the [Eml] settings by a thread of its own; its
// result lines reach the screen and the error log on a later step of the server.
void CoreInspSrv_MailToAdmin(const AnsiString& text);
// Mail threads still running (tests wait for 0).
int CoreInspSrv_MailRunning();

// Makes the server the engine's CoreInspLink (the viewer's mirror, the launcher's name, the test
// e-mail request). Part of the registration; tests of the server alone call it.
void CoreInspLinkInstall();
// Registers the server as the InspSrv data module of the start-up, and installs the link.
void CoreInspSrvRegister();
