#pragma once
// System states and events. After every minute read the device thread hands the read values of
// a workplace to SttWorkSwapProc, which turns them into on or off, notices swaps, counts the
// reads after a swap and marks the begin and the end of every state the workplace watches. Each
// begin or end raises the state's system event (SysEvtActionCall): it picks the action its event
// type calls, keeps one entry per action, workplace and state in aAonWork, schedules repeated or
// postponed calls, cancels the calls an end makes void, writes a system-event record and marks
// the call waiting for an action thread (uCorePutAct). The timer thread calls SysEvtActionCall
// again for each postponed call that falls due.
//
// What the three event types do:
//   "Idle"       - the begin action at once, again SttToutHoldOn minutes later and then every
//                  60 s until MaxCallPutAct calls were made; the last call ends the state.
//   "downtime"   - the begin action at once; the end action at the end, and also when the
//                  state outlasts SttToutHoldOn minutes.
//   "inactivity" - the end action once SttToutHoldOn minutes after the begin unless the state
//                  ended before; that call ends the state.
//
// Locks: aEvtStt and aAonCfg are read under csCfgTables, aSttWork and aAonWork changed under
// csRunTables, taken in that order; screen lines and records go out after both are released.
// Callers: device threads (state changes), the timer thread (postponed calls).
#include "platform/AnsiCodec.h"

// Kinds of call in TAonWorkRec::AonPos.
inline constexpr char AonPosDowntimeBegin = 'B';
inline constexpr char AonPosDowntimeEnd = 'E';
inline constexpr char AonPosIdle = 'C';
inline constexpr char AonPosInactivity = 'T';

// The minute read of workplace Ndx: the state of input 2 (watched in mode 0), the counter-2
// difference (mode 1) and the counter-1 difference (mode 2, times In1Multi); -1 for a value
// that was not read.
void SttWorkSwapProc(int Ndx, int InX0, int InX1, int InX2);

// SttCha: a state change of SttName on workplace TvkName, a begin when SttBeg (AonNdx -1). Else
// the postponed call of aAonWork entry AonNdx (the other arguments are not used).
void SysEvtActionCall(bool SttCha, bool SttBeg, const AnsiString& TvkName, int AonNdx, const AnsiString& SttName);
