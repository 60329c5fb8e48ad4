// Watches a make job from a thread of its own: draws a progress bar on the
// error stream from the style's progress events, and turns Ctrl-C into a
// cancellation of the construction.
//
// The progress events come on the style's timer thread, which must never wait
// for the host: `fired` only stores the values, and the monitor's thread
// draws them. Ctrl-C only sets a flag (all a signal handler may do); the
// monitor's thread sees it and asks the job to cancel. A second Ctrl-C ends
// the process the usual way.
#pragma once

#include "host/makejob.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
    // Draws the last state and ends the thread; Ctrl-C has its usual effect again.
    void stop();
    // Ctrl-C came while the monitor watched.
    bool interrupted() const;

private:
    void watch();
    // Asks the job to cancel at the first look after Ctrl-C.
    void passOnInterrupt();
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
    std::thread thread_;
};
