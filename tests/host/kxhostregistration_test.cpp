// What register and unregister promise about the registry: it is written
// whole at the end, or the command fails and leaves it as it was.
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"
#include "tests/support/refusedsystemcall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

class KxhostRegistration : public KxhostFolderTest {
protected:
    KxhostRegistration() : KxhostFolderTest("kxhost-registration") {}

    std::string registerCommand(const std::string& module) const
    {
        return "register" + registry() + " '" + pluginPath(module) + "'";
    }
    std::string hive() const { return slurp(path("registry/HKEY_CLASSES_ROOT.hive")); }
    // kxhost run from a process where `systemCall` fails with EPERM.
    Outcome kxhostRefusing(long systemCall, const std::string& arguments) const
    {
        const pid_t child = fork();
        if (child == 0) {
            if (!refuseSystemCall(systemCall, EPERM))
                _exit(100);
            const Outcome run = kxhost(arguments);
            std::ofstream(path("refused.out")) << run.out;
            std::ofstream(path("refused.err")) << run.err;
            _exit(run.status < 0 ? 101 : run.status);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(path("refused.out")),
                       slurp(path("refused.err"))};
    }
};

// A registration that cannot be stored fails with a message, whatever
// stopped it, and the registry stays as it was.
TEST_F(KxhostRegistration, ARegistrationThatCannotBeStoredFailsAndLeavesTheRegistryAsItWas)
{
    const std::string command = registerCommand("S52605_Harlowe");
    const struct {
        const char* name;
        std::function<Outcome()> run;
    } cases[] = {
        {"no staging file can be made", [&] { return kxhostRefusing(SYS_memfd_create, command); }},
        {"the commit cannot put the hive in place",
         [&] {
             fs::create_directory(path("registry/HKEY_CLASSES_ROOT.hive.new"));
             return kxhost(command);
         }},
    };
    for (const auto& c : cases) {
        fs::remove_all(path("registry"));
        ASSERT_EQ(0, kxhost(registerCommand("S52606_Orrisdale")).status) << c.name;
        const std::string before = hive();
        const Outcome run = c.run();
        EXPECT_EQ(1, run.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr("kxhost: the registry could not be written: ")) << c.name;
        EXPECT_TRUE(before == hive()) << c.name << ": the registry changed";
    }
}

// The variable through which a transaction's modules find its staged hives is
// honoured only where the process's own transaction set it: one handed down
// by whoever started kxhost, naming a file it opened, changes nothing.
TEST_F(KxhostRegistration, AStagedHivesVariableItDidNotSetIsNotHonoured)
{
    std::ofstream(path("unrelated.txt")).flush();
    struct stat info {};
    ASSERT_EQ(0, stat(path("unrelated.txt").c_str(), &info));
    const std::string file = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    const struct {
        const char* name;
        std::string entries;
    } cases[] = {
        {"descriptor and inode", "0:3:" + std::to_string(info.st_ino)},
        {"descriptor, device and inode of every hive", "0:3:" + file + " 1:3:" + file + " 2:3:" + file},
    };
    for (const auto& c : cases) {
        fs::remove_all(path("registry"));
        fs::resize_file(path("unrelated.txt"), 0);
        const RunAs forged{"",
                           "sh -c 'exec env KX_REGISTRY_STAGED=\"$$ " + c.entries + "\" \"$0\" \"$@\"' 3<>'" +
                               path("unrelated.txt") + "'",
                           ""};
        const Outcome registered = kxhost(registerCommand("S52606_Orrisdale"), forged);
        EXPECT_EQ(0, registered.status) << c.name << "\n" << registered.err;
        EXPECT_TRUE(fs::exists(path("registry/HKEY_CLASSES_ROOT.hive"))) << c.name;
        const Outcome listed = kxhost("styles" + registry(), forged);
        EXPECT_EQ(0, listed.status) << c.name << "\n" << listed.err;
        EXPECT_THAT(listed.out, HasSubstr("S52606_Orrisdale")) << c.name;
        EXPECT_EQ(0u, fs::file_size(path("unrelated.txt"))) << c.name;
    }
}

} // namespace
