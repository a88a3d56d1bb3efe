/*
 * Storage for the shown run's two shared values, which ActOdDoFill overwrites.
 */
#include "reporting/views/uAct_OdDoFok.h"

TAct_eValDayRec ActOdDoEval;
int ActOdDoSetNdx = -1;
