#include "host/stopsignals.h"

#include "platform/outputfile.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

// Lock-free, so that the handler may set it.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The process then ends by the signal itself, as it would without a handler:
// a shell or a parent that waits for it knows why.
[[noreturn]] void stopAtOnce(int signal)
{
    removePendingOutputs();
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigaction(signal, &usual, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    _exit(kSignalExitBase + signal);
}

void onStopSignal(int signal)
{
    stopAtOnce(signal);
}

void onCaughtSignal(int signal)
{
    int none = 0;
    if (!caughtSignal.compare_exchange_strong(none, signal))
        stopAtOnce(signal);
}

// Gives every stop signal that is not ignored the handler; each one's
// handling before goes into `previous` when asked for.
void handleStopSignals(void (*handler)(int), struct sigaction* previous)
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction before {};
        sigaction(kStopSignals[i], nullptr, &before);
        if (previous)
            previous[i] = before;
        if (before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = handler;
        // One handler runs at a time: a second stop signal waits for the
        // first. A fault in the handler is never held, as it cannot wait.
        sigemptyset(&action.sa_mask);
        for (int stop : kStopSignals)
            sigaddset(&action.sa_mask, stop);
        action.sa_flags = SA_RESTART;
        sigaction(kStopSignals[i], &action, nullptr);
    }
}

} // namespace

void stopOnSignals()
{
    handleStopSignals(onStopSignal, nullptr);
}

const char* stopSignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

SignalCatch::SignalCatch()
{
    caughtSignal = 0;
    handleStopSignals(onCaughtSignal, previous_);
}

SignalCatch::~SignalCatch()
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &previous_[i], nullptr);
}

int SignalCatch::caught()
{
    return caughtSignal;
}
