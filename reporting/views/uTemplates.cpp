#include "reporting/views/uTemplates.h"

bool cbbSablonyClickFunc3(char, const QString&) { return false; }
