// The Cadence style runs the cut-based road end to end. In the tests' own
// process, with what its stages handed on in reach: its cuts lie at the
// music's cut candidates, its pictures are those the picture scorer chose,
// its shots and joints follow the music's intensity. Through kxhost make, as a
// user runs it: the demo passes the structure check with every host object
// back, the same seed gives the same timeline byte for byte, a stop signal
// (Ctrl-C, SIGTERM, SIGHUP) during the dynamic programme ends the make with
// S_FALSE and a full disk with E_OUTOFMEMORY, neither leaving a temporary file
// behind.
#include "host/projectreader.h"
#include "selection/smartpic.h"
#include "tests/host/kxhostfolder.h"
#include "tests/host/kxhostrun.h"
#include "tests/host/summaryjson.h"
#include "tests/style/cadence/cadence.h"
#include "tests/style/construction.h"
#include "tests/style/teststyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;

namespace fs = std::filesystem;

namespace {

const std::string kDemo = KX_EXAMPLES_DIR "/demo/project.json";

// Cadence with what its stages handed on kept for the test.
class RecordedCadence : public Cadence {
public:
    // The music segments as the cut point selector made them.
    std::vector<TimeSlot> musicCuts;
    // The work lists as the media selector left them, and as the sequence
    // stage finished them.
    WorkLists selected;
    WorkLists built;
    // The progress record as each stage began: selecting cut points, media
    // and transitions, and building the timeline.
    std::vector<int> progressAtStages;

    using GenericStyle::mediaSelector;
    using GenericStyle::musicLength;
    using GenericStyle::naturalLength;
    using GenericStyle::pictureDuration;
    using GenericStyle::workingTimeScale;

protected:
    void selectCutPoints(const style::ConstructionContext& context, WorkLists& lists) override
    {
        recordProgress();
        Cadence::selectCutPoints(context, lists);
        musicCuts = lists.cutSegments;
    }
    void selectMedia(const style::ConstructionContext& context, WorkLists& lists, double timeScale) override
    {
        recordProgress();
        Cadence::selectMedia(context, lists, timeScale);
        selected = lists;
    }
    void selectTransitions(const style::ConstructionContext& context, WorkLists& lists) override
    {
        recordProgress();
        Cadence::selectTransitions(context, lists);
    }
    void buildSequence(const style::ConstructionContext& context, WorkLists& lists, uint32_t* status) override
    {
        Cadence::buildSequence(context, lists, status);
        built = lists;
    }
    void buildTimeline(const style::ConstructionContext& context, const WorkLists& lists,
                       const std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description) override
    {
        recordProgress();
        Cadence::buildTimeline(context, lists, musicSections, description);
    }

private:
    void recordProgress() { progressAtStages.push_back(ProgressLock().state().progress); }
};

using CadenceConstruction = StyleConstruction<RecordedCadence>;

// The progress record stores one more than a report above it; the programme
// stores 11 to 70 on its rows in between.
TEST(CadenceRoad, ReportsProgress5And10And70ThenTheDriver75And80)
{
    CadenceConstruction construction(loadProject(kDemo));
    ASSERT_EQ(S_OK, construction.construct());
    const std::vector<int>& stages = construction.object().progressAtStages;
    ASSERT_EQ(4u, stages.size());
    EXPECT_EQ(6, stages[0]);
    EXPECT_EQ(11, stages[1]);
    EXPECT_THAT(stages[2], ::testing::AnyOf(70, 71));
    EXPECT_EQ(76, stages[3]);
    EXPECT_EQ(81, ProgressLock().state().progress);
}

// 100 s of music over a natural length of 40 s (80 s of video at the generic
// time scale 0.5): three passes of the footage.
TEST(CadenceRoad, MusicNeedingMoreThanOnePassOfTheFootageSaysItHadToRepeat)
{
    Project project = loadProject(kDemo);
    std::vector<Medium> videos;
    for (const Medium& medium : project.media)
        if (medium.isVideo() && videos.size() < 2) {
            videos.push_back(medium);
            videos.back().id = static_cast<LONG>(videos.size());
            videos.back().start = 0;
            videos.back().end = videos.back().duration = 40;
            videos.back().usable = {{0, 40}};
            videos.back().exclusions.clear();
        }
    project.media = videos;
    project.preferences.userLength = 100;
    project.preferences.flags |= kPrefUserLength | kPrefNoNaturalCap;
    CadenceConstruction construction(project);
    ASSERT_EQ(S_OK, construction.construct());
    EXPECT_FLOAT_EQ(40.0f, construction.object().naturalLength);
    EXPECT_FLOAT_EQ(100.0f, construction.object().musicLength);
    EXPECT_EQ(3, constr::MediaSelector::passCount(100, 40, 2));
    EXPECT_TRUE(construction.makeStatus() & KX_MAKE_HAD2REPEAT);
    EXPECT_TRUE(construction.makeStatus() & KX_MAKE_HAD2REPEATMUSIC);
}

// A video of 5 s and one of 200 s, in the order given, then 60 pictures;
// the user's 120 s of music.
Project twoVideosAndSixtyPictures(bool shortFirst)
{
    std::vector<Medium> media{testVideo("/clips/short.mp4", 5), testVideo("/clips/long.mp4", 200)};
    if (!shortFirst)
        std::swap(media[0], media[1]);
    for (int i = 0; i < 60; ++i)
        media.push_back(testPicture("/pictures/" + std::to_string(i) + ".png"));
    for (size_t i = 0; i < media.size(); ++i)
        media[i].id = static_cast<LONG>(i + 1);
    Project project = projectOf(media, steadyMusic(120, 0.5f));
    project.preferences.userLength = 120;
    project.preferences.flags |= kPrefUserLength | kPrefNoNaturalCap;
    return project;
}

// The picture places follow the length of all the footage, not of the
// medium that happens to come first: the same pictures either way.
TEST(CadenceRoad, ThePicturesShownDoNotDependOnTheOrderOfTheVideos)
{
    std::vector<std::vector<int>> shown;
    for (bool shortFirst : {true, false}) {
        CadenceConstruction construction(twoVideosAndSixtyPictures(shortFirst));
        ASSERT_EQ(S_OK, construction.construct()) << shortFirst;
        shown.emplace_back();
        for (const TimeSlot& selection : construction.object().built.sourceSelections)
            if (selection.isPicture)
                shown.back().push_back(selection.sourceIndex);
    }
    EXPECT_EQ(32u, shown[0].size());
    EXPECT_EQ(shown[0], shown[1]);
}

// The demo with every fifth of its cut candidates kept, at uneven distances,
// so that a cut lands on one only when it was chosen there.
Project sparseCandidates(Project project)
{
    std::vector<Sample> kept;
    for (size_t i = 0; i < project.music.cutCandidates.size(); ++i)
        if (i * 7 % 5 == 0 || i * 7 % 5 == 3)
            kept.push_back(project.music.cutCandidates[i]);
    project.music.cutCandidates = kept;
    return project;
}

double distanceToNearest(double time, const std::vector<Sample>& samples)
{
    double nearest = INFINITY;
    for (const Sample& sample : samples)
        nearest = std::min(nearest, std::abs(time - sample.time));
    return nearest;
}

TEST(CadenceRoad, CutsTheMusicAtItsCutCandidates)
{
    CadenceConstruction construction(sparseCandidates(loadProject(kDemo)));
    ASSERT_EQ(S_OK, construction.construct());
    const Project& project = construction.host.project();
    const std::vector<TimeSlot>& cuts = construction.object().musicCuts;
    ASSERT_GT(cuts.size(), 20u);
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        EXPECT_LT(distanceToNearest(cuts[i].end, project.music.cutCandidates), 1e-3) << i;

    // The segments the media selector left tile the music; most of their
    // joints are the music's cuts, a few split a cut where a shot of the
    // footage ends.
    const std::vector<TimeSlot>& segments = construction.object().selected.cutSegments;
    ASSERT_EQ(segments.size(), construction.object().selected.sourceSelections.size());
    EXPECT_FLOAT_EQ(0.0f, segments.front().start);
    EXPECT_NEAR(cuts.back().end, segments.back().end, 1e-3);
    size_t atCandidates = 0;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_NEAR(segments[i].end, segments[i + 1].start, 1e-3) << i;
        atCandidates += distanceToNearest(segments[i].end, project.music.cutCandidates) < 1e-3;
    }
    EXPECT_GE(atCandidates, (segments.size() - 1) * 8 / 10);
}

// Music calm (0.2) for its first half and intense (0.9) for its second.
Project calmThenIntense()
{
    Project project = loadProject(kDemo);
    const float half = project.music.length / 2;
    project.music.intensity = {{0, 0.2f}, {half - 0.01f, 0.2f}, {half, 0.9f}, {project.music.length, 0.9f}};
    return project;
}

TEST(CadenceRoad, CutsShorterAndHardWhereTheMusicIsIntense)
{
    CadenceConstruction construction(calmThenIntense());
    ASSERT_EQ(S_OK, construction.construct());
    const float half = construction.host.project().music.length / 2;
    const std::vector<TimeSlot>& cuts = construction.object().musicCuts;
    double calm = 0, intense = 0;
    int calmCount = 0, intenseCount = 0;
    for (const TimeSlot& cut : cuts) {
        if (cut.end <= half) {
            calm += cut.duration();
            ++calmCount;
        } else if (cut.start >= half) {
            intense += cut.duration();
            ++intenseCount;
        }
    }
    ASSERT_GT(calmCount, 3);
    ASSERT_GT(intenseCount, 3);
    // Twice the pattern's length when calm, near half of it when intense.
    EXPECT_GT(calm / calmCount, 2.5 * intense / intenseCount);

    // A joint takes the transition the intensity at the start of the segment
    // before it asks for; pieces that continue one shot of a clip fade
    // whatever the music.
    const std::vector<TimeSlot>& segments = construction.object().selected.cutSegments;
    const EffectParamList& joints = construction.object().built.jointTransitions;
    ASSERT_EQ(segments.size(), joints.size() + 1);
    size_t intenseJoints = 0;
    size_t hardCuts = 0;
    for (size_t i = 0; i < joints.size(); ++i) {
        if (segments[i].start < half) {
            EXPECT_TRUE(joints[i]) << "a calm joint fades, at " << segments[i].end;
            continue;
        }
        ++intenseJoints;
        hardCuts += !joints[i];
    }
    ASSERT_GT(intenseJoints, 3u);
    EXPECT_GE(hardCuts, intenseJoints * 7 / 10);
}

// The demo's six pictures eight times over, under a minute of music: more
// pictures than the production has places for.
Project manyPictures()
{
    Project project = loadProject(kDemo);
    std::vector<Medium> pictures;
    for (const Medium& medium : project.media)
        if (!medium.isVideo())
            pictures.push_back(medium);
    for (int copy = 1; copy < 8; ++copy)
        for (Medium picture : pictures) {
            picture.id = static_cast<LONG>(project.media.size() + 1);
            project.media.push_back(picture);
        }
    project.preferences.userLength = 50;
    project.preferences.flags |= kPrefUserLength;
    return project;
}

TEST(CadenceRoad, ShowsThePicturesThePictureScorerChose)
{
    CadenceConstruction construction(manyPictures());
    ASSERT_EQ(S_OK, construction.construct());
    RecordedCadence& style = construction.object();
    const Project& project = construction.host.project();

    std::vector<PictureNote> notes;
    for (size_t i = 0; i < project.media.size(); ++i)
        if (!project.media[i].isVideo())
            notes.push_back({project.media[i].file, static_cast<int>(i)});
    ASSERT_EQ(1, constr::MediaSelector::passCount(style.musicLength, style.naturalLength,
                                                  static_cast<int>(project.media.size())));
    const int places = style.mediaSelector->pictureSlots(style.musicLength, constr::MediaSelector::kMinimumPictureShare,
                                                         1, style.workingTimeScale, style.pictureDuration);
    ASSERT_GT(places, 0);
    ASSERT_LT(places, static_cast<int>(notes.size()));
    std::vector<int> chosen;
    SmartPic().selectPictures(chosen, places, notes, construction.host.appInfo());

    std::set<int> shown;
    for (const TimeSlot& selection : style.built.sourceSelections)
        if (selection.isPicture)
            shown.insert(selection.sourceIndex);
    EXPECT_GE(shown.size(), chosen.size() / 2);
    EXPECT_THAT(shown, IsSubsetOf(chosen));
}

// ---------------------------------------------------------------------------

// A registry with Cadence, and a folder for what make writes and for the
// temporary files of the style.
class CadenceMake : public KxhostFolderTest {
protected:
    CadenceMake() : KxhostFolderTest("cadence-make") {}
    void SetUp() override
    {
        fs::create_directories(folder_ / "tmp");
        const Outcome registered = kxhost("register" + registry() + " '" + KX_CADENCE_PLUGIN + "'");
        ASSERT_EQ(0, registered.status) << registered.err;
    }
    // With TMPDIR in the test's folder (or the one given), and the style's
    // table hook when given.
    Outcome make(const std::string& out, const std::string& tableHook = "", const std::string& tmpdir = "",
                 const std::string& project = kDemo)
    {
        const std::string environment = "env TMPDIR='" + (tmpdir.empty() ? path("tmp") : tmpdir) + "'" +
                                        (tableHook.empty() ? "" : " KX_CADENCE_TABLE=" + tableHook);
        return kxhost("make" + registry() + " --style Cadence --project '" + project + "' --seed 5 --out '" +
                          path(out + ".xtl") + "' --summary-json '" + path(out + ".json") + "'",
                      RunAs{"", environment, ""});
    }
    bool temporaryFolderEmpty() const { return fs::is_empty(folder_ / "tmp"); }
};

TEST_F(CadenceMake, MakesTheDemoWholeAndTheSameSeedGivesTheSameTimeline)
{
    const Outcome run = make("made");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Style:        Cadence (S52699_Cadence)"));
    EXPECT_THAT(run.out, HasSubstr("Structure:    passes the structure check\n"));
    const rapidjson::Document json = parsedJson(slurp(path("made.json")));
    EXPECT_EQ("ok", text(at(json, "result")));
    EXPECT_TRUE(at(json, "accounting").Empty());
    EXPECT_TRUE(at(json, "structureProblems").Empty());
    const Json& production = at(json, "production");
    EXPECT_GT(number(at(production, "pictures")), 0);
    EXPECT_GT(number(at(production, "transitions")), 0);
    EXPECT_GT(number(at(production, "hardCuts")), 0);
    // The music (3:00) is longer than one pass of the material.
    EXPECT_EQ(std::vector<std::string>{"KX_MAKE_HAD2REPEATMUSIC"},
              [&] {
                  std::vector<std::string> names = texts(at(at(json, "makeStatus"), "names"));
                  names.erase(std::remove(names.begin(), names.end(), "KX_MAKE_NOT_ALL_HL"), names.end());
                  return names;
              }());
    EXPECT_TRUE(temporaryFolderEmpty());

    ASSERT_EQ(0, make("again").status);
    EXPECT_EQ(slurp(path("made.xtl")), slurp(path("again.xtl")));
}

// A stop signal while the programme runs, its table on disk: the construction
// is cancelled, the table goes with it, and kxhost exits with 128 + the
// signal, whichever of the three it was.
TEST_F(CadenceMake, AStopSignalDuringTheProgrammeEndsItWithSFalseAndLeavesNoTable)
{
    const struct {
        const char* signal;
        int status;
        const char* said;
    } cases[] = {
        {"SIGINT", 130, "kxhost: cancelling (Ctrl-C again stops at once)\n"},
        {"SIGTERM", 143, "kxhost: cancelling on SIGTERM (a second signal stops at once)\n"},
        {"SIGHUP", 129, "kxhost: cancelling on SIGHUP (a second signal stops at once)\n"},
    };
    // kxhost keeps ignoring a signal it was started ignoring (as under nohup),
    // and the test may run so: its children start from the default handling.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (const auto& c : cases) {
        const Outcome run = make("made", c.signal);
        EXPECT_EQ(c.status, run.status) << c.signal << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.said)) << c.signal;
        EXPECT_THAT(run.out, HasSubstr("Cancelled:    IKXStyle::ConstructVelvra (0x00000001 S_FALSE")) << c.signal;
        const rapidjson::Document json = parsedJson(slurp(path("made.json")));
        EXPECT_EQ("S_FALSE", text(at(at(json, "failure"), "name"))) << c.signal;
        EXPECT_TRUE(at(json, "accounting").Empty()) << c.signal;
        EXPECT_FALSE(fs::exists(path("made.xtl"))) << c.signal;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.signal;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.signal;
        fs::remove(path("made.json"));
    }
}

// However kxhost ends while the programme runs, by a second stop signal or
// by SIGKILL, no file of the table is left in the temporary folder.
TEST_F(CadenceMake, NoWayOfEndingKxhostDuringTheProgrammeLeavesTheTable)
{
    const struct {
        const char* name;
        const char* signals;
        int endedBy;
    } cases[] = {
        {"two Ctrl-C", "SIGINT+SIGINT", SIGINT},
        {"SIGTERM, then a second", "SIGTERM+SIGTERM", SIGTERM},
        {"Ctrl-C, then SIGHUP", "SIGINT+SIGHUP", SIGHUP},
        {"SIGKILL", "SIGKILL", SIGKILL},
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (const auto& c : cases) {
        const Outcome run = make("made", c.signals);
        EXPECT_EQ(128 + c.endedBy, run.status) << c.name << "\n" << run.err;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.name;
        EXPECT_FALSE(fs::exists(path("made.xtl"))) << c.name;
        EXPECT_THAT(hiddenFiles(), IsEmpty()) << c.name;
    }
}

struct TemporaryFolderCase {
    const char* name;
    const char* tableHook;
    // In the test's folder; "tmp" is the one made for it.
    const char* tmpdir;
};

// E_OUTOFMEMORY, as the construction gives it, said as what it means here.
TEST_F(CadenceMake, ATemporaryFolderWithoutRoomEndsItWithOutOfMemoryBeforeAnyFileIsMade)
{
    std::ofstream(path("file")) << "not a folder";
    const TemporaryFolderCase cases[] = {
        {"a full disk", "full", "tmp"},
        {"a missing folder", "", "missing"},
        {"a file, not a folder", "", "file"},
    };
    for (const TemporaryFolderCase& c : cases) {
        const Outcome run = make("made", c.tableHook, path(c.tmpdir));
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_THAT(run.out, HasSubstr("Failed:       IKXStyle::ConstructVelvra: 0x8007000E E_OUTOFMEMORY (no room for "
                                       "the style's temporary file: the temporary folder " +
                                       path(c.tmpdir) + "/ (TMPDIR, else /tmp) is missing, not writable or full)\n"))
            << c.name;
        const rapidjson::Document json = parsedJson(slurp(path("made.json")));
        EXPECT_EQ("E_OUTOFMEMORY", text(at(at(json, "failure"), "name"))) << c.name;
        EXPECT_TRUE(at(json, "accounting").Empty()) << c.name;
        EXPECT_FALSE(fs::exists(path("made.xtl"))) << c.name;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.name;
    }
}

TEST_F(CadenceMake, AProjectWithoutMediaSaysSo)
{
    std::ofstream(path("empty.json")) << R"({"media": [], "music": {"sources": ["song.mp3"], "length": 60}})";
    const Outcome run = make("made", "", "", path("empty.json"));
    EXPECT_EQ(1, run.status);
    EXPECT_THAT(run.err, HasSubstr("kxhost: IKXStyle::ConstructVelvra failed: 0x8000FFFF E_UNEXPECTED (the project "
                                   "has no media: no video and no picture)\n"));
}

} // namespace

namespace {

// Registers or unregisters Orrisdale, Cadence and Harlowe in one command,
// Cadence sending its process a signal as it loads when told to.
class CadenceRegistration : public KxhostFolderTest {
protected:
    CadenceRegistration() : KxhostFolderTest("cadence-registration") {}

    Outcome run(const std::string& command, const std::string& loadSignal = "")
    {
        return kxhost(command + registry() + " '" + pluginPath("S52606_Orrisdale") + "' '" + KX_CADENCE_PLUGIN + "' '" +
                          pluginPath("S52605_Harlowe") + "'",
                      RunAs{"", loadSignal.empty() ? "" : "env KX_CADENCE_LOAD=" + loadSignal, ""});
    }
    // Each file of the registry folder but the hives' lock files, with a
    // hash of what it holds.
    std::map<std::string, size_t> registryFiles() const
    {
        std::map<std::string, size_t> files;
        for (const auto& entry : fs::directory_iterator(path("registry")))
            if (entry.path().extension() != ".lock")
                files[entry.path().filename().string()] = std::hash<std::string>()(slurp(entry.path()));
        return files;
    }
};

// Whatever stops a registration on its way, the registry is left as it was,
// and nothing else in its folder: the plug-ins before the stop are not
// registered (or unregistered) either.
TEST_F(CadenceRegistration, ACommandStoppedOnItsWayLeavesTheRegistryAsItWas)
{
    const struct {
        const char* name;
        const char* command;
        const char* signal;
        int endedBy;
    } cases[] = {
        {"register, SIGTERM", "register", "SIGTERM", SIGTERM},
        {"register, Ctrl-C", "register", "SIGINT", SIGINT},
        {"register, SIGKILL", "register", "SIGKILL", SIGKILL},
        {"unregister, SIGTERM", "unregister", "SIGTERM", SIGTERM},
        {"unregister, SIGKILL", "unregister", "SIGKILL", SIGKILL},
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (const auto& c : cases) {
        fs::remove_all(path("registry"));
        ASSERT_EQ(0, kxhost("register" + registry() + " '" + pluginPath("S52601_Tamblin") + "'").status);
        if (std::string(c.command) == "unregister") {
            ASSERT_EQ(0, run("register").status);
        }
        const std::map<std::string, size_t> before = registryFiles();
        const Outcome stopped = run(c.command, c.signal);
        EXPECT_EQ(128 + c.endedBy, stopped.status) << c.name << "\n" << stopped.err;
        EXPECT_EQ(before, registryFiles()) << c.name;
    }
}

} // namespace
