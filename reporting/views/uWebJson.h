#pragma once
// Status files for the companion web server (webparts/data/YYYY/MM/data_YYYYMMDD-<shift>.json).
// Filled with the web status; until then nothing is written.

// Called by the main timer when WebJsonDueTime has passed.
void WebJsonToFileProc();
