#pragma once
// The detail windows the main grids open with a double click: the hour detail of a workplace
// (or its properties for a name cell) and the summary detail of a row. Filled with the detail
// windows; until then a double click opens nothing.

// Grid column col (0 the name column) and grid row row of the hour grid.
void HodFokShow(int col, int row);
// Grid row row of the summary grid.
void SumFokShow(int row);
