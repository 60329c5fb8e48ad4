/*
 * Tests utils::TempFile, a scratch file that create sizes up front and that leaves no name in the
 * temporary folder, along with tempDirFreeBytes. Each test gets a fresh ScopedTempDir, which the
 * sweep test shows is where create works, and some tests set TMPDIR to point create elsewhere. The
 * fixture's listing of that folder is how tests check that nothing is left.
 */
#include "platform/unnamedfile.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scopedtempdir.h"
#include "utils/tempfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TempFiles : public ::testing::Test {
protected:
    // The folder path must end in a separator, since names are appended with nothing between.
    std::string at(const std::string& name) const { return folder.path() + name; }

    std::set<std::string> namesInFolder() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Unsets KX_CODEPAGE so names convert as UTF-8 in every test.
    ScopedEnv utf8{"KX_CODEPAGE", nullptr};
    ScopedTempDir folder;
};

// The folder holds no name of the file at any time, whether the file
// system makes unnamed files or not.
TEST_F(TempFiles, CreateMakesAFileOfTheSizeAskedThatNoNameInTheFolderLeadsTo)
{
    for (bool named : {false, true}) {
        // With named true the unnamed way is refused, so create must take its other way; the flag
        // is cleared after each round so later tests see the default.
        refuseUnnamedFiles(named);
        for (ULONGLONG size : {ULONGLONG(0), ULONGLONG(1) << 20}) {
            utils::TempFile file;
            EXPECT_FALSE(file.isOpen());
            ASSERT_TRUE(file.create(size)) << named;
            EXPECT_TRUE(file.isOpen());
            EXPECT_EQ(0, file.seek(0, FILE_CURRENT));
            EXPECT_EQ(static_cast<int64_t>(size), file.seek(0, FILE_END));
            EXPECT_TRUE(namesInFolder().empty()) << named;
        }
        refuseUnnamedFiles(false);
    }
}

// However the process ends, SIGKILL included, nothing of the file is left.
TEST_F(TempFiles, AProcessKilledWhileItHoldsTheFileLeavesNothingInTheFolder)
{
    // The block runs in a child process, and SIGKILL allows no cleanup, so an empty folder
    // afterwards means the open file had no name there; _exit(1) runs only if create or write
    // failed.
    EXPECT_EXIT(
        {
            utils::TempFile file;
            if (file.create(1 << 20) && file.write("rows", 4))
                kill(getpid(), SIGKILL);
            _exit(1);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(namesInFolder().empty());
}

TEST_F(TempFiles, ASecondCreateStartsAFreshFile)
{
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    ASSERT_TRUE(file.write("old", 3));
    // The second create discards the three bytes written before it, leaving a zero-length file.
    ASSERT_TRUE(file.create(0));
    EXPECT_EQ(0, file.seek(0, FILE_END));
    EXPECT_TRUE(namesInFolder().empty());
}

TEST_F(TempFiles, WritesReadAndSeeksInTheFile)
{
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    EXPECT_TRUE(file.write("0123456789", 10));
    EXPECT_TRUE(file.flush());
    EXPECT_EQ(2, file.seek(2, FILE_BEGIN));
    char buffer[4] = {};
    EXPECT_TRUE(file.read(buffer, 3));
    EXPECT_STREQ("234", buffer);
    EXPECT_EQ(8, file.seek(-2, FILE_END));
    // The short read still moves past the two bytes left, which is why the position is 10 below;
    // the failed seek to -1 leaves it there.
    EXPECT_FALSE(file.read(buffer, 3)) << "only two bytes are left";
    EXPECT_EQ(-1, file.seek(-1, FILE_BEGIN));
    EXPECT_EQ(10, file.seek(0, FILE_CURRENT));
}

TEST_F(TempFiles, SeekPastTheEndGivesTheNewPosition)
{
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    EXPECT_EQ(100, file.seek(100, FILE_BEGIN));
    // The offset lies beyond 32 bits, so seek must take and return the full 64-bit position.
    EXPECT_EQ(0x123456789LL, file.seek(0x123456789LL, FILE_BEGIN));
    EXPECT_EQ(0x123456789LL + 1, file.seek(1, FILE_CURRENT));
}

TEST_F(TempFiles, WithoutAnOpenFileEveryOperationFails)
{
    utils::TempFile never;
    char byte = 0;
    EXPECT_EQ(-1, never.seek(0, FILE_BEGIN));
    EXPECT_FALSE(never.write(&byte, 1));
    EXPECT_FALSE(never.read(&byte, 1));
    EXPECT_FALSE(never.flush());

    utils::TempFile closed;
    ASSERT_TRUE(closed.create(8));
    closed.close();
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(-1, closed.seek(0, FILE_BEGIN));
    EXPECT_FALSE(closed.read(&byte, 1));
    closed.close();
}

// Stale files of the temporary form, which a process ended between making
// and deleting one leaves (or an earlier build's tables), go; nothing else.
TEST_F(TempFiles, CreateSweepsOnlyStaleFilesOfItsOwnNameForm)
{
    // Only vel, four uppercase hex digits and .tmp make a stale name: another case, lowercase
    // digits, five digits or another suffix keep the file, and a directory of the right form is
    // kept too.
    const std::set<std::string> foreign = {"velocity.txt", "vel_notes.doc", "velA1B2.tmp.bak", "VELA1B2.tmp",
                                           "vela1b2.tmp",  "vel12345.tmp",  "other.tmp"};
    for (const auto& name : foreign)
        std::ofstream(at(name)) << "keep";
    std::ofstream(at("velA1B2.tmp")) << "stale";
    std::ofstream(at("vel0000.tmp")) << "stale";
    fs::create_directory(at("vel1111.tmp"));

    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    std::set<std::string> expected = foreign;
    expected.insert("vel1111.tmp");
    EXPECT_EQ(expected, namesInFolder());
}

// A file of the temporary form that another process holds open against
// deletion, as an earlier build held its table, is no stale one.
TEST_F(TempFiles, CreateNeverSweepsAFileHeldOpenAgainstDeletion)
{
    char name[MAX_PATH];
    ASSERT_NE(0u, GetTempFileNameA(folder.path().c_str(), "vel", 0, name));
    // Opening without FILE_SHARE_DELETE keeps the file from being deleted while this handle is
    // open, so create has to go on without removing it.
    HANDLE held = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    EXPECT_TRUE(fs::exists(name));
    CloseHandle(held);
    ASSERT_TRUE(file.create(0));
    EXPECT_FALSE(fs::exists(name)) << "a closed leftover is stale";
}

TEST_F(TempFiles, AFolderWhoseNameNeedsTheCodePageServes)
{
    // A folder name with non-ASCII UTF-8 bytes must survive conversion in the fixture's UTF-8
    // page; the folder is empty afterwards because the file leaves no name.
    const std::string accented = at("d\xC3\xA9j\xC3\xA0/");
    fs::create_directory(accented);
    ScopedEnv tmpdir("TMPDIR", accented.c_str());
    utils::TempFile file;
    EXPECT_TRUE(file.create(16));
    EXPECT_TRUE(fs::is_empty(accented));
}

TEST_F(TempFiles, CreateFailsWithoutAUsableFolder)
{
    std::ofstream(at("file")) << "not a folder";
    for (const char* name : {"missing", "file"}) {
        ScopedEnv tmpdir("TMPDIR", at(name).c_str());
        utils::TempFile file;
        EXPECT_FALSE(file.create(0)) << name;
        EXPECT_FALSE(file.isOpen()) << name;
    }
}

TEST_F(TempFiles, ASizeTheDiskCannotTakeFailsAtCreation)
{
    constexpr rlim_t limit = 64 * 1024;
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // Ignoring SIGXFSZ turns a write past the limit into a failed call instead of ending the
    // process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lowered));
    utils::TempFile tooLarge;
    // create must claim the asked size at once, so twice the limit fails here and not at a later
    // write, while half the limit fits.
    const bool created = tooLarge.create(limit * 2);
    utils::TempFile fits;
    const bool fitting = fits.create(limit / 2);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(created);
    EXPECT_TRUE(fitting);
}

TEST_F(TempFiles, FreeBytesOfTheTemporaryFolder)
{
    EXPECT_GT(utils::tempDirFreeBytes(), 0u);
    ScopedEnv tmpdir("TMPDIR", at("missing").c_str());
    // A missing temporary folder reports 0 free bytes.
    EXPECT_EQ(0u, utils::tempDirFreeBytes());
}

} // namespace
