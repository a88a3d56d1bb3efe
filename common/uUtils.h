#pragma once
#include <QString>

// The executable's folder without a trailing '/', set when the program starts.
extern QString AppExeFolder;

// Does nothing; marks places where nothing is to happen.
void EmptyProc();
