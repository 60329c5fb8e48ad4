// kxhost title as a user runs it, for every deliverable: the title and the
// credits each style's own folder describes, their timelines checked, their
// summaries and drawings; and the host's own settings over a description.
#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"
#include "tests/host/summaryjson.h"
#include "tests/support/scopedenv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

const char* const kModules[] = {"S52598_Pellory",   "S52599_Mirandel", "S52600_Wendlow",  "S52601_Tamblin",
                                "S52602_Dorrance",  "S52603_Quenby",   "S52604_Casseril", "S52605_Harlowe",
                                "S52606_Orrisdale", "S52607_Lisket",   "S52608_Fennick"};

// What one sequence of a style's folder holds.
struct Expected {
    const char* style;
    bool credits;
    double length;
    const char* background;
    // In the background's source; empty for a colour.
    const char* source;
    std::set<std::string> tables;
    const char* foreground;
    std::vector<std::string> effects;
    // The file name of the audio clip; empty for none.
    const char* audio;
};

const std::set<std::string> kFade = {"TextFade"};
const std::set<std::string> kColourExchange = {"TextFade",    "TextColorR",  "TextColorG", "TextColorB",
                                               "BkgndColorR", "BkgndColorG", "BkgndColorB"};

class KxhostTitle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("kxhost-title-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::string plugins;
        for (const char* module : kModules)
            plugins += " '" + pluginPath(module) + "'";
        const Outcome registered = kxhost("register" + registry() + plugins);
        ASSERT_EQ(0, registered.status) << registered.err;
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static std::string path(const std::string& name) { return (folder_ / name).string(); }
    static std::string registry() { return " --registry '" + path("registry") + "'"; }

    Outcome title(const std::string& arguments)
    {
        return kxhost("title" + registry() + " --out '" + path("title.xtl") + "' --summary-json '" +
                      path("title.json") + "' " + arguments);
    }
    rapidjson::Document summary() const { return parsedJson(slurp(path("title.json"))); }

    static fs::path folder_;
};

fs::path KxhostTitle::folder_;

TEST_F(KxhostTitle, EveryStyleRendersTheTitleAndCreditsItsFolderDescribes)
{
    const std::vector<Expected> cases = {
        {"Pellory", false, 4.5, "colour", "", kFade, "", {}, ""},
        {"Pellory", true, 6, "colour", "", kFade, "", {}, ""},
        {"Mirandel", false, 5, "picture", "dawn.png", kFade, "", {}, "chime.wav"},
        {"Mirandel", true, 7, "colour", "", kFade, "", {}, "chime.wav"},
        {"Wendlow", false, 6, "picture", "sky.png", {"TextFade", "CharHeight"}, "", {}, ""},
        {"Wendlow", true, 8, "colour", "", {"TextFade", "CharHeight"}, "", {}, ""},
        {"Tamblin", false, 5, "animation", "pulse.tsk", kFade, "", {}, "beat.wav"},
        {"Tamblin", true, 6, "colour", "", {"TextFade", "TextString"}, "", {}, "beat.wav"},
        {"Dorrance", false, 5, "picture", "letterbox.png", kFade, "", {"Cinema"}, ""},
        {"Dorrance", true, 7, "colour", "", {"TextFade", "CharHeight"}, "", {}, ""},
        {"Quenby", false, 4, "colour", "", {"TextFade", "TextString"}, "stripes.tsk", {}, ""},
        {"Quenby", true, 4, "colour", "", {"TextFade", "CharHeight"}, "", {}, ""},
        {"Casseril", false, 5, "picture", "velvet.png", kFade, "", {}, ""},
        {"Casseril", true, 7, "colour", "", kColourExchange, "", {}, ""},
        {"Harlowe", false, 5, "effect stack", "Grainy, MChrome", kFade, "", {}, "projector.wav"},
        {"Harlowe", true, 7, "effect stack", "Grainy", kFade, "", {}, "projector.wav"},
        {"Orrisdale", false, 6, "animation", "countdown.tsk", kFade, "", {"OldMovie"}, "projector.wav"},
        {"Orrisdale", true, 7, "effect stack", "OldMovie", kFade, "", {}, "projector.wav"},
        {"Lisket", false, 4.5, "colour", "", {}, "", {}, ""},
        {"Lisket", true, 6, "colour", "", {}, "", {}, ""},
        {"Fennick", false, 5, "picture", "silver.png", kFade, "", {}, ""},
        {"Fennick", true, 7, "colour", "", kColourExchange, "", {}, ""},
    };
    for (const Expected& c : cases) {
        const std::string name = std::string(c.style) + (c.credits ? " credits" : " title");
        const Outcome run = title(std::string("--style ") + c.style + (c.credits ? " --credits" : ""));
        ASSERT_EQ(0, run.status) << name << "\n" << run.out << run.err;
        const rapidjson::Document json = summary();
        EXPECT_TRUE(at(json, "structureProblems").Empty()) << name;
        EXPECT_DOUBLE_EQ(c.length, number(at(json, "length"))) << name;
        EXPECT_EQ(c.background, text(at(at(json, "background"), "kind"))) << name;
        EXPECT_THAT(text(at(at(json, "background"), "source")), HasSubstr(c.source)) << name;
        std::set<std::string> tables;
        for (const auto& table : at(json, "tables").GetObject())
            tables.insert(text(table.name));
        EXPECT_EQ(c.tables, tables) << name;
        EXPECT_EQ(c.foreground, text(at(json, "foreground"))) << name;
        EXPECT_EQ(c.effects, texts(at(json, "effects"))) << name;
        if (*c.audio)
            EXPECT_EQ(c.audio, fs::path(text(at(at(json, "audioClip"), "file"))).filename()) << name;
        else
            EXPECT_TRUE(at(json, "audioClip").IsNull()) << name;
        EXPECT_THAT(text(at(at(json, "style"), "textObject")), HasSubstr("Text")) << name;
    }
}

TEST_F(KxhostTitle, TheHostsSettingsReplaceTheDescriptionsAndTheDrawingShowsTheText)
{
    const Outcome run = title("--style Fennick --text 'Summer 2026' --color 0xFF0000 --background-color 0xFF0000FF "
                              "--font '-40,0,0,0,700,0,0,0,0,3,2,1,34,Verdana' --svg '" +
                              path("title.svg") + "'");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Background:   colour 0xFF0000FF\n"
                                   "Text:         {Summer 2026} in -40,0,0,0,700,0,0,0,0,3,2,1,34,Verdana, "
                                   "colour 0xFF0000\n"));
    EXPECT_THAT(run.out, HasSubstr("Structure:    passes the timeline's structure check\n"));
    const rapidjson::Document json = summary();
    std::vector<std::string> calls;
    for (const Json& call : at(json, "calls").GetArray())
        calls.push_back(text(at(call, "call")) + " " + text(at(call, "hresult")));
    EXPECT_EQ((std::vector<std::string>{"CoCreateInstance 0x00000000", "IKXText::GetInfo 0x00000000",
                                        "IKXText2::SetLocale 0x00000000", "IKXText::SetParamType 0x00000000",
                                        "IKXText::SetString 0x00000000", "IKXText::SetFont 0x00000000",
                                        "IKXText::SetColor 0x00000000", "IKXText::SetBkColor 0x00000000",
                                        "IKXText::SetTimelineFormat 0x80004003", "IKXText::RenderText 0x00000000",
                                        "IKXText::GetDuration 0x00000000"}),
              calls);
    XmlDocument drawing(utf8ToWide(path("title.svg")), u"/svg");
    EXPECT_EQ(u"svg", drawing.root.name());
    const std::string svg = slurp(path("title.svg"));
    for (const char* shown : {"{Summer 2026}", "opacity", "text over time", "Fennick (S52608_Fennick)"})
        EXPECT_THAT(svg, HasSubstr(shown));
    XmlDocument timeline(utf8ToWide(path("title.xtl")), u"/timeline");
    EXPECT_EQ(u"timeline", timeline.root.name());
}

TEST_F(KxhostTitle, AnEmptyTextOrAnUnknownStyleFailsAndSaysWhy)
{
    Outcome run = title("--style Lisket --text ''");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("IKXText::RenderText rendered nothing: the text is empty"));
    run = title("--style Nobody");
    EXPECT_EQ(1, run.status);
    run = title("--style Lisket --image a.png --video b.avi");
    EXPECT_EQ(2, run.status);
    EXPECT_THAT(run.err, HasSubstr("one of --background-color, --image and --video"));
}

// The text comes from the command line: what title prints shows a control
// character as an escape, as check does, so that none reaches the terminal.
TEST_F(KxhostTitle, TheTextShowsControlCharactersEscaped)
{
    const Outcome run = title("--style Lisket --text 'a\x1B[31mred'");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Text:         {a\\x1B[31mred} in "));
    EXPECT_EQ(std::string::npos, run.out.find('\x1B'));
}

// A copy of Lisket, registered from the test's folder, so that a style folder
// that an output reached would be the copy's.
class KxhostOutputs : public KxhostFolderTest {
protected:
    KxhostOutputs() : KxhostFolderTest("kxhost-outputs") {}
    void SetUp() override
    {
        fs::create_directories(path("plugins"));
        fs::copy(pluginPath("S52607_Lisket"), path("plugins/S52607_Lisket.so"));
        fs::copy(fs::path(pluginPath("S52607_Lisket")).parent_path() / "S52607_Lisket", styleFolder());
        const Outcome registered = kxhost("register" + registry() + " '" + path("plugins/S52607_Lisket.so") + "'");
        ASSERT_EQ(0, registered.status) << registered.err;
        description_ = slurp(styleFolder() + "/S52607_Lisket_Title.xml");
        ASSERT_FALSE(description_.empty());
    }
    std::string styleFolder() const { return path("plugins/S52607_Lisket"); }

    std::string description_;
};

// title checks every output before it renders, as make does, with make's
// helper: one path for two outputs (or for an input and an output) is a wrong
// command line; a FIFO is refused without waiting (a hang shows as status
// 124); no output may lie in the style folder, under any name. Nothing is
// written then, not even the timeline.
TEST_F(KxhostOutputs, EveryOutputIsCheckedBeforeAnythingIsMade)
{
    ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0600));
    fs::create_directory_symlink(styleFolder(), path("linked"));
    const std::string video = path("background.mp4");
    std::ofstream(video) << "the footage";
    fs::create_symlink(video, path("video-link.json"));
    const std::string out = " --out '" + path("made.xtl") + "'";
    const struct {
        const char* name;
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"one file for the timeline and the drawing", "title" + out + " --svg '" + path("made.xtl") + "'", 2,
         "kxhost: --out and --svg name the same file"},
        {"one file for the timeline and the summary", "title" + out + " --summary-json '" + path("made.xtl") + "'", 2,
         "kxhost: --out and --summary-json name the same file"},
        {"the background picture as the timeline", "title" + out + " --image '" + path("made.xtl") + "'", 2,
         "kxhost: --image and --out name the same file"},
        {"the background video as the timeline", "title --video '" + video + "' --out '" + video + "'", 2,
         "kxhost: --video and --out name the same file"},
        {"a link to the background video as the summary",
         "title" + out + " --video '" + video + "' --summary-json '" + path("video-link.json") + "'", 2,
         "kxhost: --video and --summary-json name the same file"},
        {"a FIFO for the drawing", "title" + out + " --svg '" + path("pipe") + "'", 1,
         "kxhost: cannot write " + path("pipe") + ": not a regular file\n"},
        {"the title's own description", "title --out '" + styleFolder() + "/S52607_Lisket_Title.xml'", 1,
         "kxhost: cannot write " + styleFolder() + "/S52607_Lisket_Title.xml: it lies in the style folder"},
        {"the style folder through a link", "title" + out + " --summary-json '" + path("linked/made.json") + "'", 1,
         "kxhost: cannot write " + path("linked/made.json") + ": it lies in the style folder"},
        {"a make's timeline in the style folder",
         "make --project '" KX_EXAMPLES_DIR "/demo/project.json' --out '" + styleFolder() + "/made.xtl'", 1,
         "kxhost: cannot write " + styleFolder() + "/made.xtl: it lies in the style folder"},
    };
    for (const auto& c : cases) {
        const Outcome run = kxhost(c.arguments + registry() + " --style Lisket", RunAs{"", "timeout 20", ""});
        EXPECT_EQ(c.status, run.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.err, StartsWith(c.said)) << c.name;
        EXPECT_FALSE(fs::exists(path("made.xtl"))) << c.name;
        EXPECT_EQ(description_, slurp(styleFolder() + "/S52607_Lisket_Title.xml")) << c.name;
        EXPECT_EQ("the footage", slurp(video)) << c.name;
        for (const auto& entry : fs::directory_iterator(styleFolder()))
            EXPECT_THAT(entry.path().filename().string(), StartsWith("S52607_Lisket_")) << c.name;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name << ": left behind";
    }
}

// Every file under the folder by its name, with what shows a change: the
// file itself (its inode), its size and when it was last written, or where a
// link leads; so that a run that made, replaced, wrote or removed anything
// there shows, without reading the plug-in's tens of megabytes each time.
std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string& seen = files[entry.path().lexically_relative(folder).string()];
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0)
            seen = "gone";
        else if (S_ISLNK(info.st_mode))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else
            seen = "inode " + std::to_string(info.st_ino) + ", " + std::to_string(info.st_size) + " bytes, written " +
                   std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
}

// No output is a file the command reads, whatever name leads to it: not a
// medium or music file of the project (existing or only named), not a file in
// the registry's folder, not the plug-in module, and not standard output or a
// descriptor, which lead through /proc to whatever kxhost has open
// (here a log that standard output is appended to: a write there would have
// replaced the log and lost the summary printed after it). Each is refused
// before anything is made, and every file in the folder stays as it was.
TEST_F(KxhostOutputs, NoOutputIsAFileTheCommandReads)
{
    for (const char* folder : {"pictures", "clips", "music"})
        fs::create_directory(path(folder));
    fs::copy_file(KX_EXAMPLES_DIR "/demo/pictures/harbour-sunset.png", path("pictures/harbour.png"));
    std::ofstream(path("clips/arrival.mp4")) << "the footage";
    std::ofstream(path("music/song.mp3")) << "the music";
    std::ofstream(path("build.log")) << "the lines logged before\n";
    std::ofstream(path("project.json")) << R"({"media": [
        {"type": "video", "path": "clips/arrival.mp4", "duration": 20, "slices": [{"start": 0, "end": 20}]},
        {"type": "picture", "path": "pictures/harbour.png"},
        {"type": "video", "path": "clips/unmade.mp4", "duration": 20, "slices": [{"start": 0, "end": 20}]}],
        "music": {"sources": ["music/song.mp3"], "length": 60}})";
    fs::create_symlink(path("pictures/harbour.png"), path("picture-link.png"));
    fs::create_hard_link(path("music/song.mp3"), path("song-alias.mp3"));
    fs::create_symlink("/dev/stdout", path("stdout-link"));
    const std::string make = "make --project '" + path("project.json") + "'";
    const std::string out = " --out '" + path("made.xtl") + "'";
    const std::string hive = path("registry/HKEY_CLASSES_ROOT.hive");
    const std::string module = path("plugins/S52607_Lisket.so");
    // A hang shows as status 124. Standard output goes to the log where the
    // row says so, so that a refusal that failed harms the test's own file.
    const RunAs caught{"", "timeout 20", ""};
    const RunAs toLog{"", "timeout 20", path("build.log"), true};
    const struct {
        const char* name;
        std::string arguments;
        std::string said;
        RunAs as;
    } cases[] = {
        {"a picture of the project as the timeline", make + " --out '" + path("pictures/harbour.png") + "'",
         "kxhost: cannot write " + path("pictures/harbour.png") + ": it is the project's medium ", caught},
        {"a link to a picture as the drawing", make + out + " --svg '" + path("picture-link.png") + "'",
         "kxhost: cannot write " + path("picture-link.png") + ": it is the project's medium ", caught},
        {"a video not yet made as the summary", make + out + " --summary-json '" + path("clips/unmade.mp4") + "'",
         "kxhost: cannot write " + path("clips/unmade.mp4") + ": it is the project's medium ", caught},
        {"a hard link to the music as the timeline", make + " --out '" + path("song-alias.mp3") + "'",
         "kxhost: cannot write " + path("song-alias.mp3") + ": it is the project's music file ", caught},
        {"a registry hive as a make's summary", make + out + " --summary-json '" + hive + "'",
         "kxhost: cannot write " + hive + ": it lies in the registry folder ", caught},
        {"a registry hive as the title's timeline", "title --out '" + hive + "'",
         "kxhost: cannot write " + hive + ": it lies in the registry folder ", caught},
        {"a new file in the registry's folder", "title" + out + " --svg '" + path("registry/made.svg") + "'",
         "kxhost: cannot write " + path("registry/made.svg") + ": it lies in the registry folder ", caught},
        {"the plug-in module as the title's timeline", "title --out '" + module + "'",
         "kxhost: cannot write " + module + ": it is the plug-in module ", caught},
        {"the plug-in module as a make's drawing", make + out + " --svg '" + module + "'",
         "kxhost: cannot write " + module + ": it is the plug-in module ", caught},
        {"standard output appended to a log", "title --out /dev/stdout",
         "kxhost: cannot write /dev/stdout: it leads through /proc", toLog},
        {"standard output's descriptor", make + " --out /proc/self/fd/1",
         "kxhost: cannot write /proc/self/fd/1: it leads through /proc", toLog},
        {"a link to standard output", "title" + out + " --summary-json '" + path("stdout-link") + "'",
         "kxhost: cannot write " + path("stdout-link") + ": it leads through /proc", toLog},
    };
    const std::map<std::string, std::string> before = filesUnder(folder_);
    for (const auto& c : cases) {
        const Outcome run = kxhost(c.arguments + registry() + " --style Lisket", c.as);
        EXPECT_EQ(1, run.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.err, StartsWith(c.said)) << c.name;
        EXPECT_EQ(before, filesUnder(folder_)) << c.name;
    }
    EXPECT_EQ("the lines logged before\n", slurp(path("build.log")));

    // Folders of those names elsewhere are ordinary folders.
    fs::create_directory(path("proc"));
    fs::create_directory_symlink(path("proc"), path("dev"));
    const Outcome written = kxhost("title" + registry() + " --style Lisket --out '" + path("dev/made.xtl") + "'");
    EXPECT_EQ(0, written.status) << written.err;
    EXPECT_TRUE(fs::is_regular_file(path("proc/made.xtl")));
}

// generate and scramble write nothing in the registry's folder either, under
// any name (their own, a link on the way, a link at the output, the pictures'
// folder): each output is refused where it is made, before it is written, the
// folder stays as it was, and the registry still answers. Neither command
// takes --registry: the folder is the one KX_REGISTRY names.
TEST_F(KxhostOutputs, GenerateAndScrambleWriteNothingInTheRegistryFolder)
{
    const std::string hive = path("registry/HKEY_CLASSES_ROOT.hive");
    std::ofstream(path("plain.xml")) << "<?xml version=\"1.0\"?>\n<properties/>\n";
    fs::create_directory_symlink(path("registry"), path("registry-link"));
    fs::create_symlink(hive, path("hive-link"));
    fs::create_directory_symlink(path("registry"), path("linked-pictures"));
    const ScopedEnv registryFolder("KX_REGISTRY", path("registry").c_str());
    const std::string generate = "generate --videos 2 --pictures 2 --music-seconds 0 --out ";
    const std::string scramble = "scramble '" + path("plain.xml") + "' ";
    const struct {
        const char* name;
        std::string arguments;
        // The output refused.
        std::string output;
    } cases[] = {
        {"a project over the hive", generate + "'" + hive + "'", hive},
        {"a project new in the registry folder", generate + "'" + path("registry/made.json") + "'",
         path("registry/made.json")},
        {"a project through a link to the registry folder", generate + "'" + path("registry-link/made.json") + "'",
         path("registry-link/made.json")},
        {"a project's pictures through a link to the registry folder", generate + "'" + path("linked.json") + "'",
         path("linked-pictures/picture-0001.png")},
        {"a scrambled description over the hive", scramble + "'" + hive + "'", hive},
        {"a scrambled description through a link to the hive", scramble + "'" + path("hive-link") + "'",
         path("hive-link")},
        {"a scrambled description new in the registry folder", scramble + "'" + path("registry/made.xml") + "'",
         path("registry/made.xml")},
    };
    const std::map<std::string, std::string> before = filesUnder(folder_);
    for (const auto& c : cases) {
        const Outcome run = kxhost(c.arguments);
        EXPECT_EQ(1, run.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.err, StartsWith("kxhost: cannot write " + c.output + ": it lies in the registry folder " +
                                        path("registry") + "\n"))
            << c.name;
        EXPECT_EQ(before, filesUnder(folder_)) << c.name;
    }
    const Outcome styles = kxhost("styles");
    EXPECT_EQ(0, styles.status) << styles.err;
    EXPECT_THAT(styles.out, HasSubstr("S52607_Lisket"));
}

// An output named by a symbolic link is written where the link leads, as an
// ordinary write there would be: the file it names is replaced, and the link
// stays as it was. A generated project's pictures go beside the link, where
// the project read by that name finds them.
TEST_F(KxhostOutputs, AnOutputNamedByALinkIsWrittenWhereItLeads)
{
    fs::create_directory(path("elsewhere"));
    std::ofstream(path("plain.xml")) << "<?xml version=\"1.0\"?>\n<properties/>\n";
    const std::string style = registry() + " --style Lisket";
    const struct {
        const char* name;
        // The command, to be followed by the link.
        std::string arguments;
        // What the link leads to, in the folder elsewhere.
        std::string target;
    } cases[] = {
        {"a make's timeline", "make --project '" KX_EXAMPLES_DIR "/demo/project.json'" + style + " --out ", "made.xtl"},
        {"a title's summary", "title --out '" + path("title.xtl") + "'" + style + " --summary-json ", "title.json"},
        {"a generated project", "generate --videos 3 --pictures 4 --music-seconds 0 --out ", "project.json"},
        {"a scrambled description", "scramble '" + path("plain.xml") + "' ", "scrambled.xml"},
    };
    for (const auto& c : cases) {
        const std::string target = path("elsewhere/" + c.target);
        const std::string link = path("link-to-" + c.target);
        std::ofstream(target) << "the file before";
        fs::create_symlink(target, link);
        const Outcome run = kxhost(c.arguments + "'" + link + "'");
        EXPECT_EQ(0, run.status) << c.name << "\n" << run.err;
        EXPECT_EQ(target, fs::is_symlink(link) ? fs::read_symlink(link).string() : "no link") << c.name;
        EXPECT_NE("the file before", slurp(target)) << c.name;
    }
    const Outcome check = kxhost("check '" + path("link-to-project.json") + "'");
    EXPECT_EQ(0, check.status) << check.err;
    EXPECT_THAT(check.out, HasSubstr("Media: 7 (3 videos, 4 pictures)"));
}

} // namespace
