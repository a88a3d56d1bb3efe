#pragma once
// Report templates of the main window (Template_<name>.ini in CfgDirLo): the filter part is
// applied to the filter, the chart part to the report window's chart choices.
#include <QString>

// Who asked for the template. A refused name or an unreadable file is told to a user in a
// message box; for the program's own calls (the automatic export) it becomes an alert line, as a
// box would hold up the timer loop that runs the export unattended.
enum class TTemplateAsker { Program, User };

// Applies a template: mode 'F' the filter part, 'G' the chart part, 'X' both; any other mode
// applies nothing and gives true. False while the start-up runs, for a name that is empty or
// would leave CfgDirLo (path separators, ".."), for a file that cannot be read, and, when the
// filter part is applied, when the template's file is missing or its selection holds no data.
// The chart part alone gives true also without a file or without its [ChartSet] section.
bool cbbSablonyClickFunc3(char mode, const QString& name, TTemplateAsker asker = TTemplateAsker::Program);
