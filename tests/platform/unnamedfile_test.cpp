#include "platform/unnamedfile.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

namespace {

// A naming section holds off the stop signals, whose handler waits for it to
// end, and no other: a fault raised inside one is the program's to handle.
TEST(NamingSection, HoldsOffTheStopSignalsOnly)
{
    const struct {
        const char* name;
        int signal;
        bool held;
    } cases[] = {
        {"SIGINT", SIGINT, true},    {"SIGTERM", SIGTERM, true},  {"SIGHUP", SIGHUP, true},
        {"SIGSEGV", SIGSEGV, false}, {"SIGBUS", SIGBUS, false},   {"SIGFPE", SIGFPE, false},
        {"SIGILL", SIGILL, false},   {"SIGABRT", SIGABRT, false}, {"SIGTRAP", SIGTRAP, false},
    };
    NamingSection section;
    sigset_t held;
    ASSERT_EQ(0, pthread_sigmask(SIG_SETMASK, nullptr, &held));
    for (const auto& c : cases)
        EXPECT_EQ(c.held, sigismember(&held, c.signal) == 1) << c.name;
}

constexpr int kHandled = 42;

void leaveHandled(int)
{
    _exit(kHandled);
}

// Reads a page that may not be read, inside a naming section.
void faultWhileNaming()
{
    struct sigaction handler {};
    handler.sa_handler = leaveHandled;
    sigaction(SIGSEGV, &handler, nullptr);
    const long page = sysconf(_SC_PAGESIZE);
    void* closed = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (closed == MAP_FAILED)
        _exit(1);
    NamingSection section;
    const volatile char* byte = static_cast<const volatile char*>(closed);
    _exit(*byte == 0 ? 2 : 3);
}

TEST(NamingSection, AFaultInsideReachesTheProgramsHandler)
{
    EXPECT_EXIT(faultWhileNaming(), ::testing::ExitedWithCode(kHandled), "");
}

} // namespace
