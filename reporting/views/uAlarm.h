#pragma once
// Alarms of the reporting program: the alarm windows of workplaces whose input-3 alarm changed.
// Filled with the alarms; until then the check does nothing.

// Called by the main timer while AlarmCheckWanted is set; clears it.
void AnyAlarmProc();
