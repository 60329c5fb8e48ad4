// Cadence over a few hundred small random projects: videos shorter and longer
// than the music, with shots and highlights, pictures or none, music with
// uneven cut candidates and intensity. Every construction succeeds, its
// timeline passes the structure check, every footage selection lies inside a
// usable range of its source, to one tick, and every picture selection names
// a picture.
#include "host/projectreader.h"
#include "platform/des.h"
#include "platform/timelinecheck.h"
#include "tests/style/cadence/cadence.h"
#include "tests/style/construction.h"
#include "tests/style/teststyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

using ::testing::IsEmpty;

namespace {

// Seeds run from 1 to this count, each giving one fixed project, so the test's time grows with it
// and a failure names a seed that replays the same project.
constexpr int kProjects = 300;

// Cadence with its last work lists in reach.
class ListedCadence : public Cadence {
public:
    // Filled in buildTimeline with the lists that stage receives, so it holds the last selections
    // that reach the timeline.
    WorkLists built;

protected:
    void buildTimeline(const style::ConstructionContext& context, const WorkLists& lists,
                       const std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description) override
    {
        // The lists are const here, so copying before the base call records exactly what the base
        // builds the timeline from.
        built = lists;
        Cadence::buildTimeline(context, lists, musicSections, description);
    }
};

class RandomProject {
public:
    explicit RandomProject(unsigned seed) : random_(seed) {}

    Project make(const std::vector<Medium>& pictureFiles)
    {
        Project project;
        project.file = "random.json";
        // Both bounds are inclusive: 1 to 4 videos and 0 to 4 pictures, each picture one of the
        // six demo files, chosen with repeats allowed.
        const int videos = whole(1, 4);
        const int pictures = whole(0, 4);
        for (int i = 0; i < videos + pictures; ++i) {
            const bool picture = i >= videos;
            project.media.push_back(picture ? pictureFiles[static_cast<size_t>(whole(0, 5))] : video());
            // Ids follow the order of creation, 1-based, and are set before the shuffle, so
            // afterwards an id need not match its position.
            project.media.back().id = i + 1;
        }
        std::shuffle(project.media.begin(), project.media.end(), random_);
        // Every draw takes the next value from the one generator, so changing the order or number
        // of draws changes every project for a given seed.
        project.music = music(real(8, 150));
        project.preferences.seed = static_cast<UINT>(whole(0, 1000));
        // Now and then the user's length, uncapped by the material.
        if (whole(0, 3) == 0) {
            project.preferences.userLength = real(5, 150);
            project.preferences.flags |= kPrefUserLength | kPrefNoNaturalCap;
        }
        project.video = defaultVideoFormat();
        project.audio = defaultAudioFormat();
        return project;
    }

private:
    // The integer range includes both ends; the real range includes the low end and excludes the
    // high one.
    int whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    float real(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

    // Usable ranges with gaps between them, shots and highlights inside.
    Medium video()
    {
        Medium medium;
        medium.file = medium.path = "/clips/random.mp4";
        medium.duration = medium.end = real(2, 90);
        float at = real(0, 1);
        // A range starts only while more than 0.5 s remain, and it spans at least 0.5 s before
        // clipping to the duration, so every range is at least 0.5 s long. Because the first start
        // is below 1 s and the duration is at least 2 s, every video has at least one range.
        // Example: duration 10 and a start at 9.4 give a range from 9.4 to 10.
        while (at < medium.duration - 0.5f) {
            const float end = std::min(medium.duration, at + real(0.5f, 30));
            medium.usable.push_back({at, end});
            if (whole(0, 1))
                medium.highlights.push_back({at + (end - at) * 0.2f, at + (end - at) * 0.5f});
            at = end + real(0.2f, 5);
        }
        // The first shot boundary falls at 1 to 10 s, so a short video may have none.
        for (float shot = real(1, 10); shot < medium.duration; shot += real(1, 15))
            medium.shots.push_back(shot);
        // Slices of 2 s from 0; the last one is clipped to the duration.
        for (float start = 0; start < medium.duration; start += 2)
            medium.slices.push_back(SliceData{start, std::min(start + 2, medium.duration),
                                              {real(0, 1), real(0, 1), real(0, 1)}, {}, {}});
        return medium;
    }

    Music music(float length)
    {
        Music made;
        made.sources = {"/music/song.mp3"};
        made.length = length;
        made.tempo = {{0, real(70, 170)}};
        // Intensity points start at 0 and are spaced 1 to 10 s apart, so the last one can fall
        // short of the music's end.
        for (float t = 0; t <= length; t += real(1, 10))
            made.intensity.push_back({t, real(0, 1)});
        // Cut candidates are spaced unevenly, from 0.2 to 3 s apart, each with its own random
        // value.
        for (float t = real(0.2f, 2); t < length; t += real(0.2f, 3))
            made.cutCandidates.push_back({t, real(0, 1)});
        return made;
    }

    std::mt19937 random_;
};

// Inside to one tick of the timeline, in which the clip's times are written.
bool insideUsable(const TimeSlot& selection, const Medium& source)
{
    constexpr double kTick = 1.0 / kTicksPerSecond;
    return std::any_of(source.usable.begin(), source.usable.end(), [&](const TimeSpan& usable) {
        // A selection must also have a positive length; one with an empty or reversed span counts
        // as outside.
        return selection.start >= usable.start - kTick && selection.end <= usable.end + kTick &&
               selection.start < selection.end;
    });
}

std::string describe(const Project& project, const TimeSlot& selection)
{
    std::ostringstream out;
    out << "selection " << selection.start << "-" << selection.end << " of source " << selection.sourceIndex;
    // Bounds are checked here because describe also runs for the failure message of a negative
    // index, before the index is known to be valid.
    if (selection.sourceIndex >= 0 && static_cast<size_t>(selection.sourceIndex) < project.media.size()) {
        out << ", usable";
        for (const TimeSpan& usable : project.media[static_cast<size_t>(selection.sourceIndex)].usable)
            out << " " << usable.start << "-" << usable.end;
    }
    return out.str();
}

TEST(CadenceProperty, EveryRandomProjectMakesASoundTimelineFromUsableFootage)
{
    // The demo's picture files, so that the scorer and the pan and zoom read
    // real pictures.
    std::vector<Medium> pictureFiles;
    for (const Medium& medium : loadProject(KX_EXAMPLES_DIR "/demo/project.json").media)
        if (!medium.isVideo())
            pictureFiles.push_back(medium);
    ASSERT_EQ(6u, pictureFiles.size());

    for (unsigned seed = 1; seed <= kProjects; ++seed) {
        // Each failure carries the seed; an ASSERT that fails in this loop ends the whole test at
        // that project.
        SCOPED_TRACE("project " + std::to_string(seed));
        const Project project = RandomProject(seed).make(pictureFiles);
        StyleConstruction<ListedCadence> construction(project);
        // Checked apart from construct, so a failure while setting up is told from a failure while
        // constructing.
        ASSERT_EQ(S_OK, construction.initialized);
        ASSERT_EQ(S_OK, construction.construct());

        const WorkLists& built = construction.built();
        ASSERT_FALSE(built.sourceSelections.empty());
        for (const TimeSlot& selection : built.sourceSelections) {
            ASSERT_GE(selection.sourceIndex, 0) << describe(project, selection);
            ASSERT_LT(static_cast<size_t>(selection.sourceIndex), project.media.size());
            const Medium& source = project.media[static_cast<size_t>(selection.sourceIndex)];
            EXPECT_EQ(!source.isVideo(), selection.isPicture) << describe(project, selection);
            if (source.isVideo()) {
                EXPECT_TRUE(insideUsable(selection, source)) << describe(project, selection);
            }
        }

        IKXStyle* style = construction.style.style;
        style->SetTimelineFormat(project.video, project.audio);
        CComPtr<IAMTimeline> timeline;
        LONG preview = 0;
        // The timeline is processed only after the format is set; checkTimeline's result and its
        // list of problems are each checked.
        ASSERT_EQ(S_OK, style->ProcessVelvraTimeLine(construction.host.appInfo(), &timeline, &preview));
        std::vector<std::string> problems;
        EXPECT_EQ(S_OK, checkTimeline(timeline, problems));
        EXPECT_THAT(problems, IsEmpty());
    }
}

} // namespace
