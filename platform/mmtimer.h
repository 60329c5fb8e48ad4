// The multimedia timer: a callback on a thread of its own, once or periodically.
//
// Rules:
// - Every timer has its own thread, so the callbacks of one timer never overlap and
//   a callback that is slow or blocked holds up no other timer. The first callback
//   comes one delay after timeSetEvent, a periodic timer's next ones every delay
//   after that; ticks missed while a callback overran are dropped, not queued.
// - Every kill is synchronous, whether or not TIME_KILL_SYNCHRONOUS is given: when
//   timeKillEvent returns, no callback of that timer is running and none will start.
// - The kill waits only for a callback of its own timer, and no lock of the timer
//   machinery is held while a callback runs or while a kill waits. So a callback may
//   take a lock that the killing thread holds at other times (it waits for it as
//   any thread would), and may set and kill timers, its own included: a callback
//   that kills its own timer gets TIMERR_NOERROR at once and is that timer's last.
// - The one rule for callers: never call timeKillEvent while holding a lock that
//   the timer's callback takes, nor while the callback may be waiting for the
//   killing thread in any other way. The kill would wait for the callback and the
//   callback for the lock: no platform can end that wait without letting a callback
//   run after the kill. The progress timer keeps the rule: its callback takes the
//   progress lock, and the construction request kills the timer only after every
//   progress-lock scope has closed, a cancellation's included.
// - A one-shot timer is gone once its callback has returned; killing it then gives
//   MMSYSERR_INVALPARAM. Timers still set when the process ends are killed then.
#pragma once

#include "platform/wintypes.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Delays from 1 to 1,000,000 ms; the resolution is accepted and not needed. Returns
// the timer's id, never 0, or 0 for a bad argument or when no thread can be made.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an id that names no live timer.
MMRESULT timeKillEvent(UINT timerId);
