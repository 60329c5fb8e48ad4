/*
 * Tests the file functions of the platform layer on a POSIX file system. The tests cover path
 * splitting, temp paths and temp file names, and CreateFileA handles for reading, writing, seeking
 * and resizing. They also cover deletion under sharing rules, free space, and FindFirstFileA
 * searches. Each file test works inside a ScopedTempDir, and at() joins a name onto its path.
 * Failures are checked through GetLastError, read right after the call under test.
 */
#include "platform/files.h"
#include "platform/lasterror.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The temporary stream writes and closes at the end of the statement, so the file is complete when
// the function returns.
void writeFile(const std::string& path, const std::string& content = "")
{
    std::ofstream(path, std::ios::binary) << content;
}

TEST(SplitPath, SplitsPosixPaths)
{
    // Only the last dot splits, so archive.tar.gz keeps archive.tar as the name, and a dot-file
    // such as .profile yields only an extension.
    const struct {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"/styles/S52601_Tamblin.so", "/styles/", "S52601_Tamblin", ".so"},
        {"relative/dir.d/file", "relative/dir.d/", "file", ""},
        {"archive.tar.gz", "", "archive.tar", ".gz"},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {"/a/.profile", "/a/", "", ".profile"},
    };
    for (const auto& c : cases) {
        // Drive is seeded non-empty; POSIX paths have no drive, so it must be cleared.
        char drive[_MAX_DRIVE] = "x";
        char dir[_MAX_DIR];
        char fname[_MAX_FNAME];
        char ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ("", drive) << c.path;
        EXPECT_STREQ(c.dir, dir) << c.path;
        EXPECT_STREQ(c.fname, fname) << c.path;
        EXPECT_STREQ(c.ext, ext) << c.path;
    }
}

TEST(SplitPath, APartTooLongEmptiesEveryPartInsteadOfOverrunning)
{
    // The 300-character name is too long for fname.
    const std::string path = "/folder/" + std::string(300, 'n') + ".ext";
    char dir[_MAX_DIR] = "old";
    char fname[_MAX_FNAME] = "old";
    char ext[_MAX_EXT] = "old";
    // With one part too long, every part is emptied, not only that one.
    _splitpath(path.c_str(), nullptr, dir, fname, ext);
    EXPECT_STREQ("", dir);
    EXPECT_STREQ("", fname);
    EXPECT_STREQ("", ext);
    // When fname is not asked for, the same path splits normally, because the long part is copied
    // nowhere.
    _splitpath(path.c_str(), nullptr, dir, nullptr, ext);
    EXPECT_STREQ("/folder/", dir);
    EXPECT_STREQ(".ext", ext);
}

TEST(TempPath, ComesFromTmpdirWithATrailingSlash)
{
    // A slash is added only when missing, and an unset or empty TMPDIR falls back to /tmp/.
    const struct {
        const char* tmpdir;
        const char* expected;
    } cases[] = {{"/var/scratch", "/var/scratch/"}, {"/var/scratch/", "/var/scratch/"}, {nullptr, "/tmp/"}, {"", "/tmp/"}};
    for (const auto& c : cases) {
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        char path[MAX_PATH];
        // The return value is the length without the terminator.
        EXPECT_EQ(std::strlen(c.expected), GetTempPathA(MAX_PATH, path));
        EXPECT_STREQ(c.expected, path);
    }
}

TEST(TempPath, ABufferTooSmallGetsTheSizeNeededAndNoWrite)
{
    ScopedEnv tmpdir("TMPDIR", "/var/scratch");
    char path[8] = "unset";
    // /var/scratch/ is 13 characters, or 14 with the terminator, which is the size returned when
    // the buffer is missing or too small; the 8-byte buffer stays untouched.
    EXPECT_EQ(14u, GetTempPathA(0, nullptr));
    EXPECT_EQ(14u, GetTempPathA(sizeof path, path));
    EXPECT_STREQ("unset", path);
}

class Files : public ::testing::Test {
protected:
    // folder.path() ends in a slash, as the parent-path check below shows, so names join directly.
    std::string at(const std::string& name) const { return folder.path() + name; }

    ScopedTempDir folder;
};

TEST_F(Files, TempFileNamesAreFreshPrivateFilesOfOneForm)
{
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        char name[MAX_PATH];
        // The prefix velocity is cut to its first three letters, as the check with vel shows.
        const UINT number = GetTempFileNameA(folder.path().c_str(), "velocity", 0, name);
        ASSERT_NE(0u, number);
        const fs::path path(name);
        EXPECT_EQ(folder.path(), path.parent_path().string() + "/");
        EXPECT_TRUE(matchesTempFileName(path.filename().c_str(), "vel")) << name;
        struct stat status;
        ASSERT_EQ(0, stat(name, &status));
        // Created empty, readable and writable by the owner only.
        EXPECT_EQ(0600u, status.st_mode & 0777);
        EXPECT_EQ(0, status.st_size);
        names.insert(name);
    }
    EXPECT_EQ(200u, names.size());
}

TEST_F(Files, TempFileNameFailsCleanly)
{
    char name[MAX_PATH] = "unset";
    // A folder that does not exist fails.
    EXPECT_EQ(0u, GetTempFileNameA(at("missing/").c_str(), "vel", 0, name));
    // A prefix containing a slash is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(0u, GetTempFileNameA(folder.path().c_str(), "a/b", 0, name));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0u, GetTempFileNameA(("/" + std::string(300, 'd')).c_str(), "vel", 0, name));
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, GetLastError());
    EXPECT_STREQ("unset", name);
    // A nonzero unique number is used as given, in four upper-case hex digits, and no file is
    // created; name stayed untouched through the three failures before.
    EXPECT_EQ(0x12ABu, GetTempFileNameA(folder.path().c_str(), "vel", 0x12AB, name));
    EXPECT_EQ(at("vel12AB.tmp"), name);
    EXPECT_FALSE(fs::exists(name));
}

TEST(TempFileNameForm, MatchesOnlyTheExactForm)
{
    // The form is the prefix, exactly four upper-case hex digits and a lower-case .tmp; lower-case
    // digits, five or three digits, or extra text are refused.
    for (const char* name : {"velA1B2.tmp", "vel0000.tmp", "velFFFF.tmp"})
        EXPECT_TRUE(matchesTempFileName(name, "vel")) << name;
    for (const char* name : {"velocity.txt", "vel_notes.doc", "velA1B2.tmp.bak", "VELA1B2.tmp", "vela1b2.tmp",
                             "vel12345.tmp", "vel123.tmp", "velA1B2.TMP", "xvelA1B2.tmp", "vel", ""})
        EXPECT_FALSE(matchesTempFileName(name, "vel")) << name;
}

// A lock another process would take to delete the file.
bool anotherHolderCouldDelete(const std::string& name)
{
    // A fresh open gives a new open file description, so its flock conflicts with any lock held
    // through other descriptors, even in this process.
    const int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    // LOCK_NB makes the attempt return at once; success means no one else holds a lock.
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing releases any lock just taken.
    close(fd);
    return free;
}

TEST_F(Files, AFreshTempFileIsHeldUntilThisProcessOpensAndClosesIt)
{
    char name[MAX_PATH];
    ASSERT_NE(0u, GetTempFileNameA(folder.path().c_str(), "vel", 0, name));
    // Right after creation the file is already held.
    EXPECT_FALSE(anotherHolderCouldDelete(name));
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_FALSE(anotherHolderCouldDelete(name));
    EXPECT_TRUE(CloseHandle(file));
    // Closing the handle releases the hold.
    EXPECT_TRUE(anotherHolderCouldDelete(name));
}

TEST_F(Files, WritesReadsAndReportsTheBytesTransferred)
{
    HANDLE file = CreateFileA(at("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Seeded with a value that each call must overwrite.
    DWORD transferred = 99;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &transferred, nullptr));
    EXPECT_EQ(10u, transferred);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_EQ(4u, SetFilePointer(file, 4, nullptr, FILE_BEGIN));
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(file, buffer, 16, &transferred, nullptr));
    EXPECT_EQ(6u, transferred);
    EXPECT_STREQ("456789", buffer);
    // Reading at the end succeeds with 0 bytes, which is how end of file shows.
    EXPECT_TRUE(ReadFile(file, buffer, 16, &transferred, nullptr));
    EXPECT_EQ(0u, transferred);
    EXPECT_TRUE(CloseHandle(file));

    // CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(at("data.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
    file = CreateFileA(at("data.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The handle was opened for reading only, so writing is refused.
    EXPECT_FALSE(WriteFile(file, "x", 1, &transferred, nullptr));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, OpeningFailsWithTheReason)
{
    // Opening a folder is refused, and dispositions outside the five defined ones, here 0 and 6,
    // are invalid parameters.
    const struct {
        std::string name;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {at("missing"), OPEN_EXISTING, DWORD(ERROR_FILE_NOT_FOUND)},
        {at("missing"), TRUNCATE_EXISTING, DWORD(ERROR_FILE_NOT_FOUND)},
        {folder.path(), OPEN_EXISTING, DWORD(ERROR_ACCESS_DENIED)},
        {at("x"), 0, DWORD(ERROR_INVALID_PARAMETER)},
        {at("x"), 6, DWORD(ERROR_INVALID_PARAMETER)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(c.name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                    c.disposition, 0, nullptr))
            << c.name;
        EXPECT_EQ(c.error, GetLastError()) << c.name;
    }
}

TEST_F(Files, FilePointerMovesWith64BitDistances)
{
    HANDLE file = CreateFileA(at("sparse").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LONG high = 1;
    // high 1 and low 0x10 give the 64-bit offset 0x1_0000_0010, and the new high word comes back
    // in high.
    EXPECT_EQ(0x10u, SetFilePointer(file, 0x10, &high, FILE_BEGIN));
    EXPECT_EQ(1, high);
    // A low result could equal INVALID_SET_FILE_POINTER, so success is also told by ERROR_SUCCESS.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    high = -1;
    // high -1 with low -8 is the 64-bit distance -8, so the pointer moves to 0x1_0000_0008.
    EXPECT_EQ(0x8u, SetFilePointer(file, -8, &high, FILE_CURRENT));
    EXPECT_EQ(1, high);
    // From 0x1_0000_0008 with no high word, the move fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_CURRENT));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    high = -1;
    // high -1 with low -1 is -1 from the start, a negative position.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -1, &high, FILE_BEGIN));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    high = 0;
    // Both failures left the pointer where it was.
    EXPECT_EQ(0x8u, SetFilePointer(file, 0, &high, FILE_CURRENT));
    EXPECT_EQ(1, high);
    // Nothing was written, so the end is at offset 0.
    EXPECT_EQ(0u, SetFilePointer(file, 0, nullptr, FILE_END));
    // Move method 3 is not defined and fails.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, 0, nullptr, 3));
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, EndOfFileGrowsWithReservedSpaceAndShrinks)
{
    HANDLE file = CreateFileA(at("sized").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Moving to 1 MiB (1 << 20) and setting the end there grows the file.
    EXPECT_EQ(1u << 20, SetFilePointer(file, 1 << 20, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    struct stat status;
    ASSERT_EQ(0, stat(at("sized").c_str(), &status));
    EXPECT_EQ(1 << 20, status.st_size);
    // st_blocks counts 512-byte units, so at least 1 MiB is allocated rather than left as a hole.
    EXPECT_GE(status.st_blocks * 512, 1 << 20);
    EXPECT_EQ(10u, SetFilePointer(file, 10, nullptr, FILE_BEGIN));
    // Setting the end at 10 cuts the file back.
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(10u, fs::file_size(at("sized")));
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, UnknownAndClosedHandlesFail)
{
    HANDLE closed = CreateFileA(at("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    char byte = 0;
    DWORD transferred = 5;
    // A null handle, INVALID_HANDLE_VALUE, a closed handle and a made-up value must all fail the
    // same way.
    for (HANDLE handle : {HANDLE(nullptr), INVALID_HANDLE_VALUE, closed, reinterpret_cast<HANDLE>(0x1234)}) {
        EXPECT_FALSE(ReadFile(handle, &byte, 1, &transferred, nullptr));
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
        // A failed read still sets transferred to 0.
        EXPECT_EQ(0u, transferred);
        EXPECT_FALSE(WriteFile(handle, &byte, 1, &transferred, nullptr));
        EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(handle, 0, nullptr, FILE_BEGIN));
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_FALSE(SetEndOfFile(handle));
        EXPECT_FALSE(FlushFileBuffers(handle));
        EXPECT_FALSE(CloseHandle(handle));
        // The handle is rejected before the null data pointer is used.
        EXPECT_FALSE(FindNextFileA(handle, nullptr));
        EXPECT_FALSE(FindClose(handle));
    }
}

TEST_F(Files, DeleteSparesFilesHeldOpenWithoutDeleteSharing)
{
    writeFile(at("held"));
    HANDLE held = CreateFileA(at("held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // The open handle shares only reading, so deletion is refused with a sharing violation and the
    // file stays.
    EXPECT_FALSE(DeleteFileA(at("held").c_str()));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_TRUE(fs::exists(at("held")));
    EXPECT_TRUE(CloseHandle(held));
    EXPECT_TRUE(DeleteFileA(at("held").c_str()));
    EXPECT_FALSE(fs::exists(at("held")));

    writeFile(at("shared"));
    HANDLE shared = CreateFileA(at("shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // With FILE_SHARE_DELETE the file can be deleted while still open.
    EXPECT_TRUE(DeleteFileA(at("shared").c_str()));
    EXPECT_TRUE(CloseHandle(shared));
}

TEST_F(Files, DeleteSparesAFileHeldByAnotherProcess)
{
    writeFile(at("held"));
    HANDLE held = CreateFileA(at("held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // The child inherits the descriptor held by the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CloseHandle(held); // the child's copy of the descriptor shares the parent's lock
        // _exit leaves without running exit handlers; status 1 would mean the child deleted the
        // held file.
        _exit(DeleteFileA(at("held").c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    // Status 0 means the delete in the other process was refused.
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(fs::exists(at("held")));
    EXPECT_TRUE(CloseHandle(held));
}

TEST_F(Files, DeleteRemovesLinksNotTargetsAndRefusesFolders)
{
    writeFile(at("target"), "keep");
    fs::create_symlink(at("target"), at("link"));
    EXPECT_TRUE(DeleteFileA(at("link").c_str()));
    // symlink_status checks the link itself, since a plain exists would follow it to the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("link"))));
    EXPECT_TRUE(fs::exists(at("target")));

    fs::create_directory(at("sub"));
    // A folder is refused with ERROR_ACCESS_DENIED, a missing name with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFileA(at("sub").c_str()));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(DeleteFileA(at("missing").c_str()));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(Files, DiskFreeSpaceIsReportedForAFolder)
{
    ULARGE_INTEGER freeToCaller{0}, total{0}, totalFree{0};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.path().c_str(), &freeToCaller, &total, &totalFree));
    EXPECT_GT(freeToCaller.QuadPart, 0u);
    // Free space for the caller cannot exceed total free space, which cannot exceed the total
    // size.
    EXPECT_LE(freeToCaller.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    // Every output may be null.
    EXPECT_TRUE(GetDiskFreeSpaceExA(folder.path().c_str(), nullptr, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExA(at("missing/").c_str(), &freeToCaller, nullptr, nullptr));
}

// Collects every name matching pattern; no match gives an empty set.
std::set<std::string> findAll(const std::string& pattern)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    // The loop stops when FindNextFileA fails, and that must be for lack of more files.
    EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
    EXPECT_TRUE(FindClose(search));
    return names;
}

TEST_F(Files, SearchMatchesWildcardsInTheNamePart)
{
    for (const char* name : {"velA1B2.tmp", "velocity.txt", "vel", "Velvet", "other.tmp", "xvel"})
        writeFile(at(name));
    fs::create_directory(at("vel-folder"));
    using Names = std::set<std::string>;
    // Matching is case-sensitive, so Velvet is left out, and folders match like files.
    EXPECT_EQ((Names{"velA1B2.tmp", "velocity.txt", "vel", "vel-folder"}), findAll(at("vel*")));
    EXPECT_EQ((Names{"velA1B2.tmp", "other.tmp"}), findAll(at("*.tmp")));
    EXPECT_EQ((Names{"vel"}), findAll(at("v?l")));
    // *v*l needs a v and a final l: vel and xvel match, while velocity.txt and Velvet do not.
    EXPECT_EQ((Names{"vel", "xvel"}), findAll(at("*v*l")));

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(at("vel-*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    // A folder's attributes are exactly FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, found.dwFileAttributes);
    EXPECT_TRUE(FindClose(search));
    // No match gives ERROR_FILE_NOT_FOUND, while a missing folder gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA(at("nothing*").c_str(), &found));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA(at("missing/vel*").c_str(), &found));
    EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

} // namespace
