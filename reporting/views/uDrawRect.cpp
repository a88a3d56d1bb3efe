#include "reporting/views/uDrawRect.h"

void DrawTvkHodCell(QPainter&, int, int, int, QRect, bool) {}
void DrawTvkSumCell(QPainter&, int, int, QRect, int) {}
void TvkSumRectFill(int, TSumDrawRectRec&) {}
void DrawActHodCell(QPainter&, int, int, int, QRect, bool, const std::string&) {}
void DrawActSumCell(QPainter&, int, int, QRect, int) {}
void DrawActOdDoBar(QPainter&, int, int, QRect, int) {}
