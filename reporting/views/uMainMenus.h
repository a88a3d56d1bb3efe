#pragma once
// The main window's menus and the program starts from them. Filled with the menus; until then
// the filter button opens nothing.

// "Filtr": the filter window, off-line, at its saved place.
void FiltrShowProc();
