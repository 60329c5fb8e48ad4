// Watches a make job from a thread of its own: draws a progress bar on the
// error stream from the style's progress events, and turns a stop signal
// (Ctrl-C, SIGTERM, SIGHUP) into a cancellation of the construction.
//
// The progress events come on the style's timer thread, which must never wait
// for the host: `fired` only stores the values, and the monitor's thread
// draws them. The signal is only noted (host/stopsignals.h: all a signal
// handler may do); the monitor's thread sees it and asks the job to cancel. A
// second stop signal ends the process at once.
#pragma once

#include "host/makejob.h"
#include "host/stopsignals.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

class MakeMonitor {
public:
    // On a terminal the bar is redrawn in place; elsewhere each new state is
    // one line.
    MakeMonitor(MakeJob& job, std::ostream& out, bool terminal);
    ~MakeMonitor();
    MakeMonitor(const MakeMonitor&) = delete;
    MakeMonitor& operator=(const MakeMonitor&) = delete;

    // Fire(progress, total), on the style's timer thread or the host's.
    void fired(LONG progress, LONG total);
    // Draws the last state and ends the thread; the stop signals have their
    // handling before the monitor again.
    void stop();
    // The stop signal that came while the monitor watched; 0 for none.
    int caughtSignal() const;

private:
    void watch();
    // Asks the job to cancel at the first look after a stop signal.
    void passOnSignal();
    void draw(bool last);

    MakeJob& job_;
    std::ostream& out_;
    bool terminal_;
    // progress << 32 | total, as the last event gave them.
    std::atomic<uint64_t> fired_{0};
    std::string lastCall_;
    std::string lastLine_;
    bool cancelled_ = false;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    // Until stop().
    std::optional<SignalCatch> signals_;
    std::thread thread_;
};
