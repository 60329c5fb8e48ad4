// Each deliverable makes the demo project as the host makes it: found through
// the registry, created with CoCreateInstance and driven in the host's call
// order. The written timeline shows the style's own look: its time scale, the
// speed ramp's varying clip rates, its transitions in their cycle, its effects
// over the whole production in list order, the no-edits style's hard cuts;
// every timeline passes the structure check and the host gets back everything
// it handed out.
#include "host/makejob.h"
#include "host/makereport.h"
#include "host/pluginlibrary.h"
#include "host/projectreader.h"
#include "host/stylecatalog.h"
#include "hostapi/userprefflags.h"
#include "platform/timelinecheck.h"
#include "tests/support/scopedregistry.h"
#include "tests/timeline/destree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// What sets a style apart (the parameter sets of the style classes).
struct Look {
    const char* module;
    const char* styleClass;
    float timeScale;
    bool speedRamp;
    float transitionLength;
    // Used in turn at the joints that take a transition.
    std::vector<std::string> transitionCycle;
    std::vector<std::string> globalEffects;
};

const Look kLooks[] = {
    {"S52598_Pellory", "Pellory", 1.0f, false, 0, {}, {}},
    {"S52599_Mirandel", "Mirandel", 1.0f, false, 1, {"fade"}, {}},
    {"S52600_Wendlow", "Wendlow", 2.0f, true, 0, {}, {}},
    {"S52601_Tamblin", "Tamblin", 0.6666667f, true, 0, {}, {}},
    {"S52602_Dorrance", "Dorrance", 1.0f, false, 1, {"fade"}, {"Cinema"}},
    {"S52603_Quenby", "Quenby", 0.6666667f, true, 0, {}, {}},
    {"S52604_Casseril", "Casseril", 1.0f, false, 2, {"fade"}, {"Blur"}},
    {"S52605_Harlowe", "Harlowe", 1.0f, false, 1, {"fade"}, {"Cinema", "Grainy", "MChrome"}},
    {"S52606_Orrisdale", "Orrisdale", 0.6666667f, false, 1, {"fade"}, {"OldMovie"}},
    {"S52607_Lisket", "Lisket", 1.0f, false, 0, {}, {"Grayscale"}},
    {"S52608_Fennick", "Fennick", 1.0f, false, 1, {"fade", "black fade", "white fade"}, {"Grayscale"}},
};

void PrintTo(const Look& look, std::ostream* out)
{
    *out << look.styleClass;
}

const Look& lookOf(const std::string& styleClass)
{
    return *std::find_if(std::begin(kLooks), std::end(kLooks),
                         [&](const Look& look) { return look.styleClass == styleClass; });
}

// The demo project; its music then does not cap the length the styles offer,
// so that GetDurations tells each style's natural length. The production is
// the same as without the flag.
Project demoProject()
{
    Project project = loadProject(KX_EXAMPLES_DIR "/demo/project.json");
    project.preferences.flags |= kPrefMusicOption100;
    return project;
}

struct Production {
    Project project;
    MadeProduction made;
    ProductionOutline outline;
    ProductionSummary summary;
    std::vector<std::string> problems;
    // The timeline node by node (tests/timeline/destree.h).
    std::string tree;
    std::vector<FireRecord> fires;
};

Production produce(const Look& look)
{
    Production production;
    production.project = demoProject();
    MakeJob job(production.project, findStyle(look.styleClass).clsid, false);
    production.made = job.run([&](IAMTimeline* timeline) {
        EXPECT_EQ(S_OK, outlineProduction(timeline, production.outline));
        EXPECT_EQ(S_OK, checkTimeline(timeline, production.problems));
        production.tree = outline(timeline);
    });
    production.summary = summarizeProduction(production.outline);
    production.fires = job.host().fires();
    return production;
}

// The style's deliverable registered in a registry of the process's own, and
// its production of the demo, made once.
const Production& productionOf(const Look& look)
{
    static std::unique_ptr<ScopedRegistryFolder> registry = std::make_unique<ScopedRegistryFolder>();
    static std::map<std::string, Production> made;
    auto found = made.find(look.styleClass);
    if (found != made.end())
        return found->second;
    const std::string plugin = std::string(KX_STYLES_BUILD_DIR) + "/" + look.module + "/" + look.module + ".so";
    EXPECT_EQ(S_OK, PluginLibrary(plugin).registerServer()) << plugin;
    return made.emplace(look.styleClass, produce(look)).first->second;
}

std::vector<OutlineClip> videoClips(const Production& production)
{
    return production.outline.clipsOf(ClipKind::Video);
}

class StyleLook : public ::testing::TestWithParam<Look> {};

std::string lookName(const ::testing::TestParamInfo<Look>& info)
{
    return info.param.styleClass;
}

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, StyleLook, ::testing::ValuesIn(kLooks), lookName);

TEST_P(StyleLook, IsMadeInTheHostsCallOrderAndHandsBackAllItWasGiven)
{
    const Production& production = productionOf(GetParam());
    const std::vector<std::string> order = {
        "CoCreateInstance",           "IKXStyle::Initialize",        "IKXStyle::UpdateStyleData",
        "IKXStyle::GetDurations",     "IKXStyle::Advise",            "IKXStyle::ConstructVelvra",
        "IKXStyle::GetPostMakeStatus", "IKXStyle::QueryInterface(IKXMakeStat)", "IKXMakeStat::GetMakeStat(1)",
        "IKXMakeStat::GetMakeStat(2)", "IKXStyle::SetTimelineFormat", "IKXStyle::ProcessVelvraTimeLine",
        "IKXStyle::UnAdvise"};
    std::vector<std::string> calls;
    for (const HostCall& call : production.made.calls) {
        calls.push_back(call.name);
        // GetMakeStat answers E_FAIL after writing its value.
        EXPECT_EQ(call.name.rfind("IKXMakeStat::GetMakeStat", 0) == 0 ? E_FAIL : S_OK, call.result) << call.name;
    }
    EXPECT_THAT(calls, ElementsAreArray(order));
    EXPECT_TRUE(production.made.succeeded());
    EXPECT_THAT(production.made.accounting, IsEmpty());
    EXPECT_THAT(production.problems, IsEmpty());
    ASSERT_FALSE(production.fires.empty());
    EXPECT_EQ(100, production.fires.back().eventID);
    // The make statistics count the work lists the timeline was written from.
    EXPECT_EQ(production.summary.effects(), production.made.effectCount);
    EXPECT_EQ(production.summary.transitions + production.summary.hardCuts, production.made.transitionCount);
}

TEST_P(StyleLook, OffersItsNaturalLengthAtItsTimeScale)
{
    const Look& look = GetParam();
    const Production& production = productionOf(look);
    const float natural = static_cast<float>(production.project.pictureCount() * 5.0 +
                                             static_cast<double>(production.project.referenceVideoLength()) *
                                                 static_cast<double>(look.timeScale));
    EXPECT_FLOAT_EQ(natural, production.made.defaultLength);
    EXPECT_FLOAT_EQ(natural, production.made.maxLength);
}

TEST_P(StyleLook, PlacesItsTransitionsInTurnAndCutsHardElsewhere)
{
    const Look& look = GetParam();
    const Production& production = productionOf(look);
    const std::vector<OutlineComponent> transitions = production.outline.transitions();
    if (look.transitionCycle.empty()) {
        EXPECT_THAT(transitions, IsEmpty());
        EXPECT_EQ(production.summary.segments - 1, production.summary.hardCuts);
        return;
    }
    ASSERT_GT(transitions.size(), 2 * look.transitionCycle.size());
    for (size_t i = 0; i < transitions.size(); ++i) {
        EXPECT_EQ(look.transitionCycle[i % look.transitionCycle.size()], transitions[i].name) << i;
        // The music's intensity makes an overlap between half and the whole
        // transition length.
        const double length = transitions[i].stop - transitions[i].start;
        EXPECT_GE(length, look.transitionLength / 2 - 1e-4) << i;
        EXPECT_LE(length, look.transitionLength + 1e-4) << i;
    }
    EXPECT_EQ(production.summary.segments - 1, production.summary.transitions + production.summary.hardCuts);
}

TEST_P(StyleLook, LaysItsEffectsOverTheWholeProductionInListOrder)
{
    const Look& look = GetParam();
    const Production& production = productionOf(look);
    std::vector<std::string> names;
    for (const OutlineComponent& effect : production.outline.globalEffects) {
        names.push_back(effect.name);
        EXPECT_EQ(0, effect.start) << effect.name;
        EXPECT_NEAR(production.outline.length, effect.stop, 1e-6) << effect.name;
    }
    EXPECT_THAT(names, ElementsAreArray(look.globalEffects));
    // Every picture has its pan and zoom, nothing else lies on the clips.
    EXPECT_EQ(6, production.summary.pictures);
    EXPECT_EQ((NameCounts{{"pan & zoom", 6}}), production.summary.clipEffects);
}

// The demo's music (3:00) is shorter than most of the productions: the host
// repeats it, as the host application does, so that music plays to the end,
// or to less than the 2 s before it that the music sections leave without a
// section of their own.
TEST_P(StyleLook, HasMusicToItsEnd)
{
    const Production& production = productionOf(GetParam());
    double musicEnd = 0;
    for (const OutlineClip& clip : production.outline.clipsOf(ClipKind::Music))
        musicEnd = std::max(musicEnd, clip.stop);
    EXPECT_GT(production.outline.length, 180.0);
    EXPECT_LE(musicEnd, production.outline.length + 0.01);
    EXPECT_LT(production.outline.length - musicEnd, 2.0);
}

TEST(SpeedRamp, PlaysTheFootageAtVaryingRatesThatTakeItsTimeScaleTogether)
{
    for (const char* style : {"Tamblin", "Quenby", "Wendlow"}) {
        SCOPED_TRACE(style);
        const Look& look = lookOf(style);
        const std::vector<OutlineClip> clips = videoClips(productionOf(look));
        std::set<long> rates;
        double played = 0;
        double footage = 0;
        for (const OutlineClip& clip : clips) {
            rates.insert(std::lround(clip.rate() * 100));
            played += clip.length();
            footage += clip.mediaStop - clip.mediaStart;
        }
        EXPECT_GT(rates.size(), 10u);
        EXPECT_GT(*rates.rbegin() - *rates.begin(), 20);
        EXPECT_NEAR(look.timeScale, played / footage, 1e-3);
    }
    // The other styles play footage at its own rate, where no transition
    // overlaps it.
    for (const char* style : {"Pellory", "Lisket"})
        for (const OutlineClip& clip : videoClips(productionOf(lookOf(style))))
            EXPECT_NEAR(1.0, clip.rate(), 1e-4) << style << " " << clip.name;
}

// The effects of the video group's compositions in the timeline's node
// outline, their times left out: "effect {CLSID}" and ".Name value" lines.
std::vector<std::string> compositionEffects(const std::string& tree)
{
    std::vector<std::string> lines;
    std::istringstream in(tree.substr(0, tree.find("group audio")));
    bool inEffect = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    effect ", 0) == 0) {
            inEffect = true;
            lines.push_back("effect " + line.substr(line.rfind(' ') + 1));
        } else if (inEffect && line.rfind("      .", 0) == 0) {
            lines.push_back(line.substr(6));
        } else {
            inEffect = false;
        }
    }
    return lines;
}

TEST(HarloweLook, CinemaThenGrainyThenMChromeWithTheirOwnSettings)
{
    EXPECT_THAT(compositionEffects(productionOf(lookOf("Harlowe")).tree),
                ElementsAreArray({"effect {AA478751-468A-41AB-9D97-263B6580FE8C}", ".EffectType i8@0",
                                  "effect {AA478751-468A-41AB-9D97-263B6580FE8C}", ".EffectType i15@0",
                                  ".GrainDepth f0.5@0", "effect {AA478751-468A-41AB-9D97-263B6580FE8C}",
                                  ".EffectType i1@0", ".FlashColor i16777088@0"}));
}

// With no edits every usable range plays whole, in the user's order: a clip
// ends only where its range ends or a picture comes between, and the next
// clip of the range goes on where it stopped.
TEST(PelloryLook, PlaysEveryUsableRangeWholeJoinedByHardCuts)
{
    const Production& production = productionOf(lookOf("Pellory"));
    EXPECT_EQ(0, production.summary.transitions);
    EXPECT_EQ(production.summary.segments - 1, production.summary.hardCuts);

    std::vector<std::pair<std::string, TimeSpan>> played;
    for (const OutlineClip& clip : videoClips(production)) {
        if (!played.empty() && played.back().first == clip.name &&
            std::abs(played.back().second.end - clip.mediaStart) < 1e-4)
            played.back().second.end = static_cast<float>(clip.mediaStop);
        else
            played.push_back({clip.name, {static_cast<float>(clip.mediaStart), static_cast<float>(clip.mediaStop)}});
    }
    std::vector<std::pair<std::string, TimeSpan>> usable;
    for (const Medium& medium : production.project.media)
        if (medium.isVideo())
            for (const TimeSpan& range : medium.usable)
                usable.push_back({medium.file, range});
    ASSERT_EQ(usable.size(), played.size());
    for (size_t i = 0; i < usable.size(); ++i) {
        EXPECT_EQ(usable[i].first, played[i].first) << i;
        EXPECT_NEAR(usable[i].second.start, played[i].second.start, 1e-4) << i;
        EXPECT_NEAR(usable[i].second.end, played[i].second.end, 1e-4) << i;
    }
}

} // namespace
