// How kxhost stops on SIGINT (Ctrl-C), SIGTERM and SIGHUP, the stop signals.
// A stop signal the process was started ignoring (as under nohup) stays
// ignored; each of the others:
// - after stopOnSignals, ends the process at once: the temporary files of the
//   outputs under way are removed (removePendingOutputs, so that none is left
//   beside its target), then the signal ends the process as it does without
//   a handler (a shell reports 128 + the signal);
// - while a SignalCatch lives, is only noted the first time, for a thread to
//   act on (a construction is cancelled, and its temporary files go with it);
//   a second one ends the process at once, as above.
// The handlers do nothing that is not async-signal-safe.
#pragma once

#include "platform/unnamedfile.h"

#include <csignal>
#include <iterator>

// The exit code of a make that a stop signal cancelled is this plus the
// signal, as a shell reports a process that the signal ended.
constexpr int kSignalExitBase = 128;

// For the whole process, from now on.
void stopOnSignals();

// "SIGINT", "SIGTERM", "SIGHUP".
const char* stopSignalName(int signal);

class SignalCatch {
public:
    // Forgets a signal noted by an earlier catch.
    SignalCatch();
    // Gives the stop signals the handling they had before.
    ~SignalCatch();
    SignalCatch(const SignalCatch&) = delete;
    SignalCatch& operator=(const SignalCatch&) = delete;

    // The first stop signal that came, from any thread; 0 for none. It stays
    // readable after the catch has ended.
    static int caught();

private:
    struct sigaction previous_[std::size(kStopSignals)] = {};
};
