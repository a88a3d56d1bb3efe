#pragma once
// A Kordel.ini of a large plant, in the form the Windows programs wrote it (windows-1250,
// CR LF): workplaces of every connection kind with groups and note presets, virtual workplaces,
// activities with groups, and a few actions, system states, identifiers and client terminals.
// The same counts always give the same bytes.
#include <string>

namespace kordelgen {

struct Counts {
    int workplaces = 500;
    int activities = 2000;
};

std::string MakeKordelIni(const Counts& counts);

}  // namespace kordelgen
