// How kxhost stops on a signal, in a child process of the test's own (a death
// test): an output under way leaves nothing beside its target, and the signal
// ends the process as it does without a handler; a signal ignored from the
// start stays ignored.
#include "host/stopsignals.h"

#include "platform/outputfile.h"
#include "platform/unnamedfile.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

class StopSignals : public KxhostFolderTest {
protected:
    StopSignals() : KxhostFolderTest("kxhost-signals") {}
};

// Sends the signals while an output is under way: the first ends the process
// at once, or, under a catch, only the second does. The signals start with
// their default handling (whatever the test runs under), `ignored` ignored.
// With `named` the output is written as on a file system that makes no
// unnamed file: under a temporary name beside the target.
void stopWhileWriting(const std::string& target, bool caught, const std::vector<int>& signals, int ignored = 0,
                      bool named = false)
{
    for (int signal : kStopSignals)
        std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
    stopOnSignals();
    refuseUnnamedFiles(named);
    std::optional<SignalCatch> signalCatch;
    if (caught)
        signalCatch.emplace();
    OutputFile output(target);
    output.write("the new text");
    for (int signal : signals)
        kill(getpid(), signal);
    output.commit();
    _exit(0);
}

TEST_F(StopSignals, AStopSignalRemovesTheOutputsUnderWayAndEndsTheProcess)
{
    const struct {
        const char* name;
        bool caught;
        std::vector<int> signals;
        int endedBy;
    } cases[] = {
        {"Ctrl-C", false, {SIGINT}, SIGINT},
        {"SIGTERM", false, {SIGTERM}, SIGTERM},
        {"SIGHUP", false, {SIGHUP}, SIGHUP},
        {"Ctrl-C, then SIGTERM during a cancellation", true, {SIGINT, SIGTERM}, SIGTERM},
        {"two Ctrl-C during a cancellation", true, {SIGINT, SIGINT}, SIGINT},
    };
    for (bool named : {false, true}) {
        for (const auto& c : cases) {
            std::ofstream(path("made.xtl")) << "the file before";
            EXPECT_EXIT(stopWhileWriting(path("made.xtl"), c.caught, c.signals, 0, named),
                        ::testing::KilledBySignal(c.endedBy), "")
                << c.name << (named ? ", named" : "");
            EXPECT_EQ("the file before", slurp(path("made.xtl"))) << c.name;
            EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name << (named ? ", named" : "") << ": left behind";
        }
    }
}

// Killed outright, as no handler can see, the process leaves no name beside
// the target either: the output has none until it is committed.
TEST_F(StopSignals, AnOutputUnderWayLeavesNoNameWhenTheProcessIsKilled)
{
    std::ofstream(path("made.xtl")) << "the file before";
    EXPECT_EXIT(stopWhileWriting(path("made.xtl"), false, {SIGKILL}), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ("the file before", slurp(path("made.xtl")));
    EXPECT_THAT(hiddenFiles(), IsEmpty());
}

// A stop that another thread handles while this one makes a name, here a
// name made inside a section the test holds open, waits for it: the name is
// made, and an output begun after the stop makes none. The handler then
// removes what is pending and the signal ends the process.
void stopFromAnotherThreadWhileNaming(const std::string& target)
{
    for (int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
    stopOnSignals();
    refuseUnnamedFiles(true);
    OutputFile output(target);
    output.write("the new text");
    {
        NamingSection section;
        // The stop signal is held off here, so the other thread, which lets
        // it through, handles it.
        std::thread([] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
            kill(getpid(), SIGTERM);
        }).detach();
        for (int waited = 0; NamingSection().allowed(); ++waited) {
            if (waited == 10000)
                _exit(3);
            usleep(1000);
        }
        std::ofstream(target + ".made-during-the-stop") << "made";
        OutputFile late(target + ".late");
        if (!late.failed())
            _exit(4);
    }
    for (;;)
        pause();
}

TEST_F(StopSignals, AStopHandledOnAnotherThreadWaitsForTheNameBeingMade)
{
    std::ofstream(path("made.xtl")) << "the file before";
    EXPECT_EXIT(stopFromAnotherThreadWhileNaming(path("made.xtl")), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ("made", slurp(path("made.xtl.made-during-the-stop")));
    EXPECT_EQ("the file before", slurp(path("made.xtl")));
    EXPECT_FALSE(fs::exists(path("made.xtl.late")));
    EXPECT_THAT(hiddenFiles(), IsEmpty());
}

// Under a catch the first signal is only noted, for the monitor to act on;
// the output goes on. A signal the process was started ignoring (as under
// nohup) ends nothing either.
TEST_F(StopSignals, ANotedOrIgnoredSignalLetsTheOutputBeWritten)
{
    EXPECT_EXIT(stopWhileWriting(path("noted.xtl"), true, {SIGTERM}), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("the new text", slurp(path("noted.xtl")));
    EXPECT_EXIT(stopWhileWriting(path("ignored.xtl"), false, {SIGHUP}, SIGHUP), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("the new text", slurp(path("ignored.xtl")));
    EXPECT_EXIT(stopWhileWriting(path("named.xtl"), true, {SIGTERM}, 0, true), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("the new text", slurp(path("named.xtl")));
    EXPECT_THAT(hiddenFiles(), IsEmpty());
}

// What a stop handler holds off while it runs, made by stopOnSignals or a
// SignalCatch: 0 when it is the stop signals and no fault, which cannot wait.
int handlerMaskFault(bool caught)
{
    stopOnSignals();
    std::optional<SignalCatch> signalCatch;
    if (caught)
        signalCatch.emplace();
    for (int signal : kStopSignals) {
        struct sigaction handling {};
        sigaction(signal, nullptr, &handling);
        for (int stop : kStopSignals)
            if (sigismember(&handling.sa_mask, stop) != 1)
                return 1;
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            if (sigismember(&handling.sa_mask, fault) != 0)
                return 2;
    }
    return 0;
}

TEST(StopSignalHandler, HoldsOffTheStopSignalsAndNoFault)
{
    EXPECT_EXIT(_exit(handlerMaskFault(false)), ::testing::ExitedWithCode(0), "") << "stopOnSignals";
    EXPECT_EXIT(_exit(handlerMaskFault(true)), ::testing::ExitedWithCode(0), "") << "under a SignalCatch";
}

} // namespace
