#pragma once
// Save-all: the configuration held in the model goes to Kordel.ini of the configuration folder,
// QuillonService.ini and Ambrel.ini in the common folder, and one row of table `cfg` per written
// entity. Main thread only; every problem is shown through the prompt and named by its file.
//
// Kordel.ini has a second writer: while Kordel is open the collector adds activities made from
// unknown codes and writes device serial numbers into workplace sections. A save therefore
// merges: the file is re-read under its lock and Kordel's writes are applied to what is there;
// a key that the other program changed since Kordel loaded keeps that program's value unless
// the user changed it too (then Kordel's value is written and the conflict reported), and names
// that the other program added to a list stay in it (and come into the model).
#include "configuration/uSetIni.h"

class TdmDbAdoGlob;

// What one save did beyond the plain writes (for the report and for tests).
struct TSetSaveResult {
    bool Completed = false;       // the configuration was written (not cancelled, no failed write)
    QStringList Conflicts;        // "[section] key": changed by another program and by the user
    QStringList Kept;             // "[section] key" (or a list name) taken from another program
    QStringList RowErrors;        // `cfg` rows that could not be written, with the reason
    QString KordelPath;           // the Kordel.ini written
};

// Runs save-all with the change areas and the changes-only flag as they are set. db may be null
// (no database rows). The model afterwards holds what was written (and what another program
// added), and its base for the next merge.
TSetSaveResult SaveAllSettings(TSetModel& m, TdmDbAdoGlob* db);

// A collector reads its configuration when it starts (and when its monitoring starts): what a
// save changed reaches a running one only after it is started again. The text that says so for
// the collector found running on this machine (the windowed one first), empty when none runs.
QString CollectorRestartText();

// The writes of Kordel.ini for the marked areas, in the file's order, and the `cfg` rows to go
// with them (type, name, document). Exposed for the benchmark and the document tests.
struct TCfgRow {
    int Type = 0;
    AnsiString Name;
    AnsiString Xml;
    bool FirstUnit = false;  // the first workplace's row: written even before a connection exists
};
void BuildKordelWrites(const TSetModel& m, const TSetData& data, const QString& cfgGlobDir, bool allAreas,
                       std::vector<TIniOp>& ops, std::vector<TCfgRow>* rows, bool* secretFailed = nullptr);
