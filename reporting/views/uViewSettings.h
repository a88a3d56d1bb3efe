#pragma once
// View switches of Tarvex.ini [Glob] that the cell drawing reads; start-up reads them and the
// view settings dialog writes them.

// The hour cells show the average cycle time beside the worked time.
extern bool WinMainAverHodShow;
// The hour cells count the minutes of each finished run of the machine.
extern bool In2OnMinCntShow;
