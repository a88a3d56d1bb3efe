#include "uCoreProgram.h"

#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"

void CoreEngineRegister() {
    MainTimerRegister();
    CoreTimerThrRegister();
    // The device threads, the identification and the device events (their codes go through
    // the code evaluation too).
    CoreDevRegister();
}
