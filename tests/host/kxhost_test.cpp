// The command-line tool as a user runs it.
#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"
#include "tests/support/scopedenv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// Runs check on the demo project, expecting exit status 0, nothing on standard error, and summary
// lines for the media split by kind, the pictures, the music, a quoted section name and a motion
// entry. Only substrings are matched, so the figure after "Total usable video: " is left free.
TEST(Kxhost, CheckPrintsWhatTheDemoProjectHolds)
{
    // The path is put in single quotes, as are all paths in these tests, so that a space in a
    // folder name still reaches kxhost as one argument.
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

// A usable range whose end, 3.5, lies before its start, 4, must be refused. The run exits with
// status 1 and prints nothing on standard output. Its one error line names the file, the JSON path
// media[0].usable[0] and both numbers.
TEST(Kxhost, CheckNamesTheFileTheFieldAndTheFault)
{
    // The process id in the name keeps test programs that run side by side from writing the same
    // file.
    fs::path broken = fs::temp_directory_path() / ("kxhost-broken-" + std::to_string(::getpid()) + ".json");
    std::ofstream(broken) << R"({"media": [{"type": "video", "path": "a.mp4", "duration": 10,
        "slices": [{"start": 0, "end": 10}], "usable": [[4, 3.5]]}]})";
    Outcome run = kxhost("check '" + broken.string() + "'");
    // Only the run needs the file, so it is removed before the expectations are checked.
    fs::remove(broken);
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.out, IsEmpty());
    // The whole error text is compared, so the "kxhost: " prefix and the closing newline are part
    // of what is checked.
    EXPECT_EQ("kxhost: " + broken.string() + ": media[0].usable[0]: end 3.5 is not after start 4\n", run.err);
}

// A folder of its own for one test, removed afterwards.
struct ScratchFolder {
    // The folder is named by the process id alone. Each test that uses it makes one, and the
    // destructor's remove_all takes the folder with everything in it.
    fs::path path = fs::temp_directory_path() / ("kxhost-scramble-" + std::to_string(::getpid()));
    // create_directories does not fail when the folder is already there.
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
};

// scramble must keep the file's length but change its bytes. XmlDocument must still read the
// result back to the same text.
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
    // The scrambled file has exactly as many bytes as the plain text.
    EXPECT_EQ(text.size(), scrambled.size());
    // Its first five bytes must no longer be the XML declaration, so the text is not left readable
    // as it was.
    EXPECT_NE(0, scrambled.compare(0, 5, "<?xml"));
    // XmlDocument takes a wide path, hence utf8ToWide. Finding "Hello" under title shows that the
    // loader reads a scrambled file as it would the plain one.
    XmlDocument document(utf8ToWide((folder.path / "scrambled.xml").string()));
    EXPECT_EQ(u"Hello", document.root.select("title").text());
}

// Two faults are checked: an input that cannot be read, and an input that has already been
// scrambled once.
TEST(Kxhost, ScrambleNamesTheFault)
{
    ScratchFolder folder;
    const std::string missing = (folder.path / "missing.xml").string();
    Outcome run = kxhost("scramble '" + missing + "' '" + (folder.path / "out.xml").string() + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("kxhost: cannot read " + missing));
    // A failed read must create no output file at all.
    EXPECT_FALSE(fs::exists(folder.path / "out.xml"));

    const std::string plain = (folder.path / "plain.xml").string();
    std::ofstream(plain) << "<?xml version=\"1.0\"?><properties/>";
    const std::string once = (folder.path / "once.xml").string();
    // This is an ASSERT because the second half needs once.xml to exist.
    ASSERT_EQ(0, kxhost("scramble '" + plain + "' '" + once + "'").status);
    // Scrambling an already scrambled file is refused with status 1, and the message asks whether
    // it is scrambled already.
    run = kxhost("scramble '" + once + "' '" + (folder.path / "twice.xml").string() + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("is it scrambled already?"));
}

// Each argument list is wrong in shape: no command, a missing or extra operand, an option without
// its value, an unknown option, or a locale written x407 where 0x407 is accepted. Each must give
// status 2 and the full usage text, checked here by two of its lines.
TEST(Kxhost, WrongUseShowsTheUsage)
{
    for (const char* arguments : {"", "check", "make x.json", "check a b", "register", "styles --locale",
                                  "styles --colour red", "styles --locale x407", "info", "generate --videos 2",
                                  "scramble a", "scramble a b c"}) {
        Outcome run = kxhost(arguments);
        // The arguments are streamed after each expectation, so that a failure names the case it
        // came from.
        EXPECT_EQ(2, run.status) << arguments;
        EXPECT_THAT(run.err, HasSubstr("usage: kxhost check PROJECT")) << arguments;
        EXPECT_THAT(run.err, HasSubstr("kxhost scramble IN OUT")) << arguments;
    }
}

// A number the host hands on in single precision is judged in that form:
// 1e-300 is 0 there, a frame rate or a length of nothing.
TEST(Kxhost, NumbersThatAreZeroInSinglePrecisionAreRefused)
{
    // Each case pairs a command line with the start of the message expected on standard error.
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"title --style Lisket --out t.xtl --frame-rate 1e-300",
         "kxhost: --frame-rate must be above 0 and at most 240\n"},
        {"make --style Lisket --project p.json --out m.xtl --length 1e-300",
         "kxhost: --length must be above 0 and at most 1000000 seconds\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = kxhost(c.arguments);
        // Status 2, as for wrong use. StartsWith is used so that further lines after the first one
        // are allowed.
        EXPECT_EQ(2, run.status) << c.arguments;
        EXPECT_THAT(run.err, StartsWith(c.said)) << c.arguments;
    }
}

// Asking for help or the version is not an error. The answer goes to standard output with status
// 0, and standard error stays empty.
TEST(Kxhost, HelpAndVersionAnswerOnStandardOutput)
{
    const Outcome help = kxhost("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_THAT(help.out, StartsWith("usage: kxhost check PROJECT\n"));
    EXPECT_THAT(help.out, HasSubstr("       kxhost make --style NAME|ID --project FILE --out FILE.xtl"));
    EXPECT_THAT(help.err, IsEmpty());

    // make --help prints make's own usage line and its description.
    const Outcome makeHelp = kxhost("make --help");
    EXPECT_EQ(0, makeHelp.status);
    EXPECT_THAT(makeHelp.out, StartsWith("usage: kxhost make --style NAME|ID --project FILE --out FILE.xtl"));
    EXPECT_THAT(makeHelp.out, HasSubstr("  make        make a production of the project"));
    // make's help leaves out the other commands' usage lines.
    EXPECT_THAT(makeHelp.out, Not(HasSubstr("kxhost check")));

    const Outcome version = kxhost("--version");
    EXPECT_EQ(0, version.status);
    // Only the leading "kxhost 5." is matched.
    EXPECT_THAT(version.out, StartsWith("kxhost 5."));
}

// Writing to /dev/full fails with ENOSPC even though check itself succeeds. kxhost must notice the
// failed write and exit with status 1, giving the system's text for that error.
TEST(Kxhost, StandardOutputThatCannotBeWrittenIsAFailure)
{
    // The third RunAs field says where standard output goes. Here it is /dev/full; in another test
    // it is a log file.
    const Outcome run = kxhost("check '" KX_EXAMPLES_DIR "/demo/project.json'", RunAs{"", "", "/dev/full"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("kxhost: cannot write to standard output: No space left on device\n", run.err);
}

// These are the eleven plug-in modules, registered and unregistered together. The number after the
// S is the first column of each styles line.
const char* const kModules[] = {"S52598_Pellory", "S52599_Mirandel", "S52600_Wendlow", "S52601_Tamblin",
                                "S52602_Dorrance", "S52603_Quenby",  "S52604_Casseril", "S52605_Harlowe",
                                "S52606_Orrisdale", "S52607_Lisket", "S52608_Fennick"};

// Returns each module's path in single quotes, each preceded by a space, ready to be appended to a
// command.
std::string allPlugins()
{
    std::string paths;
    for (const char* module : kModules)
        paths += " '" + pluginPath(module) + "'";
    return paths;
}

// Counts where part occurs in text, overlaps included, because each search starts one byte after
// the previous match. For example, "aa" in "aaa" is found at 0 and at 1, giving 2. An empty part
// matches at every position from 0 to the text's size, giving size + 1.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A folder of the test's own for registries and projects.
class KxhostFiles : public KxhostFolderTest {
protected:
    // Each test of this fixture gets its own folder named kxhost-files followed by the process id.
    KxhostFiles() : KxhostFolderTest("kxhost-files") {}
};

// Goes through the whole cycle: register all eleven modules, list them in three ways, unregister
// them, then find nothing listed.
TEST_F(KxhostFiles, RegistersListsAndUnregistersTheStyles)
{
    Outcome registered = kxhost("register" + registry() + allPlugins());
    EXPECT_EQ(0, registered.status) << registered.err;
    // There is one "registered" line per module, and each path starts with "/", so the paths
    // printed are absolute.
    EXPECT_EQ(11u, countOf(registered.out, "registered /"));

    Outcome styles = kxhost("styles" + registry());
    EXPECT_EQ(0, styles.status) << styles.err;
    EXPECT_THAT(styles.err, IsEmpty());
    // Each entry is a line with the number, module name, class id and name, followed by the
    // description indented on the next line.
    EXPECT_THAT(styles.out, HasSubstr("52598  S52598_Pellory    {3BB6B3A7-36D0-A541-90E4-BC4C74327427}  Every Frame: "
                                      "Bare Bones\n       No edits, no transitions, no special effects.  Just add "
                                      "titles, credits & music.\n"));
    // Styles are listed in order of number, so 52598 comes before 52608.
    EXPECT_LT(styles.out.find("52598"), styles.out.find("52608"));
    EXPECT_EQ(11u, countOf(styles.out, "Every Frame: "));

    // The locale is given in hexadecimal with 0x. The names and descriptions then come in that
    // locale.
    Outcome german = kxhost("styles --locale 0x407" + registry());
    EXPECT_EQ(0, german.status);
    EXPECT_THAT(german.out, HasSubstr("52605  S52605_Harlowe    {BD56627D-2F2C-234A-BAEE-58AC596CAA8A}  Jedes Bild: "
                                      "Körnige Erinnerungen\n"));

    // The registry may come from the environment as well.
    {
        // Without --registry, the registry folder is taken from KX_REGISTRY. The locale here is
        // given in decimal.
        ScopedEnv registryFolder("KX_REGISTRY", path("registry").c_str());
        Outcome fromEnvironment = kxhost("styles --locale 1041");
        EXPECT_THAT(fromEnvironment.out, HasSubstr("52606  S52606_Orrisdale  {815EDEFC-36B4-2240-A1F1-0BC3BCD62651}  "
                                                   "一コマ一コマ、"));
    }

    // Unregistering all eleven modules prints one "unregistered" line for each.
    Outcome unregistered = kxhost("unregister" + registry() + allPlugins());
    EXPECT_EQ(0, unregistered.status) << unregistered.err;
    EXPECT_EQ(11u, countOf(unregistered.out, "unregistered /"));
    // An empty registry is not a failure. It gives status 0 and no listing, with the explanation
    // on standard error.
    Outcome none = kxhost("styles" + registry());
    EXPECT_EQ(0, none.status);
    EXPECT_THAT(none.out, IsEmpty());
    // The message says how to name a registry and where the demo registers.
    EXPECT_THAT(none.err, StartsWith("kxhost: no styles are registered in the registry " + path("registry") +
                                     "\nkxhost: name the registry with --registry DIR or in KX_REGISTRY; "
                                     "scripts/demo.sh registers its plug-ins in /"));
    // The demo folder is checked only at its start and end, because the middle depends on where
    // the build was made.
    EXPECT_THAT(none.err, EndsWith("/build/registry\n"));
}

// A damaged registry is not an empty one: styles and make say so, with the
// file and the code, and fail.
TEST_F(KxhostFiles, ADamagedRegistryIsReportedAsSuch)
{
    // Registering one module is enough to give the hive file content that can be damaged.
    ASSERT_EQ(0, kxhost("register" + registry() + " '" + pluginPath("S52606_Orrisdale") + "'").status);
    const std::string hive = path("registry/HKEY_CLASSES_ROOT.hive");
    std::string image = slurp(hive);
    ASSERT_GT(image.size(), 100u);
    // Flips bits in one byte at the middle of the hive. The size check above keeps that byte well
    // inside the file.
    image[image.size() / 2] ^= 0x5A;
    // Writing back in binary mode with truncation leaves exactly the image that was read, with
    // just that one byte changed.
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << image;
    const std::string damaged = "the registry cannot be read: " + hive +
                                ": 0x800703F1 HRESULT_FROM_WIN32(ERROR_BADDB) (a registry file is damaged; remove or "
                                "restore it)\n";

    // styles must fail with status 1 and the damage message, instead of listing nothing as it does
    // for an empty registry.
    const Outcome styles = kxhost("styles" + registry());
    EXPECT_EQ(1, styles.status);
    EXPECT_EQ("kxhost: " + damaged, styles.err);
    const Outcome make =
        kxhost("make" + registry() + " --style Orrisdale --project '" KX_EXAMPLES_DIR "/demo/project.json' --out '" +
               path("made.xtl") + "'");
    EXPECT_EQ(1, make.status);
    EXPECT_EQ("kxhost: " + damaged, make.err);
    // make stops at the registry before it writes its output.
    EXPECT_FALSE(fs::exists(path("made.xtl")));
}

// Registration goes on past files that fail: each failure is reported, the run ends with status 1,
// and the valid module is still registered.
TEST_F(KxhostFiles, RegistrationGoesOnPastAFileThatIsNotAPlugin)
{
    std::ofstream(path("notes.so")) << "not a library";
    // A text file and the kxhost executable itself both fail to load. The Orrisdale module named
    // after them must still be registered.
    Outcome run = kxhost("register" + registry() + " '" + path("notes.so") + "' '" + KXHOST_PATH + "' '" +
                         pluginPath("S52606_Orrisdale") + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr(path("notes.so") + ": cannot be loaded: "));
    EXPECT_THAT(run.err, HasSubstr(std::string(KXHOST_PATH) + ": cannot be loaded"));
    EXPECT_EQ("registered " + pluginPath("S52606_Orrisdale") + "\n", run.out);
}

// Registers a copy of one module and then deletes the copy, so that the registry names a style
// whose module is gone.
TEST_F(KxhostFiles, AStyleWhoseModuleIsGoneIsReportedAndTheOthersListed)
{
    fs::copy_file(pluginPath("S52605_Harlowe"), path("S52605_Harlowe.so"));
    ASSERT_EQ(0, kxhost("register" + registry() + " '" + path("S52605_Harlowe.so") + "' '" +
                        pluginPath("S52606_Orrisdale") + "'")
                     .status);
    fs::remove(path("S52605_Harlowe.so"));
    Outcome run = kxhost("styles" + registry());
    EXPECT_EQ(1, run.status);
    // The missing module fails the run with status 1. The style is named by its class id, followed
    // by the error code and its meaning.
    EXPECT_EQ("kxhost: style {BD56627D-2F2C-234A-BAEE-58AC596CAA8A}: 0x800401F8 CO_E_DLLNOTFOUND (the class's "
              "module could not be loaded)\n",
              run.err);
    // The style whose module is still there is listed all the same.
    EXPECT_THAT(run.out, HasSubstr("S52606_Orrisdale"));
}

// info prints a plug-in's version resource and type library as text. It is checked through fixed
// lines from both.
TEST(Kxhost, InfoPrintsTheVersionBlockAndTheTypeLibrary)
{
    Outcome run = kxhost("info '" + pluginPath("S52604_Casseril") + "'");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Version block (VERSIONINFO 1)\nFILEVERSION 5,0,0,3\n"));
    EXPECT_THAT(run.out, HasSubstr("VALUE \"FileDescription\", \"S52604_Casseril Module\""));
    EXPECT_THAT(run.out, HasSubstr("VALUE \"OriginalFilename\", \"S52604_Casseril.DLL\""));
    EXPECT_THAT(run.out, HasSubstr("Type library (TYPELIB 1)\n[\n    uuid(1520EF09-7BBD-5241-98E8-5258667F645E),"));
    EXPECT_THAT(run.out, HasSubstr("library S52604_CASSERILLib\n"));
    EXPECT_THAT(run.out, HasSubstr("coclass CasserilText {"));
}

// Two kinds of file are refused with status 1 and different messages: an ELF file that has no
// resources, and a file that is not ELF at all.
TEST(Kxhost, InfoOnAFileWithoutResourcesSaysSo)
{
    Outcome run = kxhost(std::string("info '") + KXHOST_PATH + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("kxhost: " + std::string(KXHOST_PATH) + ": has no resources\n", run.err);
    Outcome text = kxhost("info '" KX_EXAMPLES_DIR "/demo/project.json'");
    EXPECT_EQ(1, text.status);
    EXPECT_THAT(text.err, HasSubstr("not a module (no ELF header)"));
}

// generate writes the project along with a folder of pictures, and check then reads the project
// back.
TEST_F(KxhostFiles, GeneratesAProjectOfTheSizeAsked)
{
    Outcome run = kxhost("generate --videos 7 --pictures 3 --music-seconds 95 --seed 4 --out '" +
                         path("small.json") + "'");
    ASSERT_EQ(0, run.status) << run.err;
    // The picture folder is named after the project's stem with "-pictures" added. Pictures are
    // numbered from 1 with four digits.
    EXPECT_TRUE(fs::is_regular_file(path("small-pictures/picture-0003.png")));

    Outcome check = kxhost("check '" + path("small.json") + "'");
    ASSERT_EQ(0, check.status) << check.err;
    EXPECT_THAT(check.out, HasSubstr("Media: 10 (7 videos, 3 pictures)"));
    EXPECT_THAT(check.out, HasSubstr("Music: 1 source, 95.00 s, "));
    EXPECT_THAT(check.out, HasSubstr("\"Intro\""));
    EXPECT_THAT(check.out, HasSubstr("\"Outro\""));
    EXPECT_THAT(check.out, HasSubstr("highlight"));
    // No section may be printed with an intensity of 0.
    EXPECT_THAT(check.out, Not(HasSubstr("intensity 0,")));
    // check shows the seed the project was generated with.
    EXPECT_THAT(check.out, HasSubstr("seed 4"));
}

// The same arguments must give a byte-identical project and pictures, even when no --seed is
// given. A different seed must give a different project.
TEST_F(KxhostFiles, TheSameArgumentsGiveTheSameProject)
{
    const std::string arguments = "generate --videos 20 --pictures 5 --music-seconds 300 --out ";
    // Each run gets its own folder, so that the three picture folders stay apart.
    for (const char* folder : {"first", "second", "third"})
        fs::create_directory(path(folder));
    ASSERT_EQ(0, kxhost(arguments + "'" + path("first/p.json") + "'").status);
    ASSERT_EQ(0, kxhost(arguments + "'" + path("second/p.json") + "'").status);
    ASSERT_EQ(0, kxhost(arguments + "'" + path("third/p.json") + "' --seed 2").status);
    const std::string first = slurp(path("first/p.json"));
    EXPECT_TRUE(first == slurp(path("second/p.json")));
    EXPECT_FALSE(first == slurp(path("third/p.json")));
    // One picture is compared to show that the pictures repeat as well, not only the JSON.
    EXPECT_TRUE(slurp(path("first/p-pictures/picture-0005.png")) == slurp(path("second/p-pictures/picture-0005.png")));
}

// A thousand media with an hour of music must still come out small enough for the host to read.
TEST_F(KxhostFiles, AThousandMediaForAnHourFitWhatTheHostReads)
{
    ASSERT_EQ(0, kxhost("generate --videos 800 --pictures 200 --music-seconds 3600 --out '" + path("big.json") +
                        "'")
                     .status);
    Outcome check = kxhost("check '" + path("big.json") + "'");
    ASSERT_EQ(0, check.status) << check.err;
    EXPECT_THAT(check.out, HasSubstr("Media: 1000 (800 videos, 200 pictures)"));
    EXPECT_THAT(check.out, HasSubstr("Music: 1 source, 3600.00 s, "));
}

// What shows that a file was written again: the file itself (its inode) and
// when it was last written.
std::string writtenState(const std::string& path)
{
    struct stat info {};
    // A missing file gives "none", so creating the file also counts as writing it again.
    if (stat(path.c_str(), &info) != 0)
        return "none";
    // A rename into place brings a new inode, and a write in place changes the modification time,
    // down to the nanosecond. Either one changes the string.
    return std::to_string(info.st_ino) + " at " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// Runs kxhost with the arguments, as a shell reads them, and stops it with
// SIGTERM once `watched` has been written again (at once when it is empty),
// unless it ends first; its standard output goes to `log`. The status waitpid
// gives.
int runStopped(const std::string& arguments, const std::string& watched, const std::string& log)
{
    // The state is taken before the spawn, so that a write just after the start is still seen.
    const std::string before = watched.empty() ? "" : writtenState(watched);
    // The shell becomes kxhost, which the signal then reaches.
    const std::string command = "exec '" KXHOST_PATH "' " + arguments + " >'" + log + "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = -1;
    // posix_spawn returns an error number. If the spawn fails, -1 is returned in place of a
    // status.
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    // Bounded, so that a run that never writes the file fails the test
    // instead of holding it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    // Polls every 100 microseconds until the watched file's state changes, the child ends, or two
    // minutes have passed. When watched is empty, it does not wait at all.
    while (!watched.empty() && !ended && writtenState(watched) == before && std::chrono::steady_clock::now() < giveUp) {
        // With WNOHANG, waitpid returns at once. The child counts as ended only when waitpid
        // returns its pid; by then status is filled in and the child has been reaped.
        ended = waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // A child that has already been reaped is not signalled, since its pid may by then belong to
    // another process.
    if (!ended) {
        kill(child, SIGTERM);
        // The blocking wait reaps the child. The status shows either termination by SIGTERM or a
        // normal exit, if the child finished before the signal came.
        waitpid(child, &status, 0);
    }
    return status;
}

// Builds the path of a picture whose index counts from 0 but whose name counts from 1, so index 0
// gives folder/picture-0001.png. 32 bytes hold the name for any int.
std::string pictureFile(const std::string& folder, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/picture-%04d.png", index + 1);
    return folder + name;
}

// generate stopped at any moment leaves every picture whole and, in place, a
// project that names only whole pictures: regenerating over an earlier
// project of the same name (here the same size, another seed) leaves that
// project or the new one, and the earlier project keeps its pictures, which
// are replaced by the same pictures whole. The stop comes once a chosen
// picture was written (seen by its file changing), at moments spread over
// the run; a run that ends first, on a busy machine, is one more moment.
TEST_F(KxhostFiles, AStoppedGenerationLeavesWholePicturesAndASoundProject)
{
    // Must match the --pictures count in the command below.
    constexpr int kPictures = 200;
    // A music length of 0 means no music.
    const std::string size = "generate --videos 60 --pictures 200 --music-seconds 0 --out ";
    fs::create_directory(path("whole"));
    // A full run with seed 2, in a folder of its own, gives the later project and the reference
    // pictures that each stopped run is compared with.
    ASSERT_EQ(0, kxhost(size + "'" + path("whole/p.json") + "' --seed 2").status);
    const std::string later = slurp(path("whole/p.json"));
    std::vector<std::string> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(slurp(pictureFile(path("whole/p-pictures"), i)));
    // The earlier project is made with the default seed, at the very name the stopped runs
    // regenerate over.
    ASSERT_EQ(0, kxhost(size + "'" + path("p.json") + "'").status);
    const std::string earlier = slurp(path("p.json"));
    // The two projects must differ, or the check that the project is one or the other would prove
    // nothing.
    ASSERT_NE(earlier, later);

    const std::string regenerate = size + "'" + path("p.json") + "' --seed 2";
    // The picture whose writing is awaited; -1 for none.
    for (int moment : {-1, 0, 40, 80, 120, 160, kPictures - 1}) {
        // A moment of -1 gives an empty watched name, so the run is stopped at once. Other moments
        // wait for that picture's file to change first.
        const std::string watched = moment < 0 ? "" : pictureFile(path("p-pictures"), moment);
        const int status = runStopped(regenerate, watched, path("generate.log"));
        // The run must either finish normally or be killed by SIGTERM. A crash or any other signal
        // fails the test.
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                    (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
            << "moment " << moment << ": status " << status;
        // cut counts the pictures that differ from the seed-2 references. It must be 0 even though
        // the earlier project used the default seed, so the pictures must not depend on the seed.
        int cut = 0;
        for (int i = 0; i < kPictures; ++i)
            cut += slurp(pictureFile(path("p-pictures"), i)) != pictures[static_cast<size_t>(i)];
        EXPECT_EQ(0, cut) << "moment " << moment << ": pictures not whole";
        const std::string project = slurp(path("p.json"));
        // The project must be exactly the earlier one or the later one, never a mixture of the
        // two.
        EXPECT_TRUE(project == earlier || project == later) << "moment " << moment;
        const Outcome check = kxhost("check '" + path("p.json") + "'");
        EXPECT_EQ(0, check.status) << "moment " << moment << ": " << check.err;
        // No hidden file, such as one a write keeps beside its target, may remain after a stop.
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << "moment " << moment << ": left behind";
    }
}

// A FIFO named as a picture or an output is refused at once, not opened (it
// would wait for a writer or a reader for ever); a hang shows as status 124.
TEST_F(KxhostFiles, APipeNamedAsAPictureOrAnOutputIsRefusedWithoutWaiting)
{
    // Makes the FIFO readable and writable by the owner only.
    ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0600));
    std::ofstream(path("piped.json")) << R"({"media": [{"type": "picture", "path": "pipe"}]})";
    const std::string refused = ": media[0].path: picture file not found: " + path("pipe") + " is not a regular file\n";
    // The "timeout 20" prefix bounds the run. A hang would end as status 124 and so fail the
    // expectation of status 1.
    const Outcome check = kxhost("check '" + path("piped.json") + "'", RunAs{"", "timeout 20", ""});
    EXPECT_EQ(1, check.status);
    EXPECT_EQ("kxhost: " + path("piped.json") + refused, check.err);
    const Outcome make =
        kxhost("make --style Fennick --project '" + path("piped.json") + "' --out '" + path("made.xtl") + "'",
               RunAs{"", "timeout 20", ""});
    EXPECT_EQ(1, make.status);
    EXPECT_EQ("kxhost: " + path("piped.json") + refused, make.err);

    std::ofstream(path("plain.json")) << R"({"media": []})";
    for (const char* option : {"--out", "--svg", "--summary-json"}) {
        // When the option is --out itself, no second --out is added. For the other two options a
        // regular --out is given, so only the pipe is at fault.
        const std::string out = std::string(option) == "--out" ? "" : " --out '" + path("made.xtl") + "'";
        const Outcome run = kxhost("make --style Fennick --project '" + path("plain.json") + "'" + out + " " + option +
                                       " '" + path("pipe") + "'",
                                   RunAs{"", "timeout 20", ""});
        EXPECT_EQ(1, run.status) << option;
        // Each option is refused with the same message, without opening the pipe.
        EXPECT_EQ("kxhost: cannot write " + path("pipe") + ": not a regular file\n", run.err) << option;
    }
}

// A make never writes over its own project, nor one output over another,
// under whatever name the file is given; it refuses before anything is made.
TEST_F(KxhostFiles, AMakeWhoseOutputsNameItsProjectOrEachOtherIsRefused)
{
    // The hard link gives the project a second name, which comparing path strings would not catch.
    fs::copy_file(KX_EXAMPLES_DIR "/project-example.json", path("project.json"));
    fs::create_hard_link(path("project.json"), path("alias.json"));
    fs::create_directory(path("sub"));
    const std::string project = slurp(path("project.json"));
    const struct {
        std::string outputs;
        const char* message;
    } cases[] = {
        {"--out '" + path("project.json") + "'", "--project and --out name the same file"},
        {"--out '" + path("alias.json") + "'", "--project and --out name the same file"},
        {"--out '" + path("made.xtl") + "' --svg '" + path("sub/../made.xtl") + "'",
         "--out and --svg name the same file"},
        {"--out '" + path("made.xtl") + "' --summary-json '" + path("made.svg") + "' --svg '" + path("made.svg") + "'",
         "--summary-json and --svg name the same file"},
    };
    for (const auto& c : cases) {
        // A make whose outputs collide is refused with status 2, as for wrong use.
        const Outcome run = kxhost("make --style Fennick --project '" + path("project.json") + "' " + c.outputs);
        EXPECT_EQ(2, run.status) << c.outputs;
        EXPECT_THAT(run.err, StartsWith("kxhost: " + std::string(c.message))) << c.outputs;
    }
    // The project must be unchanged and no output made, whatever the case.
    EXPECT_EQ(project, slurp(path("project.json")));
    EXPECT_FALSE(fs::exists(path("made.xtl")));
}

// scramble writes as make does: the output's kind checked before anything is
// read, the file whole or not at all, never over its input under any name.
// Each refused run leaves the input and the file before as they were, and
// nothing beside them; a FIFO is refused without waiting (a hang shows as
// status 124).
TEST_F(KxhostFiles, ScrambleWritesWholeOrNotAtAllAndNeverOverItsInput)
{
    // 8000 spaces make the input larger than ulimit -f 2 lets a file grow, whether the shell
    // counts in 512-byte or 1024-byte blocks.
    const std::string text = "<?xml version=\"1.0\"?>\n<properties>" + std::string(8000, ' ') + "</properties>\n";
    std::ofstream(path("plain.xml")) << text;
    // before.xml is the file an output would replace. It must keep its text after every refused
    // run.
    std::ofstream(path("before.xml")) << "the file before";
    ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0600));
    fs::create_hard_link(path("plain.xml"), path("hard.xml"));
    fs::create_symlink(path("plain.xml"), path("soft.xml"));
    fs::create_directory(path("sub"));
    const struct {
        const char* name;
        std::string out;
        RunAs as;
        std::string said;
    } cases[] = {
        {"a FIFO",
         path("pipe"),
         {"", "timeout 20", ""},
         "kxhost: cannot write " + path("pipe") + ": not a regular file"},
        {"a file-size limit",
         path("before.xml"),
         {"ulimit -f 2", "", ""},
         "kxhost: cannot write " + path("before.xml")},
        {"the input", path("plain.xml"), {}, "name the same file"},
        {"a hard link to the input", path("hard.xml"), {}, "name the same file"},
        {"a symbolic link to the input", path("soft.xml"), {}, "name the same file"},
        {"the input by another spelling", path("sub/../plain.xml"), {}, "name the same file"},
    };
    // For scramble every refusal, including the same-file cases, gives status 1.
    for (const auto& c : cases) {
        const Outcome run = kxhost("scramble '" + path("plain.xml") + "' '" + c.out + "'", c.as);
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.said)) << c.name;
        EXPECT_EQ(text, slurp(path("plain.xml"))) << c.name;
        EXPECT_EQ("the file before", slurp(path("before.xml"))) << c.name;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name << ": left behind";
    }
}

// A name in /proc, as /dev/stdout leads to, is whatever standard output is
// open on: here a log it is appended to, which an output put in place there
// would replace, its earlier lines lost.
TEST_F(KxhostFiles, NoCommandWritesThroughProcOverWhatItsOutputIsAppendedTo)
{
    std::ofstream(path("in.xml")) << "<properties/>\n";
    // A symbolic link to /dev/stdout is a third way of naming standard output.
    fs::create_symlink("/dev/stdout", path("stdout-link"));
    const std::string generate = "generate --videos 1 --pictures 0 --music-seconds 10 --out ";
    const std::string scramble = "scramble '" + path("in.xml") + "' ";
    const struct {
        const char* name;
        std::string arguments;
        std::string out;
    } cases[] = {
        {"a project to standard output", generate + "/dev/stdout", "/dev/stdout"},
        {"a project to standard output's descriptor", generate + "/proc/self/fd/1", "/proc/self/fd/1"},
        {"a scrambled description to standard output", scramble + "/dev/stdout", "/dev/stdout"},
        {"a scrambled description through a link to standard output", scramble + "'" + path("stdout-link") + "'",
         path("stdout-link")},
    };
    const std::string log = "the lines before\n";
    for (const auto& c : cases) {
        // The log is rewritten before each case, holding the lines that an output put in its place
        // would lose.
        std::ofstream(path("build.log")) << log;
        // Here standard output goes to the log, and the fourth RunAs field is set, which by the
        // test's own comment means it is appended to.
        const Outcome run = kxhost(c.arguments, {"", "timeout 20", path("build.log"), true});
        EXPECT_EQ(1, run.status) << c.name;
        // The error names the output as the user gave it, then says that it leads through /proc.
        EXPECT_THAT(run.err, HasSubstr(c.out + ": it leads through /proc")) << c.name;
        EXPECT_EQ(log, slurp(path("build.log"))) << c.name;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name << ": left behind";
    }
}

// Names come from the user's files: what check prints shows a control
// character as an escape, so that none reaches the terminal.
TEST_F(KxhostFiles, CheckShowsControlCharactersEscaped)
{
    std::ofstream(path("escapes.json"))
        << R"({"media": [{"type": "video", "path": "a\u001b[31mred.mp4", "duration": 10,)"
           R"( "slices": [{"start": 0, "end": 10}]}],)"
           R"( "music": {"sources": ["m.mp3"], "length": 60,)"
           R"( "sections": [{"name": "bell\u0007", "times": [0, 0, 0, 5, 6, 6]}]}})";
    const Outcome run = kxhost("check '" + path("escapes.json") + "'");
    EXPECT_EQ(0, run.status) << run.err;
    // Control characters are shown as \x followed by two uppercase hex digits.
    EXPECT_THAT(run.out, HasSubstr("a\\x1B[31mred.mp4"));
    EXPECT_THAT(run.out, HasSubstr("\"bell\\x07\""));
    // No raw ESC or BEL byte may appear anywhere in what check prints.
    EXPECT_EQ(std::string::npos, run.out.find_first_of("\x1B\x07"));
}

TEST_F(KxhostFiles, GenerationRefusesSizesItCannotMake)
{
    // Bad values are refused with status 1, and malformed arguments with status 2, as for wrong
    // use.
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"--videos 2 --pictures 0 --music-seconds 0.5", 1, "the music's length must be 0 (no music) or 1"},
        {"--videos 2 --pictures 0 --music-seconds nan", 1, "the music's length must be 0 (no music) or 1"},
        // Just over the limit, and far over it: refused before anything is made.
        {"--videos 31000 --pictures 0 --music-seconds 0", 1, "the host reads at most 67108864"},
        {"--videos 50000 --pictures 50000 --music-seconds 1000000", 1, "the host reads at most 67108864"},
        {"--videos -1 --pictures 0 --music-seconds 0", 2, "--videos must be a whole number from 0 to 100000"},
        {"--videos 2 --pictures 0 --music-seconds ten", 2, "--music-seconds must be a number of seconds"},
    };
    for (const auto& c : cases) {
        // Every case writes to the same name, so the check below also shows that nothing was left
        // by an earlier case.
        Outcome run = kxhost(std::string("generate ") + c.arguments + " --out '" + path("refused.json") + "'");
        EXPECT_EQ(c.status, run.status) << c.arguments;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
        // No project file is made in any case.
        EXPECT_FALSE(fs::exists(path("refused.json"))) << c.arguments;
    }
}

// The size is refused from an estimate, before any of it is built: within a
// memory bound far below what building it would take. (The sanitizers' own
// memory does not fit such a bound.)
TEST_F(KxhostFiles, GenerationRefusesAHugeSizeBeforeBuildingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    // Address sanitizer runs are skipped, because its shadow memory alone exceeds the bound.
    GTEST_SKIP() << "a memory bound does not hold the address sanitizer's shadow memory";
#endif
    // ulimit -v 300000 caps virtual memory at about 300 MB, counted in kilobytes. The refusal must
    // come well within that bound.
    const Outcome run =
        kxhost("generate --videos 100000 --pictures 0 --music-seconds 0 --out '" + path("refused.json") + "'",
               RunAs{"ulimit -v 300000", "", ""});
    EXPECT_EQ(1, run.status) << run.err;
    // The message gives the estimated size, which is why it says "about".
    EXPECT_THAT(run.err, HasSubstr("kxhost: a project of that size would take about "));
    EXPECT_FALSE(fs::exists(path("refused.json")));
}

} // namespace
