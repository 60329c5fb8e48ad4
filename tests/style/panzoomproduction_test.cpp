// Keep-all productions of the demo project: every picture carries its pan and
// zoom, named by its file and moved as its motion mode asks, in a timeline that
// passes the structure check; the host's seed decides the motions. And the
// light flash of one construction does not stay for the next.
#include "construction.h"
#include "host/projectreader.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/impulseparam.h"
#include "timeline/mpeffectparam.h"

#include <set>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Both tests call this with the same seed as produce, so the media read here line up by index with
// the slots' source indices.
Project demoProject(UINT seed)
{
    Project project = loadProject(KX_EXAMPLES_DIR "/demo/project.json");
    project.preferences.seed = seed;
    return project;
}

struct DemoProduction {
    BuiltSequence built;
    WrittenTimeline written;
};

// The built sequence is copied before write runs, so the slot checks see it as the construction
// left it.
DemoProduction produce(UINT seed)
{
    Construction construction(demoProject(seed));
    EXPECT_EQ(S_OK, construction.construct());
    DemoProduction production;
    production.built = construction.built();
    production.written = construction.write();
    return production;
}

// A "PictureFile" string parameter wins over the file path, and a null file path gives an empty
// string instead of a null pointer.
std::u16string pictureFileOf(const MPEffectParam& effect)
{
    const auto named = effect.getStringParams().find("PictureFile");
    if (named != effect.getStringParams().end())
        return named->second.m_str;
    const OLECHAR* path = effect.getFilePath().m_str;
    return path ? path : u"";
}

std::u16string resizeModeOf(const MPEffectParam& effect)
{
    // at() throws when "ResizeMode" is missing, so an effect without it fails the test instead of
    // comparing against an empty mode.
    return effect.getStringParams().at("ResizeMode").m_str;
}

// Each keyframe table contributes only the name of its first column, in table order; a table with
// no column names throws.
std::vector<std::string> firstColumns(const MPEffectParam& effect)
{
    std::vector<std::string> columns;
    for (const KeyframeTable& table : effect.getKeyframeTables())
        columns.push_back(table.names.at(0));
    return columns;
}

// The motion a picture of the demo asks for: its key rectangles, its region,
// or a random pan (landscape "PosX", portrait "PosY").
struct ExpectedMotion {
    std::u16string resizeMode;
    std::vector<std::string> tables;
    size_t rows;
};

// A region counts as the whole picture only when it is exactly (0, 0, 1, 1). Mode 3 with three key
// rectangles expects 20 x (3 - 1) + 1 = 41 rows, and mode 0 with a partial region expects 21 rows.
// Every other picture expects a two-row random pan, which is portrait when the file name contains
// "portrait" or the rotation is 90.
ExpectedMotion expectedMotion(const Medium& medium)
{
    const bool wholePicture = medium.region.left == 0 && medium.region.top == 0 && medium.region.right == 1 &&
                              medium.region.bottom == 1;
    if (medium.motionMode == 3)
        return {u"stretchfit", {"AnchorX"}, 20 * (medium.keyRects.size() - 1) + 1};
    if (medium.motionMode == 0 && !wholePicture)
        return {u"stretchfit", {"AnchorX"}, 21};
    const bool portrait = medium.file.find("portrait") != std::string::npos || medium.rotation == 90;
    return {u"zoomfill", {portrait ? "PosY" : "PosX", "ScaleX"}, 2};
}

TEST(DemoProductionTimeline, EveryPictureCarriesItsPanAndZoom)
{
    const Project project = demoProject(2000456);
    const DemoProduction production = produce(2000456);
    const BuiltSequence& built = production.built;
    std::set<int> picturesShown;
    size_t pictureSlots = 0;
    // Slot h owns the placed effects whose clip index equals h, so effects are matched to slots by
    // index, not by time.
    for (size_t h = 0; h < built.sourceSelections.size(); ++h) {
        std::vector<size_t> onSlot;
        for (size_t e = 0; e < built.placedEffects.size(); ++e)
            if (built.placedEffects[e].clip == static_cast<int>(h))
                onSlot.push_back(e);
        const TimeSlot& selection = built.sourceSelections[h];
        // A slot that shows video must carry no placed effect at all.
        if (!selection.isPicture) {
            EXPECT_THAT(onSlot, IsEmpty()) << "slot " << h;
            continue;
        }
        ++pictureSlots;
        picturesShown.insert(selection.sourceIndex);
        ASSERT_EQ(1u, onSlot.size()) << "slot " << h;
        // dynamic_cast to a reference throws std::bad_cast when the effect is not an
        // MPEffectParam, which fails the test.
        const auto& effect = dynamic_cast<const MPEffectParam&>(*built.placedEffects[onSlot[0]].param);
        const Medium& medium = project.media.at(static_cast<size_t>(selection.sourceIndex));
        EXPECT_EQ(CLSID_PictureEffect, effect.getClassId());
        // The effect's range must equal the slot's cut segment exactly, start and end.
        EXPECT_EQ(FloatPair(built.cutSegments[h].start, built.cutSegments[h].end), built.placedEffects[onSlot[0]].range);
        EXPECT_EQ(utf8ToWide(medium.file), pictureFileOf(effect));
        const ExpectedMotion motion = expectedMotion(medium);
        EXPECT_EQ(motion.resizeMode, resizeModeOf(effect)) << medium.path;
        EXPECT_EQ(motion.tables, firstColumns(effect)) << medium.path;
        EXPECT_EQ(motion.rows, effect.getKeyframeTables().at(0).rows.size()) << medium.path;
        EXPECT_THAT(effect.getMappings(), IsEmpty()) << "the values are written as they are";
        // RotationDegrees is checked only for rotated pictures, so an unrotated picture may leave
        // the parameter out.
        if (medium.rotation != 0) {
            EXPECT_EQ(medium.rotation, effect.getDoubleParams().at("RotationDegrees")) << medium.path;
        }
    }
    // The set counts distinct source indices, so a picture shown twice still counts once toward
    // the six.
    EXPECT_EQ(6u, picturesShown.size()) << "every picture of the demo";

    const WrittenTimeline& written = production.written;
    EXPECT_EQ(S_OK, written.result);
    EXPECT_THAT(written.problems, IsEmpty());
    const std::string effects = pictureEffectLines(true, written.xml);
    size_t written_ = 0;
    // Searching again from at + 1 moves past each match, so every "<effect " is counted exactly
    // once.
    for (size_t at = effects.find("<effect "); at != std::string::npos; at = effects.find("<effect ", at + 1))
        ++written_;
    // The written XML must hold one effect for each picture slot counted in the loop above.
    EXPECT_EQ(pictureSlots, written_);
    for (const Medium& medium : project.media) {
        if (!medium.isVideo()) {
            // Only non-video media are expected as PictureFile values, written with their file
            // names as they stand.
            EXPECT_THAT(effects, HasSubstr("name=\"PictureFile\" type=\"bstr\" value=\"" + medium.file + "\""));
        }
    }
}

TEST(DemoProductionTimeline, TheHostsSeedDecidesThePicturesMotions)
{
    // Two productions with the same seed must give byte-identical XML, while a seed one higher
    // must change the picture effect lines.
    const std::string first = produce(2000456).written.xml;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, produce(2000456).written.xml);
    const std::string other = produce(2000457).written.xml;
    EXPECT_NE(pictureEffectLines(true, first), pictureEffectLines(true, other));
}

TEST(FlashOverlay, EachConstructionFlashesWithItsOwnTemplate)
{
    // The video has three shots of 4, 6 and 5 s, and the music has six events.
    Project project = projectOf({videoOfShots("/v/a.mp4", {4, 6, 5})});
    project.music.events = {{1, 0.5f}, {3, 0.9f}, {5, 0.4f}, {7, 0.8f}, {9, 0.6f}, {11, 0.7f}};
    Construction construction(project);
    construction.object().flashOverlay = true;
    construction.object().flashRate = 600;
    // The lambda counts every placed FlashParam and gathers their distinct shared pointers, so one
    // shared template gives a set of size one.
    auto flashes = [&] {
        std::set<boost::shared_ptr<destl::EffectParam>> distinct;
        size_t placed = 0;
        for (const PlacedEffect& effect : construction.built().placedEffects) {
            if (dynamic_cast<const destl::FlashParam*>(effect.param.get())) {
                distinct.insert(effect.param);
                ++placed;
            }
        }
        EXPECT_EQ(6u, placed) << "a flash on every peak";
        return distinct;
    };
    ASSERT_EQ(S_OK, construction.construct());
    const auto first = flashes();
    // The same Construction builds a second time without being made again.
    ASSERT_EQ(S_OK, construction.construct()) << "again, without Initialize";
    const auto second = flashes();
    EXPECT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size()) << "the last construction's flash is gone";
    // first still holds its shared_ptr, so the first template stays alive and its address cannot
    // be reused; unequal pointers mean a new template.
    EXPECT_NE(*first.begin(), *second.begin());
    EXPECT_THAT(construction.write().problems, IsEmpty());
}

} // namespace
