#pragma once
// Work in place: an operator works on an ident (a product or order) by a plan at a workplace.
// XML-API peers open and end such works; while one is open it counts products and minutes and
// collects notes about what else began or ended meanwhile (the same operator or ident elsewhere,
// other operators or idents here). Every work lives in aWorkInPlace and in its Quillon.ini
// section, so that it survives a restart, and every change of interest becomes a line of the
// day's work report file and, when WorkRepToDB is on, a row of table WorkReports.
//
// Threads: main thread only (the peer lines, monitoring start). The tables are taken under
// csRunTables; files are written after it is released.
#include "collector/engine/uCoreTables.h"
#include "platform/AnsiCodec.h"

#include <cstdint>

// Opens a work; nothing unless all four names are given. Count: the peer's counter at the begin
// (-1 none).
void WorkInPlaceBegin(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident, int32_t Count,
                      const AnsiString& Plan);
// Ends the works of the operator on each ident of Idents (joined by "|"); Count: the peer's
// counter at the end. KeepMinutes keeps the counted minutes instead of the duration.
void EndWorkAndResultToReport(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Idents, int32_t Count,
                              bool KeepMinutes);
// A note for the open works of the workplace with this operator and ident; with neither, for
// all its open works, but only a note that begins with a note prefix of BarAsNotePreArr.
void AddNoteToWorkInPlaceRec(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident,
                             const AnsiString& Note);
// Counts for the workplace's last work while it is open: products, and one state minute
// (State 0 or 1; -1 and -2 count nothing).
void AddMinCntToWorkInPlaceRec(const AnsiString& Tvk, int32_t Count);
void AddMinSttToWorkInPlaceRec(const AnsiString& Tvk, int32_t State);
// An intermediate report of work `Index`.
void WorkInPlaceStepReport(int Index);
// One report line (and row) of a work. DurMin: its duration in minutes; -1 and -3 mark a work
// restored in a state its activities contradict.
void WorkInPlaceToReport(const TWorkInPlaceRec& Rec, double DurMin);
// The report line as it goes into the file (with CR LF), and its note field for the row.
AnsiString WorkInPlaceReportLine(const TWorkInPlaceRec& Rec, double DurMin, TDateTime Now, AnsiString& NoteField);
// Appends text to today's work report file; a busy file is tried again a few times, and text
// that still cannot be written goes to the error log instead of being lost silently.
bool AddStrToWorkReportFile(const AnsiString& Text);
// The duration of a work in minutes, in tenths, halves to the even neighbour.
double WorkInPlaceDurMin(TDateTime StartTi, TDateTime Now);
// The work-number counter (not stored; 0 at program start).
extern int32_t WorkInPlaceIdCounter;
