// The command-line tool as a user runs it.
#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome kxhost(const std::string& arguments)
{
    fs::path folder = fs::temp_directory_path() / ("kxhost-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string command = std::string("'") + KXHOST_PATH + "' " + arguments + " >'" + (folder / "out").string() +
                          "' 2>'" + (folder / "err").string() + "'";
    int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder / "out"), slurp(folder / "err")};
    fs::remove_all(folder);
    return run;
}

TEST(Kxhost, CheckPrintsWhatTheDemoProjectHolds)
{
    Outcome run = kxhost("check '" KX_EXAMPLES_DIR "/demo/project.json'");
    EXPECT_EQ(0, run.status);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(run.out, HasSubstr("Media: 18 (12 videos, 6 pictures)"));
    EXPECT_THAT(run.out, HasSubstr("Total usable video: "));
    EXPECT_THAT(run.out, HasSubstr("Pictures: 6"));
    EXPECT_THAT(run.out, HasSubstr("Music: 1 source, 180.00 s, 7 sections"));
    EXPECT_THAT(run.out, HasSubstr("\"Chorus\""));
    EXPECT_THAT(run.out, HasSubstr("motion mode 3 with 2 key rectangles"));
}

TEST(Kxhost, CheckNamesTheFileTheFieldAndTheFault)
{
    fs::path broken = fs::temp_directory_path() / ("kxhost-broken-" + std::to_string(::getpid()) + ".json");
    std::ofstream(broken) << R"({"media": [{"type": "video", "path": "a.mp4", "duration": 10,
        "slices": [{"start": 0, "end": 10}], "usable": [[4, 3.5]]}]})";
    Outcome run = kxhost("check '" + broken.string() + "'");
    fs::remove(broken);
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_EQ("kxhost: " + broken.string() + ": media[0].usable[0]: end 3.5 is not after start 4\n", run.err);
}

// A folder of its own for one test, removed afterwards.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("kxhost-scramble-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
};

TEST(Kxhost, ScrambleWritesADescriptionTheLoaderReads)
{
    ScratchFolder folder;
    const std::string text = "<?xml version=\"1.0\"?>\n<properties><title size=\"12\">Hello</title></properties>\n";
    std::ofstream(folder.path / "plain.xml") << text;
    Outcome run = kxhost("scramble '" + (folder.path / "plain.xml").string() + "' '" +
                         (folder.path / "scrambled.xml").string() + "'");
    EXPECT_EQ(0, run.status);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, IsEmpty());
    const std::string scrambled = slurp(folder.path / "scrambled.xml");
    EXPECT_EQ(text.size(), scrambled.size());
    EXPECT_NE(0, scrambled.compare(0, 5, "<?xml"));
    XmlDocument document(utf8ToWide((folder.path / "scrambled.xml").string()));
    EXPECT_EQ(u"Hello", document.root.select("title").text());
}

TEST(Kxhost, ScrambleNamesTheFault)
{
    ScratchFolder folder;
    const std::string missing = (folder.path / "missing.xml").string();
    Outcome run = kxhost("scramble '" + missing + "' '" + (folder.path / "out.xml").string() + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("kxhost: cannot read " + missing));
    EXPECT_FALSE(fs::exists(folder.path / "out.xml"));

    const std::string plain = (folder.path / "plain.xml").string();
    std::ofstream(plain) << "<?xml version=\"1.0\"?><properties/>";
    const std::string once = (folder.path / "once.xml").string();
    ASSERT_EQ(0, kxhost("scramble '" + plain + "' '" + once + "'").status);
    run = kxhost("scramble '" + once + "' '" + (folder.path / "twice.xml").string() + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("is it scrambled already?"));
}

TEST(Kxhost, WrongUseShowsTheUsage)
{
    for (const char* arguments : {"", "check", "make x.json", "check a b", "scramble a", "scramble a b c"}) {
        Outcome run = kxhost(arguments);
        EXPECT_EQ(2, run.status) << arguments;
        EXPECT_THAT(run.err, HasSubstr("usage: kxhost check PROJECT")) << arguments;
        EXPECT_THAT(run.err, HasSubstr("kxhost scramble IN OUT")) << arguments;
    }
}

} // namespace
