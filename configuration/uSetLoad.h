#pragma once
// Reading the entity lists of Kordel.ini into the model: each list section's names in file
// order, one node per name filled from the entity's sections. A name repeated in a list is
// skipped (the first wins) and reported once per list; so is a name that cannot stand in a
// section name.
#include "configuration/uSetIni.h"

// Workplaces, activities, actions, system states and identifiers, in this order, appended to
// the (empty) lists.
void LoadEntityLists(const plat::IniDocument& d, TSetData& data, TSetLoadIssues& issues);
// The client terminals.
void LoadClientTerminals(const plat::IniDocument& d, TSetData& data, TSetLoadIssues& issues);
