// How kxhost stops on a signal, in a child process of the test's own (a death
// test): an output under way leaves nothing beside its target, and the signal
// ends the process as it does without a handler; a signal ignored from the
// start stays ignored.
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
    for (const auto& c : cases) {
        std::ofstream(path("made.xtl")) << "the file before";
        EXPECT_EXIT(stopWhileWriting(path("made.xtl"), c.caught, c.signals), ::testing::KilledBySignal(c.endedBy), "")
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
