/*
 * Registers the engine first and then the six network service modules one after another; each call
 * only passes control to that module's own registration function.
 */
#include "uCoreServices.h"

#include "collector/engine/uCoreProgram.h"
#include "collector/services/udmCoreApiCli.h"
#include "collector/services/udmCoreApiSrv.h"
#include "collector/services/udmCoreHttpSrv.h"
#include "collector/services/udmCoreUdpLnx.h"
#include "collector/services/udmCoreUdpSrv.h"
#include "collector/services/udmCoreInspSrv.h"

void CoreProgramRegister() {
    CoreEngineRegister();
    CoreHttpSrvRegister();
    CoreInspSrvRegister();
    CoreApiSrvRegister();
    CoreApiCliRegister();
    CoreUdpLnxRegister();
    CoreUdpSrvRegister();
}
