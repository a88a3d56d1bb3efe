#include "reporting/views/uExtProg.h"

void SetUserMenu() {}
