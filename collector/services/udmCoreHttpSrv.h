#pragma once
// The collector's HTTP data server: hands the day files and Kordel.ini to the reporting program
// (data.xml, whole, incremental or block by block), takes notes (note.xml), barcodes
// (barcode.xml) and network-sensor inputs (input.xml), reports the workplaces' connection state
// (stat.xml) and serves plain files of the configuration folder. GET only, on every local
// address, one request per connection. One thread of a pool at a time accepts and reads the
// requests and serves one that came whole itself, handing the accepting on to an idle thread
// (platform/HttpServer.h).
//
// Limits against a flood of connections or an endless request: at most MaxConnections
// connections at once, of which at most MaxConnectionsPerAddress from one remote address; the
// last quarter of the slots only for addresses that hold none, and when all are taken a new
// address takes over the slot of the oldest connection that has not sent its request yet.
// A request (its line and headers) must come whole within RequestTimeoutSec of its connection
// and within kRequestBytes (else 431). Refused and ended connections reach the error log at
// most once in 10 s, with the number of the others.
//
// Answers are written as they are made: a data.xml answer is counted first (its length goes
// ahead of it) and then read from its file and escaped piece by piece, so that a whole day file
// never lies in memory; a plain file goes out from its descriptor. The screen lines of a request
// are shown once its answer's bytes are out; the files it read are closed after its end.
//
// Locks: the data.xml answers and the note appends hold csDataXml (common/uCoreSet.h), the lock
// of the timer thread's 20-second move, while they fix what they read or write; a note append
// takes csTempFile first, as the move does. Day files only grow, so the bytes of an answer stay
// what they were when it was counted while it is sent after the lock. The client table
// aHttpGetCli is used under csHttpGetCli. Nothing here counts toward FatalErrCnt: whatever a
// sender posts, it cannot end the collector.
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"
#include "platform/Files.h"
#include "platform/HttpServer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>


// ---- Query texts ----

// The name=value pairs of a raw query string, in order, URL-decoded ("%XX" is one byte, '+' a
// blank). A pair without '=' has an empty value. HttpUrlDecode without plusIsBlank decodes a
// path, where '+' stands for itself.
struct THttpParams {
    std::vector<std::pair<AnsiString, AnsiString>> items;
    // The value of the first pair of that name (names compared without regard to case); empty
    // when absent.
    AnsiString Value(std::string_view name) const;
    bool Has(std::string_view name) const;
};
THttpParams HttpQueryParse(std::string_view query);
AnsiString HttpUrlDecode(std::string_view text, bool plusIsBlank = true);

// A file name taken from a request: a plain name, never a path. False for an empty name, a
// separator ('/', '\'), a drive (':'), a control character or "..".
bool HttpPlainFileName(std::string_view name);
// A document path below the configuration folder ("/sub/file.txt", backslashes counting as
// separators): false when a part is "..", carries a drive or a control character, or the path
// names no file.
bool HttpDocPathInside(std::string_view docPath);
// Opens a file the server may hand out from `folder`, with its size: false (nothing open) when
// it is no regular file, when its real path lies outside that folder (a link leading out of
// it), for the secret-store key and anything in its folder, data-link (.udl) files, database
// files (by name or by an SQLite header) and the collector's own state (Quillon.ini, the counter
// bases TvkCntBase*.ini, the database queue's journal, pid files). Such a file is answered as
// missing. The folder's real path is looked up once for each folder setting.
bool HttpServedFileOpen(const QString& path, const QString& folder, plat::ReadOnlyFile& file, int64_t& size);

// ---- Answers (any thread) ----

// A data.xml answer (windows-1250 bytes): its text before and after the CDATA section and the
// file's range that goes into it escaped. Its length is known before its first byte is sent.
class TDataXmlAnswer {
public:
    TDataXmlAnswer();
    ~TDataXmlAnswer();
    TDataXmlAnswer(TDataXmlAnswer&&) noexcept;
    TDataXmlAnswer& operator=(TDataXmlAnswer&&) noexcept;

    int64_t Size() const { return size_; }
    // Writes the whole answer; false when the sink failed or the file could not be read (that
    // goes to the error log).
    bool WriteTo(plat::ByteSink& out);
    // The check text and the file's range (defined where answers are made).
    struct Range;

private:
    friend bool CoreXMLNameSizeToStr(const AnsiString&, const AnsiString&, TDataXmlAnswer&, const AnsiString&,
                                     const AnsiString&, const AnsiString&, const AnsiString&);
    AnsiString head_;  // up to the CDATA section's content, or the whole answer without one
    AnsiString tail_;
    std::unique_ptr<Range> range_;  // the check text and the file's bytes of the CDATA section
    int64_t size_ = 0;
    AnsiString where_;  // the file and the client, for the error log
};

// The data.xml answer for one request; every argument is the request's text. True with the
// answer in `answer` (counted, the file's range fixed); false after an error, which went to the
// error log. The caller holds csDataXml.
bool CoreXMLNameSizeToStr(const AnsiString& ip, const AnsiString& name, TDataXmlAnswer& answer, const AnsiString& size,
                          const AnsiString& seek, const AnsiString& count, const AnsiString& signo);
// note.xml: appends the note of workplace `tvk` to the data-folder day file `name`; true when
// written. `wait` bounds the wait for csDataXml.
bool NoteToDayFile(const AnsiString& ip, const AnsiString& name, const AnsiString& tvk, const AnsiString& hour,
                   const AnsiString& text, std::chrono::milliseconds wait = std::chrono::seconds(20));
// barcode.xml: hands the code to the code evaluation of workplace `tvk`; true when handed over.
bool BarCodeFromHttp(const AnsiString& ip, const AnsiString& tvk, const AnsiString& hour, const AnsiString& minute,
                     const AnsiString& text);
// input.xml: the report of a network sensor for workplace `tvk`; true when it was recorded.
bool InputFromHttp(const AnsiString& ip, const AnsiString& tvk, const AnsiString& hour, const AnsiString& minute,
                   const AnsiString& no, const AnsiString& cnt, const AnsiString& stt, const AnsiString& err);
// stat.xml: the connection state of every active workplace.
void TvkStatToXMLStr(const AnsiString& ip, AnsiString& answer);

// ---- The data module ----

class TdmCoreHttpSrv : public TCoreDataModule {
public:
    TdmCoreHttpSrv();
    ~TdmCoreHttpSrv() override;
    TdmCoreHttpSrv(const TdmCoreHttpSrv&) = delete;
    TdmCoreHttpSrv& operator=(const TdmCoreHttpSrv&) = delete;

    // The port of the next opening (HttpPort; 0 lets the system choose, see Port()).
    void SetPort(int port) override;
    // Opens (listening on all local addresses) or closes the server. A port that cannot be
    // opened throws std::runtime_error with the reason. Closing waits for running requests.
    void SetActive(bool active) override;
    bool Active() const;
    // The port the server listens on while it is open, else the port set.
    int Port() const override;

    // A data.xml answer is being built.
    std::atomic<bool> GetToXmlStrRun{false};
    // How long a data.xml request or a note waits for the data.xml lock (20 s); tests shorten it.
    std::atomic<int64_t> DataXmlWaitMs{20000};
    // Limits of the next opening (tests lower them). Far below the process's descriptor limit,
    // which the start-up raises; one address can never take all the connections.
    std::atomic<int> MaxConnections{256};
    std::atomic<int> MaxConnectionsPerAddress{32};
    // The time from a connection to its whole request; also the longest a write of an answer
    // may wait for the client.
    std::atomic<int> RequestTimeoutSec{15};
    // The request line and all headers of one request together.
    static constexpr int kRequestBytes = 32 * 1024;
    // Request threads: enough for requests that wait the full 20 s beside the other clients.
    static constexpr int kThreadCount = 16;
    // Connections held now (any thread).
    int Connections() const;

    // One request: method, decoded document path, raw target, remote address. The status, the
    // headers and the body of the answer come back in the out parameters. Public for the tests
    // of the request rules; the server calls it from its worker threads.
    struct TReply {
        int status = 200;
        AnsiString contentType;
        AnsiString body;
        bool close = false;
        // A plain file to send, open for reading (body unused).
        plat::ReadOnlyFile file;
        int64_t fileSize = -1;
        // A data.xml answer (body unused).
        std::shared_ptr<TDataXmlAnswer> data;
    };
    void IdHttpSrvCommandGet(const AnsiString& method, const AnsiString& document, const AnsiString& target,
                             const AnsiString& ip, TReply& reply);
    // An exception inside the server component outside the handler.
    static void IdHttpSrvException(const char* message);

    // The data.xml answer under csDataXml (the request has already waited for it); false when
    // no answer was built.
    bool GetToXmlStrFunc(const AnsiString& ip, const AnsiString& name, TDataXmlAnswer& answer, const AnsiString& size,
                         const AnsiString& seek, const AnsiString& count, const AnsiString& signo);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Registers the server as the HttpSrv data module of the start-up.
void CoreHttpSrvRegister();
