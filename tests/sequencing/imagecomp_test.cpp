// The pan-and-zoom compositor through the test host, with picture files the
// tests make: which slots get effects, the random motions and their seeds, the
// user's key rectangles and regions, the pictures' sizes and turns, and what
// the effects become when the host or a picture fails.
#include "host/testhost.h"
#include "platform/crand.h"
#include "platform/widestring.h"
#include "sequencing/imagecomp.h"
#include "tests/platform/picturefiles.h"
#include "tests/sequencing/placed.h"
#include "timeline/mpeffectparam.h"

#include <png.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using effects::KeyRect;

// Tolerance for the pan positions compared with EXPECT_NEAR. rowNear uses its own, looser 1e-4 for
// key-rectangle rows.
constexpr float kTolerance = 1e-5f;
// Default host seed for projectOf. Slot h's random motion comes from srand(kSeed + h), and the
// region test reseeds with it to count the draws made.
constexpr UINT kSeed = 2000456;

// ---- The project ---------------------------------------------------------------

Medium pictureMedium(const std::string& file, double rotation = 0.0)
{
    // Rotation stays 0 unless given. An unturned picture with a random motion gets no
    // RotationDegrees parameter, while any nonzero rotation is written through.
    Medium medium;
    medium.type = MediumType::Picture;
    medium.file = medium.path = file;
    medium.rotation = rotation;
    return medium;
}

// With motionMode 3 and at least two rectangles, the compositor gives a stretchfit key-rectangle
// motion. Each KeyRect is copied field by field into the medium's list, in left, top, right,
// bottom order.
Medium keyRectPicture(const std::string& file, std::vector<KeyRect> rects)
{
    Medium medium = pictureMedium(file);
    medium.motionMode = 3;
    for (const KeyRect& rect : rects)
        medium.keyRects.push_back({rect.left, rect.top, rect.right, rect.bottom});
    return medium;
}

// Leaves motionMode alone. The region by itself decides the motion: a region of nearly the whole
// picture gives a random motion, and a smaller one gives a key-rectangle motion.
Medium regionPicture(const std::string& file, const KeyRect& region)
{
    Medium medium = pictureMedium(file);
    medium.region = {region.left, region.top, region.right, region.bottom};
    return medium;
}

// A 20 s video, usable throughout. Tests use it for slots added with picture = false, so it gets
// no effect unless setAllSlots is on.
Medium videoMedium(const std::string& file)
{
    Medium medium;
    medium.file = medium.path = file;
    medium.duration = medium.end = 20.0f;
    medium.usable = {{0.0f, 20.0f}};
    return medium;
}

// Media keep their default ids. The seed goes into the host's preferences, where the compositor
// reads it through IUserPrefs::getRandomSeed; when that read fails, it behaves as seed 0.
Project projectOf(std::vector<Medium> media, UINT seed = kSeed)
{
    Project project;
    project.file = "pictures.json";
    project.media = std::move(media);
    project.preferences.seed = seed;
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

// The cut segments and the source selection of each.
struct Slots {
    // Timeline segments: start, length and the index of the medium shown.
    std::vector<TimeSlot> cuts;
    // Source ranges, parallel to cuts. Each starts at 0 with the cut's length and carries whether
    // the medium is a picture.
    std::vector<TimeSlot> selections;

    // A segment from `start` showing medium m.
    Slots& add(float start, float end, int m, bool picture = true)
    {
        // For example, add(4, 9, 1, false) gives the cut (4, 5, 1) and the selection (0, 5, 1)
        // with isPicture false. Returning *this lets calls chain.
        cuts.emplace_back(start, end - start, m);
        TimeSlot selection(0.0f, end - start, m);
        selection.isPicture = picture;
        selections.push_back(selection);
        return *this;
    }
};

// ---- What the compositor placed ----------------------------------------------------

struct Composed : Placed {
    // The dynamic_cast on a reference throws if an effect is not an MPEffectParam, so a wrong
    // effect type fails the test instead of being misread.
    const MPEffectParam& effect(size_t i) const { return dynamic_cast<const MPEffectParam&>(*effects.at(i)); }
};

std::u16string stringParam(const MPEffectParam& effect, const std::string& name)
{
    const auto found = effect.getStringParams().find(name);
    return found == effect.getStringParams().end() ? u"<none>" : std::u16string(found->second.m_str);
}

std::optional<float> floatParam(const MPEffectParam& effect, const std::string& name)
{
    const auto found = effect.getFloatParams().find(name);
    // An absent parameter becomes nullopt, letting tests assert that a parameter was never
    // written.
    return found == effect.getFloatParams().end() ? std::nullopt : std::optional<float>(found->second);
}

std::optional<double> doubleParam(const MPEffectParam& effect, const std::string& name)
{
    const auto found = effect.getDoubleParams().find(name);
    return found == effect.getDoubleParams().end() ? std::nullopt : std::optional<double>(found->second);
}

std::u16string filePath(const MPEffectParam& effect)
{
    // m_str may be null when no file path was set. filePath turns that into an empty string, which
    // the tests expect for key-rectangle motions and for video slots.
    const OLECHAR* path = effect.getFilePath().m_str;
    return path ? path : u"";
}

const KeyframeTable& tableStartingWith(const MPEffectParam& effect, const std::string& column)
{
    // Tables are told apart by their first column name. The first match wins, and no match throws,
    // so a missing table fails the test loudly.
    for (const KeyframeTable& table : effect.getKeyframeTables())
        if (!table.names.empty() && table.names[0] == column)
            return table;
    throw std::runtime_error("no table of " + column);
}

// (time, interpolate, values) of every row.
std::string rowsOf(const KeyframeTable& table)
{
    // Each row is written as time, then "~" if it interpolates or "|" if not, then its values and
    // "; ". For example, a constant zoom of 1.1 reads "0| 1.1 1.1; 1~ 1.1 1.1; ".
    std::ostringstream text;
    for (const KeyframeRow& row : table.rows) {
        text << row.time << (row.interpolate ? "~" : "|");
        for (float value : row.floatValues)
            text << " " << value;
        text << "; ";
    }
    return text.str();
}

// Everything the effect carries, for comparing effects.
std::string describe(const MPEffectParam& effect)
{
    // Path first, then every long, float, double and string parameter, then each table's rows
    // under its first column name. Two effects with equal text count as the same motion. Assumes
    // every table has at least one name.
    std::ostringstream text;
    text << wideToUtf8(filePath(effect)) << " ";
    for (const auto& [name, value] : effect.getLongParams())
        text << name << "=" << value << " ";
    for (const auto& [name, value] : effect.getFloatParams())
        text << name << "=" << value << " ";
    for (const auto& [name, value] : effect.getDoubleParams())
        text << name << "=" << value << " ";
    for (const auto& [name, value] : effect.getStringParams())
        text << name << "=" << wideToUtf8(value.m_str) << " ";
    for (const KeyframeTable& table : effect.getKeyframeTables())
        text << table.names[0] << ": " << rowsOf(table);
    return text.str();
}

// Checks only the keyframe values and the float parameters. The long and double parameters are not
// looked at.
bool allFinite(const MPEffectParam& effect)
{
    for (const KeyframeTable& table : effect.getKeyframeTables())
        for (const KeyframeRow& row : table.rows)
            for (float value : row.floatValues)
                if (!std::isfinite(value))
                    return false;
    for (const auto& [name, value] : effect.getFloatParams())
        if (!std::isfinite(value))
            return false;
    return true;
}

bool isRandomMotion(const MPEffectParam& effect)
{
    // Random motions are recognised by their zoomfill resize mode.
    return stringParam(effect, "ResizeMode") == u"zoomfill";
}

bool isKeyRectMotion(const MPEffectParam& effect)
{
    // Key-rectangle and region motions are recognised by their stretchfit resize mode.
    return stringParam(effect, "ResizeMode") == u"stretchfit";
}

// The anchor and scale of a rectangle, as a key-rectangle row holds them.
std::vector<float> rowOf(const KeyRect& rect)
{
    // The centre and the reciprocal of the width and height. For example, {0.2, 0.2, 0.6, 0.6}
    // becomes {0.4, 0.4, 2.5, 2.5}.
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 1 / (rect.right - rect.left),
            1 / (rect.bottom - rect.top)};
}

::testing::AssertionResult rowNear(const std::vector<float>& expected, const KeyframeRow& row)
{
    // The length is checked first, so a row with missing values fails with its count instead of
    // reading out of range.
    if (row.floatValues.size() != expected.size())
        return ::testing::AssertionFailure() << row.floatValues.size() << " values";
    // The first value off by more than 1e-4 is reported with its index and both numbers.
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::fabs(expected[i] - row.floatValues[i]) > 1e-4f)
            return ::testing::AssertionFailure()
                   << "value " << i << " is " << row.floatValues[i] << ", not " << expected[i];
    return ::testing::AssertionSuccess();
}

// The draw that chooses slot h's random motion.
int motionDraw(UINT seed, size_t h)
{
    // Seeds with seed + h and throws away one draw. The second draw is the one that picks the
    // motion, so a slot's motion does not depend on the draws made by earlier slots.
    crt::srand(seed + static_cast<UINT>(h));
    crt::rand();
    return crt::rand();
}

// A host seed whose slot-h draw picks `pick` of `choices`.
UINT seedPicking(int pick, int choices, size_t h = 0)
{
    // Scans seeds from 1 upward and returns the first whose slot-h draw modulo choices equals
    // pick.
    for (UINT seed = 1;; ++seed)
        if (motionDraw(seed, h) % choices == pick)
            return seed;
}

// The compositor with its per-medium probe results in reach.
class ProbedImageComp : public effects::ImageComp {
public:
    using ImageComp::isPortrait;
    using ImageComp::pictureHeights;
    using ImageComp::pictureWidths;
};

// ---- The fixture ---------------------------------------------------------------------

class ImageCompose : public ::testing::Test {
protected:
    // Removes any interface factory a test installed, so it cannot carry over into the next test.
    ~ImageCompose() override { setInterfaceFactory(nullptr); }

    // A grey PNG of the size; its path.
    std::string picture(const std::string& name, uint32_t width, uint32_t height)
    {
        // Every sample is 0x80 in an 8-bit grey image, giving height rows of width bytes. The
        // portrait test reuses one name with several sizes and relies on each write replacing the
        // file.
        folder.write(name, encodePng(PngPicture(width, height, PNG_COLOR_TYPE_GRAY, 8,
                                                std::vector<Bytes>(height, Bytes(width, 0x80)))));
        return folder.path(name);
    }

    std::string garbage(const std::string& name)
    {
        // A file that exists but does not decode as a picture, unlike a path that was never
        // written.
        folder.write(name, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
        return folder.path(name);
    }

    // Composes once on a host of the project; `plant` plants the host's faults
    // first. Every object the host handed out must come back.
    Composed compose(Project project, const Slots& slots,
                     const std::function<void(TestHost&)>& plant = nullptr)
    {
        // Each call gets a fresh host, so faults and handed-out objects do not carry between
        // calls. comp is the fixture's, so its settings and per-medium measurements stay readable
        // after the call.
        TestHost host(std::move(project));
        // Faults are planted before composing, so the compositor's first queries already see them.
        if (plant)
            plant(host);
        Composed composed;
        composeInto(comp, host.appInfo(), slots.cuts, slots.selections, composed);
        // teardown returns the objects still held. An empty result means the compositor released
        // everything it was handed.
        EXPECT_THAT(host.teardown(), IsEmpty());
        return composed;
    }

    // Holds the picture files one test writes.
    ScratchFolder folder;
    // Kept across composes within a test, so setAllSlots and the measurements of the latest
    // compose are visible to the assertions.
    ProbedImageComp comp;
};

// ---- Slots ---------------------------------------------------------------------------

TEST_F(ImageCompose, EveryPictureSlotGetsItsEffectFromItsOwnSeed)
{
    // 64 × 48 is wider than tall, so the picture slots get a landscape motion.
    const std::string landscape = picture("landscape.png", 64, 48);
    Slots slots;
    // Picture, video, picture. Only slots 0 and 2 show pictures, so only they may get effects.
    slots.add(0, 4, 0).add(4, 9, 1, false).add(9, 12, 2);
    Composed composed = compose(projectOf({pictureMedium(landscape), videoMedium("/v/clip.mp4"),
                                           pictureMedium(landscape)}),
                                slots);
    // Only the two picture slots, media 0 and 2, receive effects, and the ranges are their
    // timeline spans.
    EXPECT_THAT(composed.clips, ElementsAre(0, 2));
    EXPECT_THAT(composed.ranges, ElementsAre(FloatPair(0, 4), FloatPair(9, 12)));

    // Slot 2 draws after srand(seed + 2) and one discarded draw, whatever slot 1 did.
    const effects::ImageComp::Motion motions[] = {{9, 5}, {5, 8}, {8, 1}, {0, 1}, {4, 9}};
    // The motion codes are checked through their low two bits. A value of 1 means the large zoom:
    // {9, 5} zooms large to large, {5, 8} large to small, and {8, 1}, {0, 1} and {4, 9} small to
    // large. This matches the landscape cases.
    const effects::ImageComp::Motion motion = motions[motionDraw(kSeed, 2) % 5];
    // effect(1) is the third slot's, because the video slot placed nothing.
    const KeyframeTable& scale = tableStartingWith(composed.effect(1), "ScaleX");
    ASSERT_EQ(2u, scale.rows.size());
    EXPECT_FLOAT_EQ((motion.first & 3) == 1 ? effects::zoomLarge : effects::zoomSmall, scale.rows[0].floatValues[0]);
    EXPECT_FLOAT_EQ((motion.second & 3) == 1 ? effects::zoomLarge : effects::zoomSmall, scale.rows[1].floatValues[0]);
}

// Shows that composeInto appends to what the lists already hold and never clears them.
TEST_F(ImageCompose, AppendsToTheListsAndPlacesNothingWithoutCuts)
{
    const std::string landscape = picture("landscape.png", 64, 48);
    TestHost host(projectOf({pictureMedium(landscape)}));
    Composed composed;
    // A placeholder effect, range and clip, to show that existing entries are kept.
    composed.effects.emplace_back();
    composed.ranges.emplace_back(1, 2);
    composed.clips.push_back(7);
    Slots slots;
    slots.add(0, 3, 0).add(3, 6, 0);
    // The second cut is left without a selection, so only the first slot should be placed.
    slots.selections.pop_back();
    composeInto(comp, host.appInfo(), slots.cuts, slots.selections, composed);
    EXPECT_THAT(composed.clips, ElementsAre(7, 0)) << "the slot without a selection has no effect";
    // Empty cuts and selections leave the lists exactly as they were.
    composeInto(comp, host.appInfo(), {}, {}, composed);
    EXPECT_THAT(composed.clips, ElementsAre(7, 0)) << "no cuts";
    // The host is built here instead of through compose, so its teardown is checked by hand.
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST_F(ImageCompose, AllSlotsGivesVideoSlotsAMotionWithoutAFile)
{
    // When set, non-picture slots also get a motion. The flag lives on the fixture's comp and
    // lasts for this test only.
    comp.setAllSlots(true);
    Slots slots;
    slots.add(0, 4, 0, false);
    Composed composed = compose(projectOf({videoMedium("/v/clip.mp4")}), slots);
    ASSERT_EQ(1u, composed.effects.size());
    EXPECT_TRUE(isRandomMotion(composed.effect(0)));
    // Video slots carry neither a file path nor a PictureFile.
    EXPECT_EQ(u"", filePath(composed.effect(0)));
    EXPECT_EQ(u"<none>", stringParam(composed.effect(0), "PictureFile"));
}

// ---- Random motions ------------------------------------------------------------------

struct LandscapeCase {
    // Index into the five motion codes that seedPicking forces.
    int pick;
    // ScaleX and ScaleY at the start of the slot, which the two are expected to share.
    float zoomStart;
    float zoomEnd;
    // PosX at the first and at the last row.
    float positionStart;
    float positionEnd;
};

TEST_F(ImageCompose, LandscapePicturesPanOrZoomByTheirDrawnCodes)
{
    const std::string landscape = picture("landscape.png", 64, 48);
    // Pick 3 zooms from 1.1 to 1.375 and stays at the centre, 0.5. The others pan PosX between
    // 0.319375, 0.4555, 0.5, 0.5445 and 0.680625.
    const LandscapeCase cases[] = {
        {0, 1.375f, 1.375f, 0.319375f, 0.680625f}, {1, 1.375f, 1.1f, 0.680625f, 0.4555f},
        {2, 1.1f, 1.375f, 0.4555f, 0.5f},          {3, 1.1f, 1.375f, 0.5f, 0.5f},
        {4, 1.1f, 1.375f, 0.5445f, 0.319375f},
    };
    for (const LandscapeCase& c : cases) {
        Slots slots;
        slots.add(0, 5, 0);
        const MPEffectParam effect =
            compose(projectOf({pictureMedium(landscape)}, seedPicking(c.pick, 5)), slots).effect(0);
        EXPECT_EQ(u"zoomfill", stringParam(effect, "ResizeMode")) << c.pick;
        EXPECT_EQ(u"none", stringParam(effect, "FlushCoordinates"));
        EXPECT_EQ(1, effect.getLongParams().at("Quality"));
        EXPECT_EQ(0.5f, floatParam(effect, "AnchorX"));
        EXPECT_EQ(0.5f, floatParam(effect, "AnchorY"));
        // Random motions name the picture through the file path. Key-rectangle motions use
        // PictureFile instead and leave the path empty.
        EXPECT_EQ(utf8ToWide(landscape), filePath(effect)) << "the writer names the file from the path";
        EXPECT_EQ(u"<none>", stringParam(effect, "PictureFile"));
        EXPECT_EQ(std::nullopt, doubleParam(effect, "RotationDegrees")) << "not turned";
        // Position first, then scale. The tests below index the tables by this order.
        ASSERT_EQ(2u, effect.getKeyframeTables().size());
        const KeyframeTable& position = effect.getKeyframeTables()[0];
        const KeyframeTable& scale = effect.getKeyframeTables()[1];
        EXPECT_EQ(std::vector<std::string>{"PosX"}, position.names);
        EXPECT_EQ((std::vector<std::string>{"ScaleX", "ScaleY"}), scale.names);
        std::ostringstream expectedScale;
        // Row 0 at time 0 jumps to the start value, and row 1 at time 1 interpolates to the end
        // value.
        expectedScale << "0| " << c.zoomStart << " " << c.zoomStart << "; 1~ " << c.zoomEnd << " " << c.zoomEnd
                      << "; ";
        EXPECT_EQ(expectedScale.str(), rowsOf(scale)) << c.pick;
        ASSERT_EQ(2u, position.rows.size());
        EXPECT_NEAR(c.positionStart, position.rows[0].floatValues[0], kTolerance) << c.pick;
        EXPECT_NEAR(c.positionEnd, position.rows[1].floatValues[0], kTolerance) << c.pick;
        EXPECT_FALSE(position.rows[0].interpolate);
        EXPECT_TRUE(position.rows[1].interpolate);
    }
}

struct PortraitCase {
    // Names the case in failure messages.
    const char* label;
    uint32_t width;
    uint32_t height;
    // Slot length in seconds. The slot starts at 2.
    float slotLength;
    // PosY values the pan runs between. A negative value marks a square picture, which is expected
    // to pan as a landscape.
    float upper;
    float lower;
};

TEST_F(ImageCompose, PortraitPicturesPanUpOrDownFurtherInLongerSlots)
{
    // The longer slot pans further. For 3:4, the span grows from 0.885 → 0.715 in 1 s to 0.97 →
    // 0.03 in 10 s; for 4:5, from 0.705 → 0.615 in 1 s to 0.75 → 0.435 in 5 s.
    const PortraitCase cases[] = {
        {"3:4 in 1 s", 30, 40, 1, 0.885f, 0.715f},   {"3:4 in 10 s", 30, 40, 10, 0.97f, 0.03f},
        {"4:5 in 1 s", 40, 50, 1, 0.705f, 0.615f},   {"4:5 in 5 s", 40, 50, 5, 0.75f, 0.435f},
        {"1:1 is landscape", 40, 40, 1, -1, -1},
    };
    for (const PortraitCase& c : cases) {
        // Rewrites the same file name with each case's size.
        const std::string file = picture("portrait.png", c.width, c.height);
        // Portraits choose between two motions, so each case tries both picks.
        for (int pick = 0; pick < 2; ++pick) {
            Slots slots;
            slots.add(2, 2 + c.slotLength, 0);
            const MPEffectParam effect =
                compose(projectOf({pictureMedium(file)}, seedPicking(pick, 2)), slots).effect(0);
            // A square picture is measured as a landscape and pans along X.
            if (c.upper < 0) {
                EXPECT_EQ("PosX", effect.getKeyframeTables()[0].names[0]) << c.label;
                continue;
            }
            const KeyframeTable& position = effect.getKeyframeTables()[0];
            ASSERT_EQ("PosY", position.names[0]) << c.label;
            // (32, 16) pans from the upper value to the lower, (16, 32) back.
            EXPECT_NEAR(pick == 0 ? c.upper : c.lower, position.rows[0].floatValues[0], kTolerance) << c.label;
            EXPECT_NEAR(pick == 0 ? c.lower : c.upper, position.rows[1].floatValues[0], kTolerance) << c.label;
            // Portraits keep a constant 1.1 zoom. Only PosY moves.
            EXPECT_EQ("0| 1.1 1.1; 1~ 1.1 1.1; ", rowsOf(effect.getKeyframeTables()[1])) << c.label;
        }
    }
}

struct TurnCase {
    // Degrees as stored on the medium.
    double rotation;
    // The width and height the compositor should record after the turn.
    int width;
    int height;
    // Whether the turned picture counts as a portrait and pans along Y.
    bool portrait;
};

TEST_F(ImageCompose, PicturesAreMeasuredAsTheUserTurnedThem)
{
    const std::string file = picture("landscape.png", 64, 48);
    // By these cases, 90, 270, 45 and 450 swap the sides, while 0, 180, -90, 44.9 and 1e300 leave
    // them.
    const TurnCase cases[] = {
        {0, 64, 48, false},   {90, 48, 64, true},   {180, 64, 48, false}, {270, 48, 64, true},
        {-90, 64, 48, false}, {44.9, 64, 48, false}, {45, 48, 64, true},  {450, 48, 64, true},
        {1e300, 64, 48, false},
    };
    for (const TurnCase& c : cases) {
        Slots slots;
        // The slot shows medium 1. Medium 0 is a video, which the compositor records as -1 × -1.
        slots.add(0, 3, 1);
        const MPEffectParam effect =
            compose(projectOf({videoMedium("/v/clip.mp4"), pictureMedium(file, c.rotation)}), slots).effect(0);
        EXPECT_THAT(comp.pictureWidths, ElementsAre(-1, c.width)) << c.rotation;
        EXPECT_THAT(comp.pictureHeights, ElementsAre(-1, c.height)) << c.rotation;
        EXPECT_EQ(c.portrait, comp.isPortrait(1)) << c.rotation;
        EXPECT_EQ(c.portrait ? "PosY" : "PosX", effect.getKeyframeTables()[0].names[0]) << c.rotation;
        // RotationDegrees is written for any nonzero rotation, even one that leaves the sides
        // unswapped, such as 180 or 44.9.
        EXPECT_EQ(c.rotation == 0 ? std::nullopt : std::optional<double>(c.rotation),
                  doubleParam(effect, "RotationDegrees"));
    }
}

// Counts the times a file is opened, from the kernel's notices. Closes are
// watched too: the kernel folds a notice into the one before it when the two
// are alike and unread, and an open follows a close.
class OpenCounter {
public:
    // Non-blocking, so a read with no pending notices fails and ends the draining loop in opens.
    explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_LE(0, fd_);
        EXPECT_LE(0, inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE));
    }
    // Closing the descriptor also drops the watch.
    ~OpenCounter() { close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Drains every pending notice and adds its opens to a running total. Later calls report all
    // opens since construction, which is why the test expects 1 and then 2.
    int opens()
    {
        // Aligned for inotify_event, so the records can be read through the cast in event.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(sizeof(inotify_event)) + event(buffer, at).len)
                opens_ += (event(buffer, at).mask & IN_OPEN) ? 1 : 0;
        return opens_;
    }

private:
    // Each record is an inotify_event header followed by len bytes of name. The loop in opens
    // steps over both.
    static const inotify_event& event(const char* buffer, ssize_t at)
    {
        return *reinterpret_cast<const inotify_event*>(buffer + at);
    }

    int fd_;
    // Accumulated across calls to opens.
    int opens_ = 0;
};

// Twenty media show one file, and one of them is turned 90. The width of the turned one must still
// come from the single read.
TEST_F(ImageCompose, EachPictureFileIsReadOnceHoweverManyMediaShowIt)
{
    const std::string shared = picture("shared.png", 64, 48);
    std::vector<Medium> media(20, pictureMedium(shared));
    media[7].rotation = 90;
    media.push_back(pictureMedium(picture("other.png", 30, 40)));
    Slots slots;
    for (int m = 0; m < 21; ++m)
        slots.add(static_cast<float>(3 * m), static_cast<float>(3 * m + 3), m);
    // Created after the files are written, so the test's own writes are not counted.
    OpenCounter sharedOpens(shared);
    EXPECT_EQ(21u, compose(projectOf(media), slots).effects.size());
    EXPECT_EQ(1, sharedOpens.opens());
    std::vector<int> widths(20, 64);
    widths[7] = 48;
    widths.push_back(30);
    EXPECT_EQ(widths, comp.pictureWidths) << "each measured as the user turned it";

    compose(projectOf(media), slots);
    // The total is cumulative: one more open for the second compose.
    EXPECT_EQ(2, sharedOpens.opens()) << "and read again by the next construction";
}

// ---- The user's key rectangles -----------------------------------------------------------

TEST_F(ImageCompose, KeyRectanglesPlayTheUsersMotionOverTheWholeSlot)
{
    // 64 × 48, so the key rectangles are fractions of a landscape picture.
    const std::string file = picture("landscape.png", 64, 48);
    const KeyRect r0{0.2f, 0.2f, 0.6f, 0.6f};
    const KeyRect r1{0.3f, 0.3f, 0.7f, 0.7f};
    // The first slot of 4 s, the next cut 3.5 s after its start: the lead-in is
    // 0.25 and the lead-out 0.125 of the slot, so the motion is carried on to
    // -0.153846 and 1.076923 of the way from r0 to r1.
    Slots slots;
    // The video slot starts at 3.5, half a second before the first slot ends. Only the picture
    // slot is placed.
    slots.add(0, 4, 0).add(3.5f, 9, 1, false);
    Composed composed = compose(projectOf({keyRectPicture(file, {r0, r1}), videoMedium("/v/clip.mp4")}), slots);
    ASSERT_EQ(1u, composed.effects.size());
    const MPEffectParam& effect = composed.effect(0);
    EXPECT_EQ(u"stretchfit", stringParam(effect, "ResizeMode"));
    EXPECT_EQ(u"none", stringParam(effect, "FlushCoordinates"));
    EXPECT_EQ(0.5f, floatParam(effect, "PosX"));
    EXPECT_EQ(0.5f, floatParam(effect, "PosY"));
    // Key-rectangle motions always write RotationDegrees, while random ones omit it when unturned.
    EXPECT_EQ(0.0, doubleParam(effect, "RotationDegrees")) << "written even when not turned";
    EXPECT_EQ(utf8ToWide(file), stringParam(effect, "PictureFile"));
    EXPECT_EQ(u"", filePath(effect));

    ASSERT_EQ(1u, effect.getKeyframeTables().size());
    const KeyframeTable& table = effect.getKeyframeTables()[0];
    EXPECT_EQ((std::vector<std::string>{"AnchorX", "AnchorY", "ScaleX", "ScaleY"}), table.names);
    // Row times are fractions of the slot: 0 to 1 in steps of 0.05.
    EXPECT_FALSE(table.timesInSeconds);
    ASSERT_EQ(21u, table.rows.size());
    // -0.153846 is -0.125 / 0.8125, and 1.076923 is 1 + 0.0625 / 0.8125. Half of each lead, 0.125
    // and 0.0625 of the slot, lies outside the r0-to-r1 span, which takes the other 0.8125.
    const float start = -0.153846f;
    const float end = 1.076923f;
    // Each edge of r1 is 0.1 past r0, so the rectangle at t is r0 shifted by 0.1t. For example, t
    // = -0.153846 gives a left edge of 0.184615.
    auto at = [&](float t) {
        return KeyRect{r0.left + 0.1f * t, r0.top + 0.1f * t, r0.right + 0.1f * t, r0.bottom + 0.1f * t};
    };
    EXPECT_EQ(0.0f, table.rows[0].time);
    EXPECT_FALSE(table.rows[0].interpolate);
    // The first row does not interpolate and holds the motion carried back before r0.
    EXPECT_TRUE(rowNear(rowOf(at(start)), table.rows[0]));
    for (size_t i = 1; i <= 20; ++i) {
        EXPECT_NEAR(0.05f * i, table.rows[i].time, kTolerance);
        EXPECT_TRUE(table.rows[i].interpolate);
        EXPECT_TRUE(rowNear(rowOf(at(start + (end - start) * i / 20)), table.rows[i])) << "row " << i;
    }
}

TEST_F(ImageCompose, EachFurtherKeyRectangleAddsTwentyRows)
{
    const std::string file = picture("landscape.png", 64, 48);
    const KeyRect r2{0.1f, 0.1f, 0.5f, 0.5f};
    Slots slots;
    // Medium 0 appears again at 9 s. effect(1) is that third slot, because the video in between
    // gets no effect.
    slots.add(0, 6, 0).add(5, 10, 1, false).add(9, 12, 0);
    Composed composed = compose(projectOf({keyRectPicture(file, {{0.2f, 0.2f, 0.6f, 0.6f},
                                                                 {0.3f, 0.3f, 0.7f, 0.7f}, r2}),
                                           videoMedium("/v/clip.mp4")}),
                                slots);
    ASSERT_EQ(2u, composed.effects.size());
    const KeyframeTable& table = composed.effect(1).getKeyframeTables()[0];
    // Twenty rows per pair of consecutive rectangles, plus the first row: 2 × 20 + 1.
    ASSERT_EQ(41u, table.rows.size());
    EXPECT_NEAR(0.025f, table.rows[1].time, kTolerance);
    EXPECT_NEAR(0.5f, table.rows[20].time, kTolerance);
    EXPECT_NEAR(1.0f, table.rows[40].time, kTolerance);
    // The last row sits exactly on r2 because only the first two rectangles are extended over the
    // leads.
    EXPECT_TRUE(rowNear(rowOf(r2), table.rows[40])) << "only the first two are carried on";
}

struct LeadCase {
    // Names the case in failure messages.
    const char* label;
    // The timeline. The slot checked is the middle one.
    Slots slots;
    KeyRect r0;
    KeyRect r1;
    // Expected rectangles at the first and last rows.
    KeyRect first;
    KeyRect last;
};

// Every slot shows medium 0 as a picture.
Slots slotsOf(std::initializer_list<std::pair<float, float>> spans)
{
    Slots slots;
    for (const auto& [start, end] : spans)
        slots.add(start, end, 0);
    return slots;
}

TEST_F(ImageCompose, KeyRectanglesAreCarriedOnOverTheTransitions)
{
    const std::string file = picture("landscape.png", 64, 48);
    const KeyRect r0{0.3f, 0.3f, 0.5f, 0.5f};
    const KeyRect r1{0.4f, 0.4f, 0.6f, 0.6f};
    // In the single slot, the motion runs from t = -0.5 to 1.5. r0 shifts by -0.05 to {0.25, …,
    // 0.45}. In the border case, the left edge would reach -0.05, so the whole rectangle is pushed
    // back by 0.05 and keeps its width of 0.4. In the last case, the width falls by 0.7 per unit
    // of t and would reach -0.25 at t = 1.5.
    const LeadCase cases[] = {
        // A single slot of 2 s: a second of lead-in and of lead-out each, half of each visible.
        {"a single slot", slotsOf({{0, 2}}), r0, r1, {0.25f, 0.25f, 0.45f, 0.45f}, {0.45f, 0.45f, 0.65f, 0.65f}},
        // The carried left edge would leave the picture: it stops at 0 and the
        // other edges stop with it.
        {"stopped at the left border", slotsOf({{0, 2}}), {0.05f, 0.2f, 0.45f, 0.6f}, {0.25f, 0.2f, 0.65f, 0.6f},
         {0.0f, 0.2f, 0.4f, 0.6f}, {0.35f, 0.2f, 0.75f, 0.6f}},
        // A quarter of the middle slot each way: the motion runs from -1/6 to 7/6.
        {"the middle slot", slotsOf({{0, 3}, {2, 6}, {5, 8}}), r0, r1, {0.283333f, 0.283333f, 0.483333f, 0.483333f},
         {0.416667f, 0.416667f, 0.616667f, 0.616667f}},
        {"a slot of no length is left as it is", slotsOf({{2, 2}}), r0, r1, r0, r1},
        {"a slot all transition is left as it is", slotsOf({{0, 0.5f}}), r0, r1, r0, r1},
        // Carried on, the shrinking view would turn inside out.
        {"a motion that would pass a point is left as it is", slotsOf({{0, 2}}), {0.1f, 0.1f, 0.9f, 0.9f},
         {0.45f, 0.45f, 0.55f, 0.55f}, {0.1f, 0.1f, 0.9f, 0.9f}, {0.45f, 0.45f, 0.55f, 0.55f}},
    };
    for (const LeadCase& c : cases) {
        Composed composed = compose(projectOf({keyRectPicture(file, {c.r0, c.r1})}), c.slots);
        // Index 0 for a single slot and 1 for three.
        const size_t slot = c.slots.cuts.size() / 2;
        const KeyframeTable& table = composed.effect(slot).getKeyframeTables()[0];
        EXPECT_TRUE(rowNear(rowOf(c.first), table.rows.front())) << c.label;
        EXPECT_TRUE(rowNear(rowOf(c.last), table.rows.back())) << c.label;
    }
}

// ---- The user's region ------------------------------------------------------------------

TEST_F(ImageCompose, ARegionMovesTheViewAroundItWithOneDraw)
{
    // A large picture, so a small central region is well inside it.
    const std::string file = picture("landscape.png", 800, 600);
    Slots slots;
    slots.add(0, 3, 0);
    Composed composed = compose(projectOf({regionPicture(file, {0.45f, 0.45f, 0.55f, 0.55f})}), slots);
    // Taken straight after composing, before anything else draws.
    const int next = crt::rand();
    const MPEffectParam& effect = composed.effect(0);
    EXPECT_TRUE(isKeyRectMotion(effect));
    EXPECT_EQ(utf8ToWide(file), stringParam(effect, "PictureFile"));
    EXPECT_EQ(0.0, doubleParam(effect, "RotationDegrees"));
    ASSERT_EQ(21u, effect.getKeyframeTables()[0].rows.size());
    EXPECT_TRUE(allFinite(effect));
    // Reseeding and skipping two draws shows the compose used exactly two: the discarded one and
    // one for the path.
    crt::srand(kSeed);
    crt::rand();
    crt::rand();
    EXPECT_EQ(crt::rand(), next) << "the discarded draw and the path's";
}

TEST_F(ImageCompose, ARegionOfTheWholePictureGetsARandomMotion)
{
    const std::string file = picture("landscape.png", 800, 600);
    // A region of the whole picture, or one within 0.0009 of it on every side, counts as no
    // region.
    const KeyRect regions[] = {{0, 0, 1, 1}, {0.0009f, -0.0009f, 0.9991f, 1.0009f}};
    for (const KeyRect& region : regions) {
        Slots slots;
        slots.add(0, 3, 0);
        EXPECT_TRUE(isRandomMotion(compose(projectOf({regionPicture(file, region)}), slots).effect(0)));
    }
    Slots slots;
    slots.add(0, 3, 0);
    // At 0.001 off on one side, the region counts as a real one and gives a key-rectangle motion.
    EXPECT_TRUE(isKeyRectMotion(
        compose(projectOf({regionPicture(file, {0.001f, 0, 1, 1})}), slots).effect(0)))
        << "a thousandth off is a region";
}

// ---- Repetition --------------------------------------------------------------------------

TEST_F(ImageCompose, TheSameSeedGivesTheSameMotionsAnotherSeedOthers)
{
    // Portrait and landscape pictures alternate, and a region slot is added, so all three kinds of
    // motion take part in the comparison.
    const std::string landscape = picture("landscape.png", 64, 48);
    const std::string portrait = picture("portrait.png", 48, 64);
    std::vector<Medium> media;
    Slots slots;
    for (int i = 0; i < 8; ++i) {
        media.push_back(pictureMedium(i % 2 ? portrait : landscape));
        slots.add(3.0f * i, 3.0f * i + 3, i);
    }
    media.push_back(regionPicture(landscape, {0.2f, 0.2f, 0.8f, 0.8f}));
    slots.add(30, 33, 8);
    // Composes on a fresh host with the given seed and describes every effect in order.
    auto motions = [&](UINT seed) {
        std::vector<std::string> described;
        for (const auto& effect : compose(projectOf(media, seed), slots).effects)
            described.push_back(describe(dynamic_cast<const MPEffectParam&>(*effect)));
        return described;
    };
    EXPECT_EQ(motions(11), motions(11));
    // One different seed is enough to change some described effect.
    EXPECT_NE(motions(11), motions(12));
}

// ---- Failures ----------------------------------------------------------------------------

TEST_F(ImageCompose, PicturesThatCannotBeReadGetALandscapeMotion)
{
    // Readable, so the third slot still gets its region motion after the two failures before it.
    const std::string readable = picture("landscape.png", 800, 600);
    const std::string unreadable = garbage("garbage.png");
    const std::string missing = folder.path("missing.png");
    // Turned 90 but unreadable. With no size known, it must still pan as a landscape.
    Medium turned = pictureMedium(unreadable, 90);
    Medium region = regionPicture(missing, {0.4f, 0.4f, 0.6f, 0.6f});
    region.rotation = 270;
    Slots slots;
    slots.add(0, 3, 0).add(3, 6, 1).add(6, 9, 2);
    Composed composed = compose(projectOf({turned, region, regionPicture(readable, {0.4f, 0.4f, 0.6f, 0.6f})}),
                                slots);
    ASSERT_EQ(3u, composed.effects.size()) << "the production goes on";
    // Media whose pictures could not be read are recorded as 0 wide, unlike the -1 for video.
    EXPECT_THAT(comp.pictureWidths, ElementsAre(0, 0, 800));
    for (size_t i = 0; i < 2; ++i) {
        const MPEffectParam& effect = composed.effect(i);
        EXPECT_TRUE(isRandomMotion(effect)) << i;
        // Even the turned ones pan along X.
        EXPECT_EQ("PosX", effect.getKeyframeTables()[0].names[0]) << i;
        EXPECT_TRUE(allFinite(effect)) << i;
    }
    EXPECT_TRUE(isKeyRectMotion(composed.effect(2)));
}

struct FaultCase {
    const char* label;
    // Plants the host's fault before composing.
    std::function<void(TestHost&)> plant;
};

TEST_F(ImageCompose, HostAnswersThatCannotBeUsedLeaveARandomMotion)
{
    const std::string file = picture("landscape.png", 800, 600);
    // Faults along the key-rectangle path: the motion mode, the count, the rectangles, the
    // picture-motion interface and the source lookup. Three rectangles are claimed while only two
    // exist.
    const FaultCase cases[] = {
        {"no motion mode", [](TestHost& h) { h.failCall("IPictureMotion::getMotionMode", E_FAIL); }},
        {"no rectangle count", [](TestHost& h) { h.failCall("IPictureMotion::getKeyRectCount", E_FAIL); }},
        {"a negative count", [](TestHost& h) { h.overrideCount("IPictureMotion::getKeyRectCount", -2); }},
        {"one rectangle", [](TestHost& h) { h.overrideCount("IPictureMotion::getKeyRectCount", 1); }},
        {"a count beyond reason", [](TestHost& h) { h.overrideCount("IPictureMotion::getKeyRectCount", 1 << 30); }},
        {"more rectangles than there are", [](TestHost& h) { h.overrideCount("IPictureMotion::getKeyRectCount", 3); }},
        {"a rectangle that cannot be read", [](TestHost& h) { h.failCall("IPictureMotion::getKeyRect", E_FAIL, 2); }},
        {"no picture motion", [](TestHost& h) {
             h.failCall("IKXMediaSource::QueryInterface(IPictureMotion)", E_NOINTERFACE);
         }},
        {"a null picture motion",
         [](TestHost& h) { h.returnNull("IKXMediaSource::QueryInterface(IPictureMotion)"); }},
        {"no source list", [](TestHost& h) { h.failCall("IKXAppInfo::QueryInterface(ISourceList)", E_NOINTERFACE); }},
        {"no source", [](TestHost& h) { h.failCall("ISourceList::getSource", E_FAIL); }},
        {"a null source", [](TestHost& h) { h.returnNull("ISourceList::getSource"); }},
    };
    for (const FaultCase& c : cases) {
        Slots slots;
        slots.add(0, 3, 0);
        Composed composed = compose(
            projectOf({keyRectPicture(file, {{0.2f, 0.2f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.7f, 0.7f}})}), slots, c.plant);
        ASSERT_EQ(1u, composed.effects.size()) << c.label;
        EXPECT_TRUE(isRandomMotion(composed.effect(0))) << c.label;
        // The fallback still names the picture through the file path.
        EXPECT_EQ(utf8ToWide(file), filePath(composed.effect(0))) << c.label;
        EXPECT_TRUE(allFinite(composed.effect(0))) << c.label;
    }
}

TEST_F(ImageCompose, PictureSizesTheHostCannotTellAreUnknown)
{
    const std::string file = picture("portrait.png", 48, 64);
    // Faults that leave the picture's size unknown: a failing, negative or huge source count, or a
    // source without a type or name.
    const FaultCase cases[] = {
        {"no count", [](TestHost& h) { h.failCall("ISourceList::getSourceCount", E_FAIL); }},
        {"a negative count", [](TestHost& h) { h.overrideCount("ISourceList::getSourceCount", -1); }},
        {"a count beyond reason", [](TestHost& h) { h.overrideCount("ISourceList::getSourceCount", 1 << 30); }},
        {"no type", [](TestHost& h) { h.failCall("IKXMediaSource::GetType", E_FAIL); }},
        {"no name", [](TestHost& h) { h.failCall("IKXMediaSource::GetName", E_FAIL); }},
    };
    for (const FaultCase& c : cases) {
        Slots slots;
        slots.add(0, 3, 0);
        Composed composed = compose(projectOf({regionPicture(file, {0.4f, 0.4f, 0.6f, 0.6f})}), slots, c.plant);
        ASSERT_EQ(1u, composed.effects.size()) << c.label;
        EXPECT_TRUE(isRandomMotion(composed.effect(0))) << c.label;
        // The picture is 48 × 64, yet with no size known it is treated as a landscape.
        EXPECT_EQ("PosX", composed.effect(0).getKeyframeTables()[0].names[0]) << c.label << ": as a landscape";
    }
    Slots outside;
    // Medium 5 does not exist in a one-medium project.
    outside.add(0, 3, 5);
    Composed composed = compose(projectOf({pictureMedium(file)}), outside);
    ASSERT_EQ(1u, composed.effects.size()) << "a selection of a medium the host does not have";
    EXPECT_TRUE(isRandomMotion(composed.effect(0)));
}

TEST_F(ImageCompose, ARotationTheHostCannotTellIsNone)
{
    const std::string file = picture("landscape.png", 64, 48);
    // Faults that hide the rotation: the call fails, or the extension interface is missing or
    // null.
    const FaultCase cases[] = {
        {"no rotation", [](TestHost& h) { h.failCall("IMediaSourceEx::getRotation", E_FAIL); }},
        {"no extension", [](TestHost& h) {
             h.failCall("IKXMediaSource::QueryInterface(IMediaSourceEx)", E_NOINTERFACE);
         }},
        {"a null extension", [](TestHost& h) { h.returnNull("IKXMediaSource::QueryInterface(IMediaSourceEx)"); }},
    };
    for (const FaultCase& c : cases) {
        Slots slots;
        slots.add(0, 3, 0);
        const MPEffectParam effect = compose(projectOf({pictureMedium(file, 90)}), slots, c.plant).effect(0);
        EXPECT_EQ(std::nullopt, doubleParam(effect, "RotationDegrees")) << c.label;
        // With the rotation unknown, the 90-degree picture is measured unturned and pans along X.
        EXPECT_EQ("PosX", effect.getKeyframeTables()[0].names[0]) << c.label;
    }
}

TEST_F(ImageCompose, KeyRectanglesWithoutWidthOrHeightLeaveARandomMotion)
{
    const std::string file = picture("landscape.png", 800, 600);
    const struct {
        // Names the case in failure messages.
        const char* label;
        // A medium with broken key rectangles or a broken region.
        Medium medium;
    } cases[] = {
        {"no width", keyRectPicture(file, {{0.2f, 0.2f, 0.2f, 0.6f}, {0.3f, 0.3f, 0.7f, 0.7f}})},
        {"inside out", keyRectPicture(file, {{0.2f, 0.2f, 0.6f, 0.6f}, {0.3f, 0.7f, 0.7f, 0.3f}})},
        {"not a number", keyRectPicture(file, {{0.2f, 0.2f, 0.6f, NAN}, {0.3f, 0.3f, 0.7f, 0.7f}})},
        {"a region without height", regionPicture(file, {0.2f, 0.5f, 0.6f, 0.5f})},
    };
    for (const auto& c : cases) {
        Slots slots;
        slots.add(0, 3, 0);
        const MPEffectParam effect = compose(projectOf({c.medium}), slots).effect(0);
        EXPECT_TRUE(isRandomMotion(effect)) << c.label;
        // The fallback must not carry the bad values into its keyframes.
        EXPECT_TRUE(allFinite(effect)) << c.label;
    }
}

TEST_F(ImageCompose, WithoutTheApplicationsVideoDataTheFactoryNamesThePictures)
{
    const std::string file = picture("landscape.png", 64, 48);
    Slots slots;
    slots.add(0, 3, 0);
    const FaultCase cases[] = {
        {"no video data", [](TestHost& h) { h.failCall("IKXMediaData::GetVideoDPHandle", E_FAIL); }},
        {"null video data", [](TestHost& h) { h.returnNull("IKXMediaData::GetVideoDPHandle"); }},
        {"no media data", [](TestHost& h) { h.failCall("IKXAppInfo::GetMediaData", E_FAIL); }},
    };
    for (const FaultCase& c : cases) {
        TestHost host(projectOf({pictureMedium(file)}));
        // Installs the host's interface factory for this case only. It is removed before teardown
        // so the host gets it back.
        setInterfaceFactory(
            hostObject<IKXInterfaceObjectFactory>(host.mediaDataHandle(&IKXMediaData::GetInterfaceObjectFactory)));
        c.plant(host);
        Composed composed;
        composeInto(comp, host.appInfo(), slots.cuts, slots.selections, composed);
        // With the video data unavailable, the factory still lets the effect name the picture.
        EXPECT_EQ(utf8ToWide(file), filePath(composed.effect(0))) << c.label;
        setInterfaceFactory(nullptr);
        EXPECT_THAT(host.teardown(), IsEmpty()) << c.label;
    }

    // No factory is installed here, so the missing video data has no fallback.
    TestHost host(projectOf({pictureMedium(file)}));
    host.failCall("IKXMediaData::GetVideoDPHandle", E_FAIL);
    Composed composed;
    // HostObjectMissing escapes composeInto. teardown must still find every object returned.
    EXPECT_THROW(composeInto(comp, host.appInfo(), slots.cuts, slots.selections, composed), HostObjectMissing)
        << "no video data at all fails the construction";
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST_F(ImageCompose, WithoutTheHostsSeedTheSlotsDrawFrom0)
{
    const std::string file = picture("landscape.png", 64, 48);
    Slots slots;
    slots.add(0, 3, 0).add(3, 6, 0);
    // The preferences interface is missing, or the seed cannot be read.
    const FaultCase cases[] = {
        {"no preferences", [](TestHost& h) { h.failCall("IKXAppInfo::QueryInterface(IUserPrefs)", E_NOINTERFACE); }},
        {"no seed", [](TestHost& h) { h.failCall("IUserPrefs::getRandomSeed", E_FAIL); }},
    };
    for (const FaultCase& c : cases) {
        Composed withoutSeed = compose(projectOf({pictureMedium(file)}), slots, c.plant);
        // Seed 0 given explicitly. Every slot's effect must match the faulted compose exactly.
        Composed seed0 = compose(projectOf({pictureMedium(file)}, 0), slots);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(describe(seed0.effect(i)), describe(withoutSeed.effect(i))) << c.label;
    }
}

} // namespace
