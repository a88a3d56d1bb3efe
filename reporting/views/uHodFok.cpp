#include "reporting/views/uHodFok.h"

void HodFokShow(int, int) {}
void SumFokShow(int) {}
