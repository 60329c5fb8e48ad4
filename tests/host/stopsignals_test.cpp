// How kxhost stops on a signal, in a child process of the test's own (a death
// test): an output under way leaves nothing beside its target, and the exit
// code is 128 + the signal; a signal ignored from the start stays ignored.
#include "host/stopsignals.h"

#include "platform/outputfile.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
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
void stopWhileWriting(const std::string& target, bool caught, const std::vector<int>& signals, int ignored = 0)
{
    for (int signal : kStopSignals)
        std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
    stopOnSignals();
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

TEST_F(StopSignals, AStopSignalRemovesTheOutputsUnderWayAndExitsWith128PlusIt)
{
    const struct {
        const char* name;
        bool caught;
        std::vector<int> signals;
        int status;
    } cases[] = {
        {"Ctrl-C", false, {SIGINT}, 130},
        {"SIGTERM", false, {SIGTERM}, 143},
        {"SIGHUP", false, {SIGHUP}, 129},
        {"Ctrl-C, then SIGTERM during a cancellation", true, {SIGINT, SIGTERM}, 143},
        {"two Ctrl-C during a cancellation", true, {SIGINT, SIGINT}, 130},
    };
    for (const auto& c : cases) {
        std::ofstream(path("made.xtl")) << "the file before";
        EXPECT_EXIT(stopWhileWriting(path("made.xtl"), c.caught, c.signals), ::testing::ExitedWithCode(c.status), "")
            << c.name;
        EXPECT_EQ("the file before", slurp(path("made.xtl"))) << c.name;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name << ": left behind";
    }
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
}

} // namespace
