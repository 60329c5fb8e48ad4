// kxhost make as a user runs it: the style found by its name, module or id,
// the summary, the timeline, the JSON summary and the drawing; the options
// that replace the project's preferences; and the failures, each named with
// its HRESULT.
#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"
#include "tests/host/kxhostrun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

const std::string kDemo = KX_EXAMPLES_DIR "/demo/project.json";

// A registry with Fennick and Orrisdale, and a folder for what make writes.
class KxhostMake : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kxhost-make-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        const Outcome registered = kxhost("register" + registry() + " '" + pluginPath("S52608_Fennick") + "' '" +
                                          pluginPath("S52606_Orrisdale") + "'");
        ASSERT_EQ(0, registered.status) << registered.err;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string registry() const { return " --registry '" + path("registry") + "'"; }
    Outcome make(const std::string& arguments, const std::string& project = kDemo)
    {
        return kxhost("make" + registry() + " --project '" + project + "' --out '" + path("made.xtl") + "' " +
                      arguments);
    }

    fs::path folder_;
};

TEST_F(KxhostMake, MakesTheDemoAndSaysWhatTheProductionHolds)
{
    const Outcome run = make("--style Fennick --summary-json '" + path("made.json") + "' --svg '" +
                             path("made.svg") + "'");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Style:        Fennick (S52608_Fennick) {0B924E27-E325-504A-A39F-A8C6EA487A21}\n"
                                   "Project:      " +
                                   fs::path(kDemo).lexically_normal().string() + "\nLength:       5:18.4 (318.43 s)"));
    EXPECT_THAT(run.out, HasSubstr("Segments:     62: 56 video clips, 6 pictures\n"
                                   "Transitions:  57 (fade 19, black fade 19, white fade 19); hard cuts: 4\n"
                                   "Effects:      7: Grayscale over the whole production; pan & zoom 6 on clips\n"));
    EXPECT_THAT(run.out, HasSubstr("Music clips:  7\n"));
    EXPECT_THAT(run.out, HasSubstr("Make status:  0x14 KX_MAKE_NOT_ALL_HL, KX_MAKE_HAD2REPEATMUSIC\n"
                                   "Structure:    sound\n"
                                   "Timeline:     " +
                                   path("made.xtl") + "\nDrawing:      " + path("made.svg") + "\n"));
    // The progress bar, fed by the style's events; the last says it is done.
    EXPECT_THAT(run.err, HasSubstr("ProcessVelvraTimeLine [##############################] 100%\n"));

    XmlDocument timeline(utf8ToWide(path("made.xtl")), u"/timeline");
    EXPECT_EQ(u"timeline", timeline.root.name());
    XmlDocument drawing(utf8ToWide(path("made.svg")), u"/svg");
    EXPECT_EQ(u"svg", drawing.root.name());
    const std::string svg = slurp(path("made.svg"));
    for (const char* shown : {"video track 2", "transition: black fade", "transition: white fade", "hard cut",
                              "effect 1: Grayscale", "music sections", ">Chorus<", ">5:00<"})
        EXPECT_THAT(svg, HasSubstr(shown));

    const nlohmann::json json = nlohmann::json::parse(slurp(path("made.json")));
    EXPECT_EQ("ok", json["result"]);
    EXPECT_TRUE(json["failure"].is_null());
    std::vector<std::string> calls;
    for (const auto& call : json["calls"])
        calls.push_back(call["call"].get<std::string>() + " " + call["name"].get<std::string>());
    EXPECT_THAT(calls, ElementsAreArray({"CoCreateInstance S_OK", "IKXStyle::Initialize S_OK",
                                         "IKXStyle::UpdateStyleData S_OK", "IKXStyle::GetDurations S_OK",
                                         "IKXStyle::Advise S_OK", "IKXStyle::ConstructVelvra S_OK",
                                         "IKXStyle::GetPostMakeStatus S_OK",
                                         "IKXStyle::QueryInterface(IKXMakeStat) S_OK",
                                         "IKXMakeStat::GetMakeStat(1) E_FAIL", "IKXMakeStat::GetMakeStat(2) E_FAIL",
                                         "IKXStyle::SetTimelineFormat S_OK", "IKXStyle::ProcessVelvraTimeLine S_OK",
                                         "IKXStyle::UnAdvise S_OK"}));
    EXPECT_EQ("0x80004005", json["calls"][8]["hresult"]);
    const auto& production = json["production"];
    EXPECT_EQ(62, production["segments"]);
    EXPECT_EQ(6, production["pictures"]);
    EXPECT_EQ(4, production["hardCuts"]);
    EXPECT_EQ((nlohmann::json{{"black fade", 19}, {"fade", 19}, {"white fade", 19}}), production["transitionKinds"]);
    EXPECT_EQ(nlohmann::json::array({"Grayscale"}), production["globalEffects"]);
    EXPECT_EQ(7, production["musicClips"]);
    EXPECT_EQ(7, json["makeStat"]["effects"]);
    EXPECT_EQ(61, json["makeStat"]["transitions"]);
    EXPECT_EQ(0x14, json["makeStatus"]["value"]);
    EXPECT_EQ("S_OK", json["timeline"]["saved"]["name"]);
    EXPECT_TRUE(json["accounting"].empty());
    EXPECT_TRUE(json["structureProblems"].empty());
}

TEST_F(KxhostMake, FindsTheStyleByItsClassModuleOrId)
{
    for (const char* style : {"S52608_Fennick", "fennick", "52608"}) {
        const Outcome run = make(std::string("--style ") + style);
        EXPECT_EQ(0, run.status) << style << run.err;
        EXPECT_THAT(run.out, HasSubstr("Style:        Fennick (S52608_Fennick) ")) << style;
    }
    const Outcome unknown = make("--style Pellory");
    EXPECT_EQ(1, unknown.status);
    EXPECT_THAT(unknown.err, HasSubstr("kxhost: no registered style is named Pellory in the registry " +
                                       path("registry") + " (registered: "));
    EXPECT_THAT(unknown.err, HasSubstr("S52606_Orrisdale.Orrisdale"));
    EXPECT_THAT(unknown.out, IsEmpty());
}

TEST_F(KxhostMake, OptionsReplaceTheProjectsPreferences)
{
    // Without the music-sections bit the production has no music clip.
    const Outcome run = make("--style Orrisdale --length 60 --seed 7 --flags 0x40 --preview");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Length:       1:00.0 (60.00 s)"));
    EXPECT_THAT(run.out, HasSubstr("Music clips:  0\n"));
    const std::string preview = slurp(path("made.xtl"));
    EXPECT_THAT(preview, HasSubstr("framerate=\"12\" previewmode=\"1\""));

    // Another seed, another production.
    const Outcome otherSeed = make("--style Orrisdale --length 120 --seed 8 --flags 0x40");
    ASSERT_EQ(0, otherSeed.status) << otherSeed.err;
    const std::string seeded = slurp(path("made.xtl"));
    ASSERT_EQ(0, make("--style Orrisdale --length 120 --seed 9 --flags 0x40").status);
    EXPECT_NE(seeded, slurp(path("made.xtl")));

    for (const char* wrong : {"--style Orrisdale --length 0", "--style Orrisdale --flags 0x1FFFFFFFF",
                              "--style Orrisdale --shuffle 2", "--style Orrisdale --seed -1", "--style Orrisdale x"}) {
        const Outcome refused = make(wrong);
        EXPECT_EQ(2, refused.status) << wrong;
        EXPECT_THAT(refused.err, HasSubstr("kxhost make --style NAME|ID --project FILE --out FILE.xtl")) << wrong;
    }
}

TEST_F(KxhostMake, AFailingCallIsNamedWithItsHresultAndWhatItMeans)
{
    std::ofstream(path("empty.json")) << R"({"media": [], "music": {"sources": ["song.mp3"], "length": 60}})";
    const Outcome run = make("--style Fennick --summary-json '" + path("made.json") + "' --svg '" +
                                 path("made.svg") + "'",
                             path("empty.json"));
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.out, HasSubstr("Failed:       IKXStyle::ConstructVelvra: 0x8000FFFF E_UNEXPECTED (unexpected "
                                   "failure)\n"));
    EXPECT_THAT(run.err, HasSubstr("kxhost: IKXStyle::ConstructVelvra failed: 0x8000FFFF E_UNEXPECTED (unexpected "
                                   "failure)\n"));
    EXPECT_FALSE(fs::exists(path("made.xtl")));
    EXPECT_FALSE(fs::exists(path("made.svg")));

    const nlohmann::json json = nlohmann::json::parse(slurp(path("made.json")));
    EXPECT_EQ("failed", json["result"]);
    EXPECT_EQ((nlohmann::json{{"call", "IKXStyle::ConstructVelvra"}, {"hresult", "0x8000FFFF"}, {"name", "E_UNEXPECTED"}}),
              json["failure"]);
    EXPECT_EQ("IKXStyle::UnAdvise", json["calls"].back()["call"]);
    EXPECT_TRUE(json["production"].is_null());
    EXPECT_TRUE(json["accounting"].empty());
}

TEST_F(KxhostMake, ATimelineThatCannotBeSavedIsAFailure)
{
    const Outcome run = kxhost("make" + registry() + " --style Fennick --project '" + kDemo + "' --out '" +
                               path("missing/made.xtl") + "'");
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("kxhost: cannot write " + path("missing/made.xtl") +
                                   ": 0x80070003 HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) (the folder does not "
                                   "exist)\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Timeline:")));
}

} // namespace
