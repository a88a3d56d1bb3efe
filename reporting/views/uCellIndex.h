#pragma once
// Lookups by name over the day model for the cell drawing. Every cell of a grid asks for its
// workplace's records in one hour slot; scanning the slot for each cell would make a repaint
// grow with the square of the workplaces. The index of a slot is built on its first lookup and
// kept while DayModelGeneration and the slot's length stay as they were; a position it returns
// is checked against the record's name before it is trusted. Main thread only, like the model.
#include "reporting/data/uSumArrMon.h"

#include <cstdint>
#include <span>

// Positions of the workplace's records in hour slot h (-24..47), in index order; empty when it
// has none. Valid until the next lookup in the same slot.
std::span<const int> HodRecsOf(int h, const AnsiString& name);

// Last index of the workplace's entry in aTvk_Set, -1 when it has none.
int TvkSetLastOf(const AnsiString& name);

// One record of a slot that ran an activity: bit o of `minutes` (o = 0..60) is set when the
// activity's row is in the record's H_ActNameNdx[o].
struct TActRecMinutes {
    int rec = 0;
    uint64_t minutes = 0;
};
// The records of hour slot h that ran the activity of aAct_Eval row `actRow`, in index order.
// Valid until the next lookup in the same slot.
std::span<const TActRecMinutes> HodActRecsOf(int h, int actRow);
