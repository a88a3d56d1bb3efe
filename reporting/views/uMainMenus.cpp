#include "reporting/views/uMainMenus.h"

void FiltrShowProc() {}
