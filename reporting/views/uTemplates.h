#pragma once
// Report templates of the main window (Template_<name>.ini in CfgDirLo). Filled with the
// templates; until then no template applies.
#include <QString>

// Applies a template: mode 'F' the filter part, 'G' the chart part, 'X' both; true when it was
// read and its selection holds data.
bool cbbSablonyClickFunc3(char mode, const QString& name);
