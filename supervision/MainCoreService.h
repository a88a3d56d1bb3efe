#pragma once
// QuillonService: the service frame around the supervision (udmInspTimer, udmInspCliSock,
// uInspektorProc). It runs in the foreground under systemd (Type=notify): READY once its start
// succeeded; Stop = SIGTERM (also SIGINT at a terminal), Pause = SIGUSR1, Continue = SIGUSR2,
// each handled on the main loop between two supervision passes. Its settings come from
// QuillonService.ini in the shared settings folder; it logs to its day log
// (<common data>/Velkaro/Tarvex/Service/Log_YYMMDD.txt), its start journal beside the program
// and the system log.
#include <QString>
#include <QStringList>

// The service's name towards the service manager and the system log.
inline constexpr const char* ServiceName = "QuillonService";
inline constexpr const char* ServiceDescription = "Quillon - Tarvex - Velkaro s.r.o.";

class TfMainCoreService {
public:
    TfMainCoreService() = default;
    virtual ~TfMainCoreService() = default;
    TfMainCoreService(const TfMainCoreService&) = delete;
    TfMainCoreService& operator=(const TfMainCoreService&) = delete;

    // Own identity, folders and start journal.
    bool ServiceCreate();
    void ServiceStart(bool& started);
    void ServiceStop(bool& stopped);
    void ServicePause(bool& paused);
    void ServiceContinue(bool& continued);
    // Writes "ServiceShutdown" to the day log.
    void ServiceShutdown();
    // What a stop request (SIGTERM) does: the shutdown line when the machine is going down,
    // then ServiceStop, which closes the collector in either case.
    void StopRequested(bool& stopped);

    // The last Stop or Pause left a collector running.
    bool CollectorLeftRunning() const { return collectorLeft_; }
    // Polls of the collector the last Stop or Pause made (its window, then its process).
    int Polls() const { return polls_; }

protected:
    // The pause between two polls of the collector's window while Stop or Pause waits for it
    // (tests move their clock instead).
    virtual void PollPause(int ms);
    // Whether the machine is being shut down (tests answer themselves).
    virtual bool SystemShuttingDown() const;

private:
    // Stop and Pause share everything but their texts.
    void suspendAndWait(const char* journalText, const QString& dayLogText, const char* errorPrefix, bool pause);
    bool pollCollectorGone();
    bool collectorAlive() const;
    bool collectorLeft_ = false;
    int polls_ = 0;
};

// The service's settings from QuillonService.ini; false, with the reason logged and journaled,
// when a required value is missing or wrong or the program to start is refused.
bool Inspektor_ReadCoreServiceIni();

// The whole program: supervision until SIGTERM; the exit code (1: the start failed or the
// collector was left running).
int QuillonServiceRun();
// --install / --uninstall: write and enable, or stop, disable and remove the systemd unit.
// The exit code.
int QuillonServiceInstall();
int QuillonServiceUninstall();
// The unit file for the program at exePath; `environment` ("NAME=value" each) is set for it.
QString ServiceUnitText(const QString& exePath, const QStringList& environment = {});
// The folder variables (VELKARO_COMMON_APPDATA ...) set now, as "NAME=value": the service must
// find the folders the installing user had.
QStringList ServiceFolderVariables();
// Where the unit goes: VELKARO_SYSTEMD_DIR, else /etc/systemd/system.
QString ServiceUnitPath();
