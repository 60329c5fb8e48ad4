/*
 * Tests RegularFile, which opens a path only when it names a regular file, following a link to
 * one, and otherwise reports a State, an errno value and no descriptor. The first test runs each
 * kind of path through the same checks. The second reads the rest of a large file after a partial
 * read, up to a byte limit. The third shows that release hands over the descriptor opened at
 * construction. Every test works in a fresh temporary folder whose path prefixes each name.
 */
#include "platform/regularfile.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as given, so size() can be compared with content.size();
// with the default content the file is empty.
void writeFile(const std::string& path, const std::string& content = "")
{
    std::ofstream(path, std::ios::binary) << content;
}

class RegularFiles : public ::testing::Test {
protected:
    // Builds a path inside the test's temporary folder by plain concatenation with the folder's
    // path.
    std::string at(const std::string& name) const { return folder.path() + name; }

    ScopedTempDir folder;
};

TEST_F(RegularFiles, OnlyARegularFileOpensAndNothingElseIsWaitedOn)
{
    writeFile(at("file"), "content");
    fs::create_symlink(at("file"), at("link"));
    fs::create_directory(at("folder"));
    // No process ever opens this FIFO for writing, so a plain open for reading would block;
    // expecting NotRegular shows the type is checked without waiting on that open.
    ASSERT_EQ(0, mkfifo(at("fifo").c_str(), 0600));
    using State = RegularFile::State;
    const struct {
        const char* name;
        std::string path;
        State state;
        int error;
    } cases[] = {
        {"a regular file", at("file"), State::Open, 0},
        {"a link to one", at("link"), State::Open, 0},
        {"a missing file", at("missing"), State::Missing, ENOENT},
        {"a name below a file", at("file/below"), State::Missing, ENOTDIR},
        {"no name", "", State::Missing, ENOENT},
        {"a folder", at("folder"), State::NotRegular, 0},
        {"a FIFO without a writer", at("fifo"), State::NotRegular, 0},
        {"a device", "/dev/zero", State::NotRegular, 0},
    };
    // Each case must agree on four things: state, errno, descriptor sign and bytes read. Only Open
    // has a descriptor of 0 or more and reads the 7 bytes of "content"; every other state reads 0
    // bytes.
    for (const auto& c : cases) {
        RegularFile file(c.path);
        EXPECT_EQ(c.state, file.state()) << c.name;
        EXPECT_EQ(c.error, file.error()) << c.name;
        EXPECT_EQ(c.state == State::Open, file.descriptor() >= 0) << c.name;
        char bytes[16] = {};
        EXPECT_EQ(c.state == State::Open ? 7u : 0u, file.read(bytes, sizeof bytes)) << c.name;
    }
    // problem() gives the strerror text for the stored errno.
    EXPECT_EQ(std::strerror(ENOENT), RegularFile(at("missing")).problem());
}

TEST_F(RegularFiles, TheRestOfARegularFileIsReadUpToALimit)
{
    std::string content;
    // Appends "0,1,2,..." until the text reaches at least 200000 bytes, so a dropped or repeated
    // block would break the comparison below.
    for (int i = 0; content.size() < 200000; ++i)
        content += std::to_string(i) + ",";
    writeFile(at("file"), content);
    RegularFile file(at("file"));
    EXPECT_EQ(content.size(), file.size());
    char head[10];
    ASSERT_EQ(sizeof head, file.read(head, sizeof head));
    std::vector<unsigned char> rest;
    // The limit is the full size while only size minus 10 bytes remain, so it is met. The bytes
    // returned must start right after the 10 already read.
    EXPECT_TRUE(file.readRest(rest, content.size()));
    EXPECT_EQ(content.substr(sizeof head), std::string(rest.begin(), rest.end()));

    std::string limited;
    // A fresh object still has the whole file left, one byte more than the limit, so readRest
    // fails; this also exercises the std::string overload.
    EXPECT_FALSE(RegularFile(at("file")).readRest(limited, content.size() - 1));
    writeFile(at("empty"));
    std::string none;
    // An empty file with a limit of zero succeeds and yields an empty string.
    EXPECT_TRUE(RegularFile(at("empty")).readRest(none, 0));
    EXPECT_EQ("", none);
}

// A reader handed the descriptor reads the file checked, not the path again,
// which another file may have taken meanwhile.
TEST_F(RegularFiles, TheReleasedDescriptorReadsTheFileCheckedEvenAfterThePathIsTaken)
{
    writeFile(at("file"), "checked");
    RegularFile file(at("file"));
    writeFile(at("other"), "swapped");
    // rename replaces the directory entry, so the path now names the "swapped" file while the
    // descriptor opened above still refers to the first one.
    fs::rename(at("other"), at("file"));

    // After release the object no longer holds the descriptor, so the test must close it itself.
    const int fd = file.release();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(-1, file.descriptor());
    char read[16] = {};
    EXPECT_EQ(7, ::read(fd, read, sizeof read));
    EXPECT_STREQ("checked", read);
    EXPECT_EQ(0, close(fd));
    // A file that never opened releases -1.
    EXPECT_EQ(-1, RegularFile(at("missing")).release());
}

} // namespace
