#include "reporting/views/uWebJson.h"

void WebJsonToFileProc() {}
