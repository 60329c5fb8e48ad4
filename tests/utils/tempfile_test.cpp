#include "platform/widestring.h"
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

namespace {

namespace fs = std::filesystem;

class TempFiles : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return folder.path() + name; }

    static std::string pathOf(const utils::TempFile& file) { return wideToUtf8(file.name()); }

    std::set<std::string> namesInFolder() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    ScopedEnv utf8{"KX_CODEPAGE", nullptr};
    ScopedTempDir folder;
};

TEST_F(TempFiles, CreateMakesAFileOfTheSizeAskedInTheTemporaryFolder)
{
    for (ULONGLONG size : {ULONGLONG(0), ULONGLONG(1) << 20}) {
        utils::TempFile file;
        EXPECT_EQ(u"", file.name());
        ASSERT_TRUE(file.create(size));
        const fs::path path = pathOf(file);
        EXPECT_EQ(folder.path(), path.parent_path().string() + "/");
        EXPECT_EQ(size, fs::file_size(path));
        struct stat status;
        ASSERT_EQ(0, stat(path.c_str(), &status));
        EXPECT_GE(ULONGLONG(status.st_blocks) * 512, size) << "space reserved, not sparse";
        EXPECT_EQ(0, file.seek(0, FILE_CURRENT));
    }
}

TEST_F(TempFiles, TheFileIsGoneAfterDestruction)
{
    std::string path;
    {
        utils::TempFile file;
        ASSERT_TRUE(file.create(16));
        path = pathOf(file);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(namesInFolder().empty());
}

TEST_F(TempFiles, ASecondCreateReplacesTheFirstFile)
{
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    const std::string first = pathOf(file);
    ASSERT_TRUE(file.create(0));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(1u, namesInFolder().size());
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
    EXPECT_FALSE(file.read(buffer, 3)) << "only two bytes are left";
    EXPECT_EQ(-1, file.seek(-1, FILE_BEGIN));
    EXPECT_EQ(10, file.seek(0, FILE_CURRENT));
}

TEST_F(TempFiles, SeekPastTheEndGivesTheNewPosition)
{
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    EXPECT_EQ(100, file.seek(100, FILE_BEGIN));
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
    EXPECT_EQ(-1, closed.seek(0, FILE_BEGIN));
    EXPECT_FALSE(closed.read(&byte, 1));
    EXPECT_TRUE(fs::exists(pathOf(closed)));
    closed.close();
}

TEST_F(TempFiles, CreateSweepsOnlyStaleFilesOfItsOwnNameForm)
{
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
    expected.insert(fs::path(pathOf(file)).filename().string());
    EXPECT_EQ(expected, namesInFolder());
}

TEST_F(TempFiles, CreateNeverSweepsAFileAnotherTempFileHoldsOpen)
{
    utils::TempFile open;
    ASSERT_TRUE(open.create(0));
    ASSERT_TRUE(open.write("live", 4));
    utils::TempFile closed;
    ASSERT_TRUE(closed.create(0));
    closed.close();

    utils::TempFile next;
    ASSERT_TRUE(next.create(0));
    EXPECT_TRUE(fs::exists(pathOf(open)));
    EXPECT_FALSE(fs::exists(pathOf(closed))) << "a closed leftover is stale";
    EXPECT_EQ(4, open.seek(0, FILE_END));
}

TEST_F(TempFiles, TheNameWidensThroughTheCodePage)
{
    const std::string accented = at("d\xC3\xA9j\xC3\xA0/");
    fs::create_directory(accented);
    ScopedEnv tmpdir("TMPDIR", accented.c_str());
    utils::TempFile file;
    ASSERT_TRUE(file.create(0));
    const std::u16string name = file.name();
    EXPECT_EQ(0u, name.find(utf8ToWide(accented)));
    EXPECT_TRUE(fs::exists(wideToUtf8(name)));
}

TEST_F(TempFiles, CreateFailsWithoutAUsableFolder)
{
    ScopedEnv tmpdir("TMPDIR", at("missing").c_str());
    utils::TempFile file;
    EXPECT_FALSE(file.create(0));
    EXPECT_EQ(u"", file.name());
}

TEST_F(TempFiles, ASizeTheDiskCannotTakeFailsAtCreation)
{
    constexpr rlim_t limit = 64 * 1024;
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lowered));
    utils::TempFile tooLarge;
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
    EXPECT_EQ(0u, utils::tempDirFreeBytes());
}

} // namespace
