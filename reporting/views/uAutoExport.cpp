#include "reporting/views/uAutoExport.h"

void MsgAutoExport() {}
