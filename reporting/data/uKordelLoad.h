#pragma once
// The reporting program's view of the system configuration and of the database: the settings
// of workplaces, activities, groups and shifts from the mirrored Kordel.ini or from table `cfg`,
// new rows of table `log` for the on-line state, and the external product table. Main thread.
#include "platform/AnsiCodec.h"

#include <QString>

class TdmDbAdoGlob;

// Kordel.ini [Glob] NotePreDeleteToReport, read with the note-as-plan settings.
extern bool NotePreDeleteToReport;
// The external product table: its name (an identifier, quoted as such) and the module of its
// database, installed by the program; null: none.
extern QString ExtDbToTvgCliTable;
extern TdmDbAdoGlob* dmDbAdoExt;

// CfgDirLo + "LocalSet/Kordel.ini": the common values, the workplaces (aTvk_Set) and, when
// asked, the activities (aAct_SetCfg) and their group lines (aAct_GroupsCfg). Missing keys keep
// defaults; records are added or updated, never removed.
void UpdateKordelIni(bool WithActivities);
// The same from the newest rows of table `cfg`; false when the table could not be read.
bool UpdateKordelDB();
// The rows of table `log` added since the last call (the newest 100 at the first), in
// ascending id; those of the last 180 s go to the on-line state.
bool UpdateOnlineDb();
// Up to 1000 rows of the external table into aExtDbTab; entries beyond them lose UseOn.
bool UpdateExternDb();
