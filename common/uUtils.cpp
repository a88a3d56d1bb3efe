/*
 * Fills the executable's folder during static initialisation, before main runs.
 */
#include "uUtils.h"

#include "platform/SpecialDirs.h"

QString AppExeFolder = plat::ExecutableDir();

void EmptyProc() {}
