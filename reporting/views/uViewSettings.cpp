/*
 * Defines two shared view switches, both off at first.
 */
#include "reporting/views/uViewSettings.h"

bool WinMainAverHodShow = false;
bool In2OnMinCntShow = false;
