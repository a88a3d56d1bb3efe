#include "reporting/views/uAlarm.h"

void AnyAlarmProc() {}
