// kxhost make as a user runs it: the style found by its name, module or id,
// the summary, the timeline, the JSON summary and the drawing; the options
// that replace the project's preferences; and the failures, each named with
// its HRESULT.
#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"
#include "tests/host/summaryjson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// Every test in this file makes from this demo project unless it passes another. The path is built
// at compile time by joining the string literal to KX_EXAMPLES_DIR.
const std::string kDemo = KX_EXAMPLES_DIR "/demo/project.json";

// A registry with Fennick and Orrisdale, and a folder for what make writes.
class KxhostMake : public KxhostFolderTest {
protected:
    KxhostMake() : KxhostFolderTest("kxhost-make") {}
    // SetUp runs before each test, so every test starts with both styles registered in its own
    // registry. An ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        const Outcome registered = kxhost("register" + registry() + " '" + pluginPath("S52608_Fennick") + "' '" +
                                          pluginPath("S52606_Orrisdale") + "'");
        ASSERT_EQ(0, registered.status) << registered.err;
    }
    // The project and the timeline path are fixed; the caller's arguments come last. Paths are
    // wrapped in single quotes so the shell reads each as one word. Every call writes the same
    // made.xtl, so a later make replaces an earlier one.
    Outcome make(const std::string& arguments, const std::string& project = kDemo)
    {
        return kxhost("make" + registry() + " --project '" + project + "' --out '" + path("made.xtl") + "' " +
                      arguments);
    }
};

TEST_F(KxhostMake, MakesTheDemoAndSaysWhatTheProductionHolds)
{
    const Outcome run = make("--style Fennick --summary-json '" + path("made.json") + "' --svg '" +
                             path("made.svg") + "'");
    ASSERT_EQ(0, run.status) << run.err;
    // The project path is compared in its lexically normal form, so the printed path is expected
    // to be normalised too. 318.43 s is 5 min 18.43 s, which prints as 5:18.4.
    EXPECT_THAT(run.out, HasSubstr("Style:        Fennick (S52608_Fennick) {0B924E27-E325-504A-A39F-A8C6EA487A21}\n"
                                   "Project:      " +
                                   fs::path(kDemo).lexically_normal().string() + "\nLength:       5:18.4 (318.43 s)"));
    // 62 segments are 56 clips plus 6 pictures, so there are 61 joins between them: 57 transitions
    // (19 of each of three kinds) plus 4 hard cuts. The 7 effects are 1 global effect plus 6 pan &
    // zoom.
    EXPECT_THAT(run.out, HasSubstr("Segments:     62: 56 video clips, 6 pictures\n"
                                   "Transitions:  57 (fade 19, black fade 19, white fade 19); hard cuts: 4\n"
                                   "Effects:      7: Grayscale over the whole production; pan & zoom 6 on clips\n"));
    // The music (3:00) plays again after its end, to the production's end.
    EXPECT_THAT(run.out, HasSubstr("Music clips:  12\n"));
    // 0x14 has two bits set, 0x04 and 0x10, and each set bit is printed by its name.
    EXPECT_THAT(run.out, HasSubstr("Make status:  0x14 KX_MAKE_NOT_ALL_HL, KX_MAKE_HAD2REPEATMUSIC\n"
                                   "Structure:    passes the structure check\n"
                                   "Timeline:     " +
                                   path("made.xtl") + "\nDrawing:      " + path("made.svg") + "\n"));
    // The progress bar, fed by the style's events; the last says it is done.
    EXPECT_THAT(run.err, HasSubstr("ProcessVelvraTimeLine [##############################] 100%\n"));

    // Reading both files back as XML checks that each has the expected root element, not only that
    // something was written.
    XmlDocument timeline(utf8ToWide(path("made.xtl")), u"/timeline");
    EXPECT_EQ(u"timeline", timeline.root.name());
    XmlDocument drawing(utf8ToWide(path("made.svg")), u"/svg");
    EXPECT_EQ(u"svg", drawing.root.name());
    const std::string svg = slurp(path("made.svg"));
    // These labels come from the drawing's text: the tracks, each transition kind, the global
    // effect and the music sections.
    for (const char* shown : {"video track 2", "transition: black fade", "transition: white fade", "hard cut",
                              "effect 1: Grayscale", "music sections", ">Chorus<", ">5:00<"})
        EXPECT_THAT(svg, HasSubstr(shown));

    const rapidjson::Document json = parsedJson(slurp(path("made.json")));
    EXPECT_EQ("ok", text(at(json, "result")));
    EXPECT_TRUE(at(json, "failure").IsNull());
    std::vector<std::string> calls;
    // Each entry is "call name", so the HRESULT name is checked together with its place in the
    // order.
    for (const Json& call : at(json, "calls").GetArray())
        calls.push_back(text(at(call, "call")) + " " + text(at(call, "name")));
    // ElementsAreArray checks both the order and the count, so any added, removed or reordered
    // call fails here. Both GetMakeStat calls return E_FAIL, yet the result is still "ok", so
    // those failures do not fail the make.
    EXPECT_THAT(calls, ElementsAreArray({"CoCreateInstance S_OK", "IKXStyle::Initialize S_OK",
                                         "IKXStyle::UpdateStyleData S_OK", "IKXStyle::GetDurations S_OK",
                                         "IKXStyle::Advise S_OK", "IKXStyle::ConstructVelvra S_OK",
                                         "IKXStyle::GetPostMakeStatus S_OK",
                                         "IKXStyle::QueryInterface(IKXMakeStat) S_OK",
                                         "IKXMakeStat::GetMakeStat(1) E_FAIL", "IKXMakeStat::GetMakeStat(2) E_FAIL",
                                         "IKXStyle::SetTimelineFormat S_OK", "IKXStyle::ProcessVelvraTimeLine S_OK",
                                         "IKXStyle::UnAdvise S_OK"}));
    // Index 8 is IKXMakeStat::GetMakeStat(1); its hresult is kept as hex text beside its name.
    EXPECT_EQ("0x80004005", text(at(at(json, "calls")[8], "hresult")));
    const Json& production = at(json, "production");
    EXPECT_EQ(62, number(at(production, "segments")));
    EXPECT_EQ(6, number(at(production, "pictures")));
    EXPECT_EQ(4, number(at(production, "hardCuts")));
    const Json& kinds = at(production, "transitionKinds");
    EXPECT_EQ(3u, kinds.MemberCount());
    for (const char* kind : {"black fade", "fade", "white fade"})
        EXPECT_EQ(19, number(at(kinds, kind))) << kind;
    const Json& globalEffects = at(production, "globalEffects");
    ASSERT_EQ(1u, globalEffects.Size());
    EXPECT_EQ("Grayscale", text(globalEffects[0]));
    EXPECT_EQ(12, number(at(production, "musicClips")));
    EXPECT_EQ(7, number(at(at(json, "makeStat"), "effects")));
    // 61 here is the 57 transitions plus the 4 hard cuts, whereas the production's transition
    // count leaves the hard cuts out.
    EXPECT_EQ(61, number(at(at(json, "makeStat"), "transitions")));
    // 0x14 is 20, the same status that was printed above.
    EXPECT_EQ(0x14, number(at(at(json, "makeStatus"), "value")));
    EXPECT_EQ("S_OK", text(at(at(at(json, "timeline"), "saved"), "name")));
    EXPECT_TRUE(at(json, "accounting").Empty());
    EXPECT_TRUE(at(json, "structureProblems").Empty());
}

TEST_F(KxhostMake, FindsTheStyleByItsClassModuleOrId)
{
    // The same style is found by its class name, by its lower-case name (so the match ignores
    // case) and by its numeric id.
    for (const char* style : {"S52608_Fennick", "fennick", "52608"}) {
        const Outcome run = make(std::string("--style ") + style);
        EXPECT_EQ(0, run.status) << style << run.err;
        EXPECT_THAT(run.out, HasSubstr("Style:        Fennick (S52608_Fennick) ")) << style;
    }
    // An unknown name exits with status 1 and lists the registered styles, each as module.class.
    // Nothing goes to standard output.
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
    // --length 60 replaces the demo's 318.43 s.
    EXPECT_THAT(run.out, HasSubstr("Length:       1:00.0 (60.00 s)"));
    EXPECT_THAT(run.out, HasSubstr("Music clips:  0\n"));
    const std::string preview = slurp(path("made.xtl"));
    // --preview shows in the timeline as a lowered frame rate and the preview flag.
    EXPECT_THAT(preview, HasSubstr("framerate=\"12\" previewmode=\"1\""));

    // Another seed, another production.
    const Outcome otherSeed = make("--style Orrisdale --length 120 --seed 8 --flags 0x40");
    ASSERT_EQ(0, otherSeed.status) << otherSeed.err;
    // The seed-8 timeline is read before the seed-9 run overwrites the same made.xtl; reading it
    // after that run would compare the file with itself.
    const std::string seeded = slurp(path("made.xtl"));
    ASSERT_EQ(0, make("--style Orrisdale --length 120 --seed 9 --flags 0x40").status);
    EXPECT_NE(seeded, slurp(path("made.xtl")));

    // Each of these is a wrong command line (status 2 with the usage): a zero length, flags that
    // need 33 bits, a shuffle value of 2, a negative seed, and a stray argument.
    for (const char* wrong : {"--style Orrisdale --length 0", "--style Orrisdale --flags 0x1FFFFFFFF",
                              "--style Orrisdale --shuffle 2", "--style Orrisdale --seed -1", "--style Orrisdale x"}) {
        const Outcome refused = make(wrong);
        EXPECT_EQ(2, refused.status) << wrong;
        EXPECT_THAT(refused.err, HasSubstr("kxhost make --style NAME|ID --project FILE --out FILE.xtl")) << wrong;
    }
}

TEST_F(KxhostMake, AFailingCallIsNamedWithItsHresultAndWhatItMeans)
{
    // A project with music but an empty media list, which ConstructVelvra rejects.
    std::ofstream(path("empty.json")) << R"({"media": [], "music": {"sources": ["song.mp3"], "length": 60}})";
    const Outcome run = make("--style Fennick --summary-json '" + path("made.json") + "' --svg '" +
                                 path("made.svg") + "'",
                             path("empty.json"));
    // The failure shows on both streams with the same explanation, and the make exits with 1.
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.out, HasSubstr("Failed:       IKXStyle::ConstructVelvra: 0x8000FFFF E_UNEXPECTED (the project "
                                   "has no media: no video and no picture)\n"));
    EXPECT_THAT(run.err, HasSubstr("kxhost: IKXStyle::ConstructVelvra failed: 0x8000FFFF E_UNEXPECTED (the project "
                                   "has no media: no video and no picture)\n"));
    // Neither the timeline nor the drawing is written after the failure, but the JSON summary
    // below still is.
    EXPECT_FALSE(fs::exists(path("made.xtl")));
    EXPECT_FALSE(fs::exists(path("made.svg")));

    const rapidjson::Document json = parsedJson(slurp(path("made.json")));
    EXPECT_EQ("failed", text(at(json, "result")));
    const Json& failure = at(json, "failure");
    EXPECT_EQ("IKXStyle::ConstructVelvra", text(at(failure, "call")));
    EXPECT_EQ("0x8000FFFF", text(at(failure, "hresult")));
    EXPECT_EQ("E_UNEXPECTED", text(at(failure, "name")));
    const Json& calls = at(json, "calls");
    ASSERT_FALSE(calls.Empty());
    // UnAdvise is still called after the failure, and it comes last.
    EXPECT_EQ("IKXStyle::UnAdvise", text(at(calls[calls.Size() - 1], "call")));
    // With no production, the summary has null there rather than partial counts.
    EXPECT_TRUE(at(json, "production").IsNull());
    EXPECT_TRUE(at(json, "accounting").Empty());

    // Media of no usable footage fail alike, but not for want of media.
    std::ofstream(path("unusable.json"))
        << R"({"media": [{"type": "video", "path": "v.mp4", "duration": 10, "usable": [[1, 1.05]],)"
        << R"( "slices": [{"start": 0, "end": 10, "features": [0.5], "signature": [1]}]}],)"
        << R"( "music": {"sources": ["song.mp3"], "length": 60}})";
    const Outcome unusable = make("--style Fennick", path("unusable.json"));
    EXPECT_EQ(1, unusable.status);
    EXPECT_THAT(unusable.out, HasSubstr("Failed:       IKXStyle::ConstructVelvra: 0x8000FFFF E_UNEXPECTED (unexpected "
                                        "failure)\n"));
}

// Outputs are written whole or not at all: under a file-size limit none can
// be written, the make fails, and the files of the make before stay as they
// were, with nothing left beside them.
TEST_F(KxhostMake, AnOutputThatCannotBeWrittenLeavesTheFileBeforeWhole)
{
    const std::string outputs = " --svg '" + path("made.svg") + "' --summary-json '" + path("made.json") + "'";
    // A successful first make gives files whose contents the failed make must leave unchanged.
    ASSERT_EQ(0, make("--style Fennick" + outputs).status);
    const std::string timeline = slurp(path("made.xtl"));
    const std::string drawing = slurp(path("made.svg"));
    const std::string summary = slurp(path("made.json"));

    // ulimit -f applies only to the tool's own writes: RunAs catches its output through pipes, so
    // the messages still arrive. The files of the first make are larger than the limit, so none of
    // the three can be rewritten.
    const Outcome run = kxhost("make" + registry() + " --style Fennick --project '" + kDemo + "' --out '" +
                                   path("made.xtl") + "'" + outputs,
                               RunAs{"ulimit -f 2", "", ""});
    EXPECT_EQ(1, run.status);
    for (const char* file : {"made.xtl", "made.svg", "made.json"})
        EXPECT_THAT(run.err, HasSubstr("kxhost: cannot write " + path(file))) << file;
    EXPECT_EQ(timeline, slurp(path("made.xtl")));
    EXPECT_EQ(drawing, slurp(path("made.svg")));
    EXPECT_EQ(summary, slurp(path("made.json")));
    // An empty hiddenFiles() is what this test takes as nothing left beside the outputs.
    EXPECT_THAT(hiddenFiles(), IsEmpty()) << "left behind";
}

TEST_F(KxhostMake, ATimelineThatCannotBeSavedIsAFailure)
{
    // The folder "missing" is never created, so the timeline's folder does not exist.
    const Outcome run = kxhost("make" + registry() + " --style Fennick --project '" + kDemo + "' --out '" +
                               path("missing/made.xtl") + "'");
    EXPECT_EQ(1, run.status);
    // 0x80070003 is ERROR_PATH_NOT_FOUND (3) wrapped by HRESULT_FROM_WIN32, and it is printed with
    // both forms and a plain reason.
    EXPECT_THAT(run.err, HasSubstr("kxhost: cannot write " + path("missing/made.xtl") +
                                   ": 0x80070003 HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) (the folder does not "
                                   "exist)\n"));
    // A timeline that was not saved is not reported as a Timeline line.
    EXPECT_THAT(run.out, Not(HasSubstr("Timeline:")));
}

} // namespace
