#pragma once
// Upkeep of the data folder: the temporary day files are carried into the data folder (and to
// the XML-API clients and the backup copy in BakDataDir), and the share folder BakDataDir gets a
// copy of Kordel.ini and Ostiva.ini, the index of its day files.
//
// Ostiva.ini: [Month - YYMM] dDD=<size>, [Year - YY] mMM=<days, each "DD,">,
// [Years] yYY=<months, each "MM,">, for every "Log??????.tvkd" of the folder.
#include "platform/AnsiCodec.h"

#include <QString>

// Appends the temporary day file LogTempDir + name to the data-folder file of that name and
// deletes it, holding it without sharing all the while, so that another program (Kordel) never
// appends to it in between; only then are the records fed to the XML-API clients (ApiSw) and
// appended to the backup copy (BakDataSw), so a failed append that is retried never hands them
// out twice. True when the temporary file is gone (or was never there); false when it stays for
// the next move (held by another program, or its records could not be appended).
// Timer thread, under csTempFile and csDataXml.
bool LogTempFileToDataDir(const QString& name);

// The 20-second move: with csTempFile (tried, never waited for) and csDataXml (tried) held,
// every "Log??????.csv" / "Log??????.tvkd" of LogTempDir goes through LogTempFileToDataDir.
// False when a lock was held by somebody else and nothing was moved (the caller tries again
// soon). Errors of the folder listing are thrown.
bool LogTempDirToDataDir();

// True for a name "Log" + 6 characters + ".csv" or ".tvkd" (letter case ignored).
bool IsTempDayFileName(const QString& name);

// The screen text of a day-file writer's result code: "Pozor - Nelze " + the code's text for
// 2 to 7, "Error - " for 8, empty otherwise.
AnsiString FileErrCodeToStr(int code);

// Renames folder + name to folder + "Err" + n + name with the first n from 1 whose name is free.
void FileRenameToErrN(const QString& folder, const QString& name);

// Lists the day files of `folder` and writes the index CfgGlobDirX + "Ostiva.ini" anew; true
// when no error occurred (errors are shown as one dated red line).
bool CreateOstivaIni(const QString& folder);

// Copies Kordel.ini and a fresh Ostiva.ini from the configuration folder into BakDataDir.
// Failures are shown as dated red lines and end the routine; an empty BakDataDir throws.
void IniFilesToShareDir();
