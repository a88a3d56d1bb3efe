#pragma once
// User-menu programs ([ExecItemList], [ExecItem - <name>] of Tarvex.ini). Filled with the user
// menu; until then the menu stays empty.

// Builds the main window's user menu from ExecMainItem, ExecItemLen and ExecItemNames.
void SetUserMenu();
