/*
 * A watcher thread wakes every 100 ms, or at once when stop is asked for. On each wake it passes a
 * caught stop signal on to the job and redraws the progress line from the job's current call and
 * the last fired event. fired packs progress and total into one atomic word, so the pair is read
 * together without a lock.
 */
#include "host/makemonitor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);

// "IKXStyle::ConstructVelvra" -> "ConstructVelvra".
std::string methodName(const char* call)
{
    const char* separator = std::strstr(call, "::");
    return separator ? separator + 2 : call;
}

std::string bar(int percent)
{
    // For example 50 percent fills 15 of the 30 places.
    const int filled = percent * kBarWidth / 100;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '-') +
           "] " + std::to_string(percent) + "%";
}

} // namespace

MakeMonitor::MakeMonitor(MakeJob& job, std::ostream& out, bool terminal)
    : job_(job), out_(out), terminal_(terminal), signals_(std::in_place)
{
    thread_ = std::thread(&MakeMonitor::watch, this);
}

MakeMonitor::~MakeMonitor()
{
    stop();
}

void MakeMonitor::fired(LONG progress, LONG total)
{
    // Cast through uint32_t so a negative total keeps its bits and does not sign-extend into the
    // progress half.
    fired_ = static_cast<uint64_t>(static_cast<uint32_t>(progress)) << 32 | static_cast<uint32_t>(total);
}

// The signals get their handling back before the thread looks for one a last
// time, so that one coming as the job ends is acted on either way.
void MakeMonitor::stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A second stop, such as the destructor's after an explicit call, returns without joining
        // again.
        if (stopping_)
            return;
        stopping_ = true;
    }
    signals_.reset();
    wake_.notify_all();
    thread_.join();
}

int MakeMonitor::caughtSignal() const
{
    return SignalCatch::caught();
}

void MakeMonitor::watch()
{
    std::unique_lock<std::mutex> guard(lock_);
    while (!wake_.wait_for(guard, kRedrawPeriod, [this] { return stopping_; })) {
        passOnSignal();
        draw(false);
    }
    passOnSignal();
    draw(true);
}

void MakeMonitor::passOnSignal()
{
    const int signal = caughtSignal();
    // cancelled_ keeps a later look at the same signal from cancelling the job again.
    if (signal == 0 || cancelled_)
        return;
    cancelled_ = true;
    job_.cancel();
    out_ << (terminal_ ? "\n" : "") << "kxhost: cancelling "
         << (signal == SIGINT ? std::string("(Ctrl-C again stops at once)")
                              : std::string("on ") + stopSignalName(signal) + " (a second signal stops at once)")
         << '\n';
    // Clearing lastLine_ makes the next draw print the bar again below the message.
    lastLine_.clear();
}

void MakeMonitor::draw(bool last)
{
    // currentCall is null before the first call; lastCall_ keeps the last name seen, and nothing
    // is drawn until there is one.
    if (const char* call = job_.currentCall())
        lastCall_ = methodName(call);
    if (lastCall_.empty())
        return;
    const uint64_t state = fired_;
    const auto progress = static_cast<LONG>(state >> 32);
    const auto total = static_cast<LONG>(state & 0xFFFFFFFFu);
    // The 64-bit product keeps progress * 100 from overflowing; for example 7 of 8 gives 87.
    const int percent = total > 0 ? static_cast<int>(std::clamp<int64_t>(int64_t{progress} * 100 / total, 0, 100)) : 0;
    const std::string line = lastCall_ + " " + bar(percent);
    if (line != lastLine_) {
        if (terminal_)
            out_ << "\r" << line << "\033[K";
        else
            out_ << line << "\n";
        lastLine_ = line;
    }
    if (last && terminal_)
        out_ << "\n";
    out_.flush();
}
