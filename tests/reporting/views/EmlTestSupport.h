#pragma once
// The e-mail settings and the automatic export's run state back at their start values: they are
// globals that one test's start would otherwise hand on to the next.
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uMainMonitor.h"
#include "reporting/views/uTarvexIni.h"

namespace emltest {

inline void resetExportState() {
    EmlServerName.clear(), EmlUserName.clear(), EmlPassword.clear();
    EmlFrom.clear(), EmlTo.clear(), EmlSubj.clear(), EmlBody.clear(), EmlAttach1.clear(), EmlAttach2.clear();
    EmlTempl.clear();
    EmlSMTPport = 465;
    EmlAuthOn = EmlSslOn = true;
    EmlTime = EmlTimeNone;
    EmlAuto = false;
    AutoExpNextTime = EmlTimeNone, AutoExpStartAt = 0, AutoExpEndTime = 0;
    AutoExpRunning = AutoExpMailOK = AutoExpError = AutoExpManual = false;
    EmlTestExport = {};
    EmlTestAutoExpRun = false;
}

}  // namespace emltest
