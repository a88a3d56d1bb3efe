#pragma once
// The engine's side of the device threads, the identification and the device events.
//
// Upward: CoreDevRegister installs the engine as the device library's seam (ICoreDevEngine of
// collector/devices/uCoreTvkHooks.h: record builders, code evaluation, system states, the
// next-barcode queue, the analog receiver, Kordel.ini, request flags). Downward: the engine
// calls the devices through ICoreDevices, whose own bodies are the real devices; tests install
// a fake so that monitoring runs without sockets or threads.
#include "collector/devices/uCoreModul.h"
#include "platform/AnsiCodec.h"

#include <memory>

class ICoreDevices {
public:
    virtual ~ICoreDevices() = default;
    // Creates device thread `number` (it serves the workplaces 20 number .. 20 number + 19).
    virtual std::unique_ptr<ICoreTvkThread> CreateTvkThread(int number);
    // Starts the Varnel connection of a workplace; true when it was started.
    virtual bool TryRovelConnect(int ndx);
    // The description of a workplace's device for the screen and the start journal.
    virtual AnsiString TvkConnInfoStr(int ndx);
    // cmdSend of the workplace's terminal driver, waiting for the reply; throws on failure.
    virtual void CmdSendNextBarcode(int ndx);
    // Creates and connects the external reader or XML-API peer socket of a workplace; an error
    // text, empty on success.
    virtual AnsiString ExtBarCliObj_Create(int ndx);
    // Closes (when connected, waiting up to 500 ms) and destroys that socket; an error text,
    // empty on success.
    virtual AnsiString ExtBarXapiRelease(int ndx);
};
// Never null: the real devices unless a test installs its own (and puts back CoreDevicesReal()).
extern ICoreDevices* CoreDevices;
ICoreDevices* CoreDevicesReal();

// Program block, before the start-up.
void CoreDevRegister();
