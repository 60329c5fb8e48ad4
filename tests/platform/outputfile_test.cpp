// An output that fails at any step after its new file is made leaves the
// target as it was and nothing beside it, whether the file system makes
// unnamed files or the output falls back on a temporary name.
#include "platform/outputfile.h"

#include "platform/unnamedfile.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Writes past `bytes` fail with EFBIG (not a signal) until it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        previousAction_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, previousAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    sighandler_t previousAction_;
};

class OutputFileTest : public ::testing::Test {
protected:
    ~OutputFileTest() override { refuseUnnamedFiles(false); }

    // What the folder holds besides the target, as "NAME NAME".
    std::string leftBeside() const
    {
        std::string names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename() != "out.xtl")
                names += (names.empty() ? "" : " ") + entry.path().filename().string();
        return names;
    }

    std::string target() const
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ScopedTempDir folder;
    const std::string path = folder.path() + "out.xtl";
};

// Each step that can fail once the new file is made: a write, the commit
// (here because a folder has taken the target's place meanwhile) and the
// output given up without a commit. The new file is gone once a commit has
// failed, and once the output is.
TEST_F(OutputFileTest, AnOutputThatFailsAfterItsNewFileIsMadeLeavesNothing)
{
    struct Case {
        const char* name;
        bool commits;
        // Runs the output to its end; false when it ended in a failure.
        std::function<bool(OutputFile&, const std::string& target)> run;
    };
    const Case cases[] = {
        {"a write fails", false,
         [](OutputFile& output, const std::string&) {
             const FileSizeLimit limit(4);
             return output.write("more than four bytes");
         }},
        {"a write fails, then the commit is asked", true,
         [](OutputFile& output, const std::string&) {
             {
                 const FileSizeLimit limit(4);
                 output.write("more than four bytes");
             }
             return output.commit();
         }},
        {"putting it in place fails", true,
         [](OutputFile& output, const std::string& target) {
             output.write("the new text");
             fs::remove(target);
             fs::create_directories(target + "/inside");
             return output.commit();
         }},
        {"given up without a commit", false,
         [](OutputFile& output, const std::string&) {
             output.write("the new text");
             return false;
         }},
    };
    for (bool named : {true, false}) {
        refuseUnnamedFiles(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? ", under a temporary name" : ", unnamed"));
            fs::remove_all(path);
            std::ofstream(path) << "the file before";
            {
                OutputFile output(path);
                ASSERT_FALSE(output.failed());
                EXPECT_EQ(named, !leftBeside().empty()) << "the temporary name while the output is under way";
                EXPECT_FALSE(c.run(output, path));
                if (c.commits) {
                    EXPECT_EQ("", leftBeside()) << "once the commit has failed";
                }
            }
            EXPECT_EQ("", leftBeside()) << "once the output is gone";
            if (fs::is_regular_file(path)) {
                EXPECT_EQ("the file before", target());
            }
        }
    }
}

// A stop that has begun lets no output put its file in place: the commit
// fails, and the new file goes with it.
TEST_F(OutputFileTest, ACommitAfterTheStopHasBegunFailsAndLeavesNothing)
{
    std::ofstream(path) << "the file before";
    for (bool named : {true, false}) {
        EXPECT_EXIT(
            {
                refuseUnnamedFiles(named);
                OutputFile output(path);
                output.write("the new text");
                endNaming();
                const bool committed = output.commit();
                _exit(!committed && output.error() == EINTR && leftBeside().empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (named ? "under a temporary name" : "unnamed");
        EXPECT_EQ("", leftBeside());
        EXPECT_EQ("the file before", target());
    }
}

} // namespace
