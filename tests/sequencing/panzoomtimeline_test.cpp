// The pan-and-zoom effects of the demo project's pictures written into a
// timeline: each picture's effect names its file and carries its motion, the
// timeline passes the structure check, and the host's seed decides the motions.
#include "host/projectreader.h"
#include "host/testhost.h"
#include "platform/timelinecheck.h"
#include "sequencing/imagecomp.h"
#include "tests/timeline/destree.h"
#include "tests/timeline/testeffect.h"
#include "timeline/description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr char kPictureEffect[] = "{986644D1-6A97-4C23-8BA7-CD67B11463E1}";
// Slots of 4 s, back to back.
constexpr float kSlotLength = 4.0f;
constexpr float kOverlap = 0.0f;

Project demoProject(UINT seed)
{
    Project project = loadProject(KX_EXAMPLES_DIR "/demo/project.json");
    project.preferences.seed = seed;
    return project;
}

// Every medium of the project once, in order, on alternating tracks, each
// clip with the effects the compositor placed on its slot.
std::string writtenTimeline(const Project& project, std::vector<std::string>& problems)
{
    WorkLists lists;
    std::vector<TimeSlot>& cuts = lists.cutSegments;
    for (size_t i = 0; i < project.media.size(); ++i) {
        cuts.emplace_back(kSlotLength * static_cast<float>(i), kSlotLength + kOverlap, static_cast<int>(i));
        TimeSlot selection(0.0f, kSlotLength + kOverlap, static_cast<int>(i));
        selection.isPicture = !project.media[i].isVideo();
        lists.sourceSelections.push_back(selection);
    }
    TestHost host(project);
    effects::ImageComp comp;
    comp.compose(host.appInfo(), lists);
    EXPECT_THAT(host.teardown(), IsEmpty());
    setInterfaceFactory(nullptr);

    destl::Track tracks[2];
    for (size_t h = 0; h < cuts.size(); ++h) {
        destl::SrcClip clip(project.media[h].file, 0.0f, kSlotLength + kOverlap, cuts[h].start, cuts[h].end);
        clip.setKind(destl::kVideoClip);
        for (const PlacedEffect& placed : lists.placedEffects)
            if (placed.clip == static_cast<int>(h))
                clip.addEffect(effectOver(placed.range.first, placed.range.second, *placed.param));
        tracks[h % 2].addClip(clip);
    }
    destl::Composition composition;
    composition.addTrack(tracks[0]);
    composition.addTrack(tracks[1]);
    destl::TimeLine description;
    description.setTimelineFormat(project.video, project.audio);
    description.addVideoComposition(composition);
    description.prepare();
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(S_OK, description.buildDES(&timeline, false));
    EXPECT_EQ(S_OK, checkTimeline(timeline, problems));
    return outline(timeline);
}

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Lines naming the property with keys after the first.
size_t keyedLines(const std::string& text, const std::string& property)
{
    size_t found = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(property) != std::string::npos && line.find('~') != std::string::npos)
            ++found;
    return found;
}

TEST(PanAndZoomTimeline, EveryPictureOfTheDemoCarriesItsMotion)
{
    const Project project = demoProject(2000456);
    std::vector<std::string> problems;
    const std::string text = writtenTimeline(project, problems);
    EXPECT_THAT(problems, IsEmpty());

    const size_t pictures = static_cast<size_t>(project.pictureCount());
    ASSERT_EQ(6u, pictures);
    EXPECT_EQ(pictures, count(text, kPictureEffect));
    for (const Medium& medium : project.media) {
        if (!medium.isVideo()) {
            EXPECT_THAT(text, HasSubstr(".PictureFile s\"" + medium.file + "\"")) << medium.path;
        }
    }
    // The user's key rectangles and the region move the view by its anchor;
    // the random motions by its position. Every picture zooms.
    EXPECT_EQ(2u, count(text, ".ResizeMode s\"stretchfit\""));
    EXPECT_EQ(2u, keyedLines(text, ".AnchorX "));
    EXPECT_EQ(4u, count(text, ".ResizeMode s\"zoomfill\""));
    EXPECT_EQ(4u, keyedLines(text, ".PosX ") + keyedLines(text, ".PosY "));
    EXPECT_EQ(pictures, keyedLines(text, ".ScaleX "));
    EXPECT_THAT(text, HasSubstr(".RotationDegrees d90@0")) << "the turned picture";
}

TEST(PanAndZoomTimeline, TheHostsSeedDecidesTheMotions)
{
    std::vector<std::string> problems;
    const std::string first = writtenTimeline(demoProject(2000456), problems);
    EXPECT_EQ(first, writtenTimeline(demoProject(2000456), problems));
    EXPECT_NE(first, writtenTimeline(demoProject(31337), problems));
    EXPECT_THAT(problems, IsEmpty());
}

} // namespace
