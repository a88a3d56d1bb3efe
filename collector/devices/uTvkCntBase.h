#pragma once
// Counter baselines that survive a restart of the collector. A device counts pieces on its own;
// the collector records the difference to the reading of the last minute read (CntInBak). That
// reading lived only in memory, so after a crash the pieces counted since the last minute read
// were lost. Each device thread now keeps the last readings of its workplaces, with the device's
// product id and serial number, in a small file of the configuration folder
// (TvkCntBase<thread>.ini), written after every minute pass; the identification takes a kept
// reading as the base when the same device (same product id and serial number) still holds a
// count not below it and within the plausible difference. Otherwise the fresh reading is the
// base, as before.
//
// Threads: a block's file is written and read only by its own device thread.
#include <array>
#include <cstdint>

// Writes the readings of the workplaces of block `block` (the device thread ThrNdx) that have a
// known device identity; false when the file could not be written.
bool TvkCntBaseSave(int block);
// Takes the kept readings as counter bases of workplace Ndx where its device and counts allow;
// called by the identification once the factory numbers are known. Counters that already have
// a base from this run (CntInBak) are left alone.
void TvkCntBaseRestore(int Ndx);
