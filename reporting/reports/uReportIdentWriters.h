#pragma once
// The Ident reports' pieces that other files need: their stylesheets (for the report type's
// stylesheet file) and the attribute name a break activity's column takes (the CSV export reads
// the same attribute). The day writers and the totals writers are declared in uReportWriters.h.
#include "platform/AnsiCodec.h"

AnsiString ReportByIdentAndBreakXsl();
AnsiString ReportByIdentAndPlanXsl();

// The attribute of a break activity's column: the activity name followed by suffix ("-len",
// "-cnt"). Activity names are typed by the user and need not be XML names; a character that
// cannot stand in a name is written as _xHHHH_ (its code in hex), a text that already looks like
// such a code gets its underscore encoded, and every other name stays as typed.
AnsiString ReportIdentAttrName(const AnsiString& activity, const char* suffix);
