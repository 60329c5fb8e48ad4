// The animation file reader: the length of the root track, the records it
// skips, the element pictures it classifies, files that break every rule, and
// the memory and picture loads what a file claims may cost.
#include "titles/animreader.h"

#include "platform/widestring.h"
#include "tests/platform/picturefiles.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/deletedfile.h"
#include "tests/support/scopedtempdir.h"
#include "tests/titles/animationwriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

using Bytes = AnimationWriter::Bytes;
using Track = AnimationWriter::Track;

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An 8 x 1 RGBA picture whose red, green and blue bytes spell the text.
Bytes spelledPicture(const std::string& text)
{
    Bytes row;
    for (size_t i = 0; i < 24; i += 3) {
        for (size_t c = i; c < i + 3; ++c)
            row.push_back(c < text.size() ? static_cast<uint8_t>(text[c]) : 0);
        row.push_back(255);
    }
    return encodePng(PngPicture(8, 1, PNG_COLOR_TYPE_RGBA, 8, {row}));
}

// A 1 x 1 picture whose header claims the size given, its checksum left as it
// was: the size reads, the picture does not decode.
Bytes claimingPicture(uint32_t width, uint32_t height)
{
    Bytes png = encodePng(PngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{0, 0, 0, 255}}));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

Bytes oneTrack(double begin, double end)
{
    return AnimationWriter().track({begin, end, {}, {}}).bytes();
}

Bytes nestedTracks(int depth)
{
    Track track{0.0, 2.0, {}, {}};
    for (int i = 0; i < depth; ++i)
        track = Track{0.0, 2.0, {}, {track}};
    return AnimationWriter().track(track).bytes();
}

struct LengthCase {
    const char* name;
    std::function<Bytes()> file;
    double length;
};

class AnimReaderTest : public ::testing::Test {
protected:
    double measure(const Bytes& bytes, const std::string& name = "anim.tsk")
    {
        writeFile(dir.path() + name, bytes);
        return measureAnimationLength(utf8ToWide(dir.path()), utf8ToWide(name));
    }

    // The file in the folder (or in one below it) read with the imaging layer
    // started, as the length's measure reads it.
    std::unique_ptr<Animation> read(const std::string& name, const std::string& below = "")
    {
        ULONG_PTR token = 0;
        const Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        std::unique_ptr<Animation> animation =
            AnimReader::readFile(utf8ToWide(dir.path() + below), utf8ToWide(name));
        Gdiplus::GdiplusShutdown(token);
        return animation;
    }

    // The placeholder kinds of the elements read from a file whose one symbol's
    // elements name the pictures given in "pics/"; only of those naming
    // `picture`, when one is given.
    std::string elementKinds(const std::vector<int32_t>& pictures, std::optional<int32_t> picture = std::nullopt)
    {
        writeFile(dir.path() + "pics.tsk", AnimationWriter().symbol(1, pictures).track({0, 1, {}, {}}).bytes());
        const std::unique_ptr<Animation> animation = read("pics.tsk");
        if (!animation)
            return "not read";
        std::string kinds;
        for (const AnimElement& element : animation->symbols.at(1).elements)
            if (!picture || element.id == *picture)
                kinds += (kinds.empty() ? "" : " ") + std::to_string(element.placeholderKind);
        return kinds;
    }

    ScopedTempDir dir;
};

TEST_F(AnimReaderTest, LengthIsTheLastRootTrackOfTheFile)
{
    const std::vector<LengthCase> cases = {
        {"header only: no root track", [] { return AnimationWriter().bytes(); }, -1.0},
        {"one track from 1.0 to 5.5", [] { return oneTrack(1.0, 5.5); }, 4.5},
        {"the second track record wins",
         [] {
             return AnimationWriter().track({0, 3, {}, {}}).track({1, 7, {}, {}}).bytes();
         },
         6.0},
        {"a record of id 9 is skipped by its length",
         [] {
             return AnimationWriter().record(9, Bytes(12, 0xEE)).track({0, 2.5, {}, {}}).bytes();
         },
         2.5},
        {"keyframes with and without sub-records",
         [] {
             Track t{0.5, 4.5, {{0.0, 1}, {1.0, 1, true, true, true}, {2.0, 2, true}}, {}};
             return AnimationWriter().track(t).bytes();
         },
         4.0},
        {"nested child tracks", [] { return nestedTracks(5); }, 2.0},
        {"value and short records",
         [] {
             return AnimationWriter().record(6, {0, 0, 1, 2}).record(7, {1, 2}).track({0, 1, {}, {}}).bytes();
         },
         1.0},
        {"a symbol without pictures",
         [] {
             return AnimationWriter().symbol(3, {10, 11}).track({0, 2, {}, {}}).bytes();
         },
         2.0},
        {"a wrong signature",
         [] {
             Bytes b = oneTrack(0, 3);
             b[0] ^= 1;
             return b;
         },
         -1.0},
        {"a file shorter than its signature",
         [] {
             return Bytes{0x0B, 0xB0};
         },
         -1.0},
    };
    for (const LengthCase& c : cases)
        EXPECT_DOUBLE_EQ(c.length, measure(c.file())) << c.name;
}

TEST_F(AnimReaderTest, AMissingFileOrAFolderHasNoLength)
{
    EXPECT_EQ(-1.0, measureAnimationLength(utf8ToWide(dir.path()), u"missing.tsk"));
    std::filesystem::create_directory(dir.path() + "folder.tsk");
    EXPECT_EQ(-1.0, measureAnimationLength(utf8ToWide(dir.path()), u"folder.tsk"));
}

// Each damaged record is dropped whole and the reader goes on behind it; what
// a count or a nesting asks for is checked against the bytes there are.
// After a track of length 1, a track record of length 9 with the counts given,
// its body filled up to `bodyBytes` with 0xFF.
Bytes withCounts(int32_t keyframes, int32_t tracks, size_t bodyBytes = 0)
{
    Bytes body;
    AnimationWriter::trackFields(body, 0, 9, keyframes);
    AnimationWriter::i32(body, tracks);
    body.resize(std::max(body.size(), bodyBytes), 0xFF);
    return AnimationWriter().track({0, 1, {}, {}}).record(1, body).bytes();
}

TEST_F(AnimReaderTest, DamagedRecordsAreDroppedAndReadingGoesOn)
{
    const std::vector<LengthCase> cases = {
        {"a keyframe count of 2^31 - 1", [] { return withCounts(0x7FFFFFFF, 0); }, 1.0},
        {"a negative keyframe count", [] { return withCounts(-1, 0); }, 1.0},
        {"a child track count of 2^31 - 1", [] { return withCounts(0, 0x7FFFFFFF); }, 1.0},
        {"a negative child track count", [] { return withCounts(0, INT32_MIN); }, 1.0},
        {"tracks nested deeper than the limit",
         [] {
             Bytes file = AnimationWriter().track({0, 1, {}, {}}).bytes();
             Bytes deep = nestedTracks(kMaxTrackNesting + 1);
             file.insert(file.end(), deep.begin() + 8, deep.end());
             return file;
         },
         1.0},
        {"tracks nested to the limit", [] { return nestedTracks(kMaxTrackNesting); }, 2.0},
        {"a track cut short by its record's length",
         [] {
             Bytes body = AnimationWriter::trackBody({0, 8, {}, {}});
             body.resize(body.size() - 3);
             return AnimationWriter().track({0, 1, {}, {}}).record(1, body).bytes();
         },
         1.0},
        {"a record longer than the file",
         [] {
             Bytes file = AnimationWriter().track({0, 1, {}, {}}).bytes();
             Bytes last = AnimationWriter().track({0, 8, {}, {}}).bytes();
             file.insert(file.end(), last.begin() + 8, last.end() - 5);
             return file;
         },
         1.0},
        {"a track record longer than its track: the next record is read",
         [] {
             Bytes body = AnimationWriter::trackBody({0, 3, {}, {}});
             body.resize(body.size() + 16, 0xAB);
             return AnimationWriter().record(1, body).record(7, {0, 0}).bytes();
         },
         3.0},
        {"a keyframe's matrix cut short",
         [] {
             return AnimationWriter().track({0, 1, {}, {}}).track({0, 8, {{1.0, 1, true, false, false, 8}}, {}}).bytes();
         },
         1.0},
        {"a keyframe's colour transform cut short",
         [] {
             return AnimationWriter().track({0, 1, {}, {}}).track({0, 8, {{1.0, 1, false, true, false, 4}}, {}}).bytes();
         },
         1.0},
        {"a keyframe whose length runs past its track",
         [] {
             Bytes body = AnimationWriter::trackBody({0, 8, {{1.0, 1}}, {}});
             body[24 + 4] = 0xFF; // the keyframe's length
             return AnimationWriter().track({0, 1, {}, {}}).record(1, body).bytes();
         },
         1.0},
        {"a symbol with an element count of 2^31",
         [] {
             Bytes body;
             AnimationWriter::i32(body, 1);
             for (int i = 0; i < 4; ++i)
                 AnimationWriter::f64(body, 0.0);
             AnimationWriter::i32(body, INT32_MIN);
             return AnimationWriter().record(5, body).track({0, 2, {}, {}}).bytes();
         },
         2.0},
    };
    for (const LengthCase& c : cases)
        EXPECT_DOUBLE_EQ(c.length, measure(c.file())) << c.name;
}

// Files of a quarter of a mebibyte that claim as much as their bytes could hold.
constexpr size_t kClaimingFileBytes = 256 << 10;
const size_t kLeastTrackBytes = AnimationWriter::trackBody({}).size();
const size_t kLeastKeyframeBytes = AnimationWriter::trackBody({0, 0, {{}}, {}}).size() - kLeastTrackBytes;

// After a track of length 1, a track record whose every level, down to the
// deepest whose children the reader still takes, claims as many child tracks as
// the bytes behind the deepest could hold; those bytes are all `behind`.
Bytes claimingTracks(unsigned char behind)
{
    const size_t levels = kMaxTrackNesting;
    const auto claimed = static_cast<int32_t>((kClaimingFileBytes - levels * kLeastTrackBytes) / kLeastTrackBytes);
    Bytes body;
    for (size_t level = 0; level < levels; ++level) {
        AnimationWriter::trackFields(body, 0, 1, 0);
        AnimationWriter::i32(body, claimed);
    }
    body.resize(kClaimingFileBytes, behind);
    return AnimationWriter().track({0, 1, {}, {}}).record(1, body).bytes();
}

// After a track of length 1, a track that claims as many keyframes as its bytes
// could hold, none of which reads.
Bytes claimingKeyframes()
{
    const auto claimed = static_cast<int32_t>((kClaimingFileBytes - kLeastTrackBytes) / kLeastKeyframeBytes);
    return withCounts(claimed, 0, kClaimingFileBytes);
}

// One track of length 1 holding as many keyframes as fit in the file.
Bytes denseKeyframes()
{
    Track track{0, 1, {}, {}};
    track.keyframes.resize(kClaimingFileBytes / kLeastKeyframeBytes);
    return AnimationWriter().track(track).bytes();
}

// One track of length 1 whose empty child tracks are one more than a power of
// two: the list of them has just grown.
Bytes childTracks()
{
    Track track{0, 1, {}, {}};
    track.children.resize((size_t(1) << 13) + 1);
    return AnimationWriter().track(track).bytes();
}

// A symbol of as many elements as fit in the file, each naming a picture of its
// own that is missing, then a track of length 1.
Bytes elementsNamingMissingPictures()
{
    std::vector<int32_t> elements(kClaimingFileBytes / AnimationWriter::symbolBody(0, {1}).size());
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i] = static_cast<int32_t>(i + 1);
    return AnimationWriter().symbol(1, elements).track({0, 1, {}, {}}).bytes();
}

// As many symbols of distinct ids and no elements as fit in the file, then a
// track of length 1.
Bytes distinctSymbols()
{
    AnimationWriter writer;
    const size_t symbolBytes = writer.symbol(0, {}).bytes().size() - AnimationWriter().bytes().size();
    for (size_t id = 1; id < kClaimingFileBytes / symbolBytes; ++id)
        writer.symbol(static_cast<int32_t>(id), {});
    return writer.track({0, 1, {}, {}}).bytes();
}

// The reader asks for memory only for what it has read. A count it has not read
// the records of costs nothing: the file's own bytes and little more. Records
// read take what they take, but a read holds at most five times the file's
// bytes at once, the file's own included; a list that grows by doubling asks
// in all for up to four times what it ends with.
TEST_F(AnimReaderTest, MemoryGrowsWithTheRecordsReadNotWithTheCountsClaimed)
{
    constexpr uint64_t kNothingRead = 2;
    constexpr uint64_t kRecordsHeld = 5;
    constexpr uint64_t kRecordsAsked = 1 + kRecordsHeld * 4;
    const struct {
        const char* name;
        std::function<Bytes()> file;
        uint64_t askedTimesFile;
        uint64_t heldTimesFile;
    } cases[] = {
        {"64 levels claiming child tracks, none behind", [] { return claimingTracks(0xFF); }, kNothingRead,
         kNothingRead},
        {"64 levels claiming child tracks, empty tracks behind", [] { return claimingTracks(0); }, kRecordsAsked,
         kRecordsHeld},
        {"a track claiming keyframes, none behind", claimingKeyframes, kNothingRead, kNothingRead},
        {"keyframes as dense as a file holds them", denseKeyframes, kRecordsAsked, kRecordsHeld},
        {"empty child tracks, just past a power of two", childTracks, kRecordsAsked, kRecordsHeld},
        {"elements each naming a missing picture", elementsNamingMissingPictures, kRecordsAsked, kRecordsHeld},
        {"symbols of distinct ids", distinctSymbols, kRecordsAsked, kRecordsHeld},
    };
    for (const auto& c : cases) {
        const Bytes file = c.file();
        writeFile(dir.path() + "claims.tsk", file);
        const AllocationMeter meter;
        EXPECT_DOUBLE_EQ(1.0, measureAnimationLength(utf8ToWide(dir.path()), u"claims.tsk")) << c.name;
        EXPECT_LE(meter.bytes(), c.askedTimesFile * file.size()) << c.name;
        EXPECT_LE(meter.peakBytes(), c.heldTimesFile * file.size()) << c.name;
    }
}

// Files are read up to 16 MiB, whatever they hold; a larger one is not read at
// all. Each file: a track of length 1, then a record the reader skips, of zeros
// up to the size.
TEST_F(AnimReaderTest, AFileLargerThanTheLimitHasNoLength)
{
    constexpr uint64_t kLimit = uint64_t(16) << 20;
    const struct {
        const char* name;
        uint64_t size;
        double length;
    } cases[] = {
        {"at the limit", kLimit, 1.0},
        {"a byte over it", kLimit + 1, -1.0},
    };
    for (const auto& c : cases) {
        Bytes head = AnimationWriter().track({0, 1, {}, {}}).bytes();
        AnimationWriter::u32(head, 9);
        AnimationWriter::u32(head, static_cast<uint32_t>(c.size - head.size() - 4));
        writeFile(dir.path() + "large.tsk", head);
        std::filesystem::resize_file(dir.path() + "large.tsk", c.size);
        EXPECT_DOUBLE_EQ(c.length, measureAnimationLength(utf8ToWide(dir.path()), u"large.tsk")) << c.name;
    }
}

TEST_F(AnimReaderTest, ElementPicturesAreClassifiedByTheTextTheirFirstPixelsSpell)
{
    struct Case {
        const char* name;
        Bytes picture;
        int kind;
    };
    Bytes differentFirstPixel = spelledPicture("XIDEO - A");
    const std::vector<Case> cases = {
        {"VIDEO - A", spelledPicture("VIDEO - A"), kVideoPlaceholderA},
        {"VIDEO - B", spelledPicture("VIDEO - B"), kVideoPlaceholderB},
        {"MASKED-VIDEO-A", spelledPicture("MASKED-VIDEO-A"), kMaskedVideoPlaceholderA},
        {"MASKED-VIDEO-B", spelledPicture("MASKED-VIDEO-B"), kMaskedVideoPlaceholderB},
        {"another first pixel", differentFirstPixel, kPlainPicture},
        {"a 1 x 1 picture", encodePng(PngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{'V', 'I', 'D', 255}})), kPlainPicture},
    };
    int id = 100;
    for (const Case& c : cases) {
        writeFile(dir.path() + "intro/" + std::to_string(id) + ".png", c.picture);
        writeFile(dir.path() + "intro.tsk", AnimationWriter().symbol(1, {id}).track({0, 1, {}, {}}).bytes());
        std::unique_ptr<Animation> animation = read("intro.tsk");
        ASSERT_TRUE(animation) << c.name;
        EXPECT_EQ(c.kind, animation->symbols.at(1).elements.at(0).placeholderKind) << c.name;
        EXPECT_EQ(1u, animation->canvases.count(id)) << c.name;
        ++id;
    }
}

TEST_F(AnimReaderTest, PicturesTooLargeDamagedOrMissingGetNoCanvasAndTheLengthStands)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path)> write;
    } cases[] = {
        {"a header claiming 65535 x 65535: nothing of it is ever decoded",
         [](const std::string& path) { writeFile(path, claimingPicture(65535, 65535)); }},
        {"a picture whose header reads and whose pixels do not decode",
         [](const std::string& path) { writeCutFlatPng(path, 64, 64); }},
        {"a missing picture", [](const std::string&) {}},
    };
    std::filesystem::create_directory(dir.path() + "big");
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() + "big/1.png");
        c.write(dir.path() + "big/1.png");
        writeFile(dir.path() + "big.tsk", AnimationWriter().symbol(1, {1}).track({0, 3, {}, {}}).bytes());
        std::unique_ptr<Animation> animation = read("big.tsk");
        ASSERT_TRUE(animation) << c.name;
        EXPECT_TRUE(animation->canvases.empty()) << c.name;
        EXPECT_EQ(-1, animation->symbols.at(1).elements.at(0).placeholderKind) << c.name;
        EXPECT_DOUBLE_EQ(3.0, animation->root->tracks.front().end - animation->root->tracks.front().begin) << c.name;
    }
}

// The pictures are read only where their real path stays in the folder the
// animation is read from: a picture folder or picture that is a link out of it
// gives no canvas, one that is a link inside it does.
TEST_F(AnimReaderTest, PicturesThatLeadOutOfTheFolderThroughALinkAreNotRead)
{
    namespace fs = std::filesystem;
    writeFile(dir.path() + "outside/7.png", spelledPicture("VIDEO - A"));
    writeFile(dir.path() + "style/pictures/7.png", spelledPicture("VIDEO - A"));
    fs::create_directory_symlink(dir.path() + "outside", dir.path() + "style/out");
    fs::create_directory_symlink("pictures", dir.path() + "style/in");
    fs::create_directories(dir.path() + "style/one");
    fs::create_symlink(dir.path() + "outside/7.png", dir.path() + "style/one/7.png");
    writeFile(dir.path() + "outside/held.png", spelledPicture("VIDEO - A"));
    const OpenDeletedFile held(dir.path() + "outside/held.png");
    fs::create_directories(dir.path() + "style/held");
    held.linkAs(dir.path() + "style/held/7.png");
    const struct {
        const char* name;
        const char* file;
        int kind;
    } cases[] = {
        {"a picture folder that is a link out", "out.tsk", -1},
        {"a picture that is a link out", "one.tsk", -1},
        {"a picture that is a link to an open picture outside that was deleted", "held.tsk", -1},
        {"a picture folder that is a link inside", "in.tsk", kVideoPlaceholderA},
    };
    const Bytes animation = AnimationWriter().symbol(1, {7}).track({0, 1, {}, {}}).bytes();
    for (const auto& c : cases) {
        writeFile(dir.path() + "style/" + c.file, animation);
        std::unique_ptr<Animation> read = this->read(c.file, "style/");
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(c.kind, read->symbols.at(1).elements.at(0).placeholderKind) << c.name;
        EXPECT_EQ(c.kind == -1 ? 0u : 1u, read->canvases.size()) << c.name;
    }
}

// The animation file itself is read only where the open file lies in the
// folder it is read from, whatever its name was found to be before.
TEST_F(AnimReaderTest, AnAnimationFileThatLeadsOutOfItsFolderIsNotRead)
{
    namespace fs = std::filesystem;
    const Bytes animation = oneTrack(0, 4);
    writeFile(dir.path() + "outside/anim.tsk", animation);
    writeFile(dir.path() + "outside/held.tsk", animation);
    writeFile(dir.path() + "style/pictures/anim.tsk", animation);
    fs::create_directory_symlink(dir.path() + "outside", dir.path() + "style/out");
    fs::create_directory_symlink("pictures", dir.path() + "style/in");
    fs::create_symlink(dir.path() + "outside/anim.tsk", dir.path() + "style/link.tsk");
    const OpenDeletedFile held(dir.path() + "outside/held.tsk");
    held.linkAs(dir.path() + "style/held.tsk");
    const struct {
        const char* name;
        const char16_t* file;
        double length;
    } cases[] = {
        {"through a folder that is a link out", u"out/anim.tsk", -1.0},
        {"a link to a file outside", u"link.tsk", -1.0},
        {"a link to an open file outside that was deleted", u"held.tsk", -1.0},
        {"through a folder that is a link inside", u"in/anim.tsk", 4.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.length, measureAnimationLength(utf8ToWide(dir.path() + "style/"), c.file)) << c.name;
}

// A picture file is loaded once in a read, however many elements name it, and
// the size its header claims uses up the pixel budget whether it then decodes
// or not: two damaged pictures of the largest side take all of it.
TEST_F(AnimReaderTest, EachPictureIsLoadedOnceAndChargedWhetherItDecodesOrNot)
{
    static_assert(kMaxElementPixels == 2 * uint64_t(kMaxElementPictureSide) * kMaxElementPictureSide,
                  "two pictures of the largest side take the whole budget");
    const std::string pictures = dir.path() + "pics/";
    const Bytes damaged = claimingPicture(kMaxElementPictureSide, kMaxElementPictureSide);
    writeFile(pictures + "1.png", damaged);
    writeFile(pictures + "2.png", damaged);
    // An eighth of the budget.
    writeFlatPng(pictures + "3.png", kMaxElementPictureSide / 2, kMaxElementPictureSide / 2);
    writeFile(pictures + "9.png", spelledPicture("VIDEO - A"));
    const struct {
        const char* name;
        std::vector<int32_t> elements;
        const char* kinds;
    } cases[] = {
        {"two damaged pictures leave nothing for a third", {1, 2, 9}, "-1 -1 -1"},
        {"a damaged picture named three times is charged once", {1, 1, 1, 9}, "-1 -1 -1 0"},
        {"an eighth of the budget named nine times is charged once", {3, 3, 3, 3, 3, 3, 3, 3, 3, 9},
         "4 4 4 4 4 4 4 4 4 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kinds, elementKinds(c.elements)) << c.name;
}

// Looking a picture up costs a path resolution and an open, whether the picture
// is there or not: a read looks up so many distinct pictures and no more, and an
// element naming another gets no canvas; one looked up before keeps its kind.
TEST_F(AnimReaderTest, AReadLooksUpABoundedNumberOfDistinctPictures)
{
    writeFile(dir.path() + "pics/9.png", spelledPicture("VIDEO - A"));
    // Elements naming n missing pictures of their own.
    const auto missing = [](size_t n) {
        std::vector<int32_t> ids(n);
        for (size_t i = 0; i < n; ++i)
            ids[i] = static_cast<int32_t>(1000 + i);
        return ids;
    };
    const auto then = [](std::vector<int32_t> ids, std::vector<int32_t> more) {
        ids.insert(ids.end(), more.begin(), more.end());
        return ids;
    };
    const struct {
        const char* name;
        std::vector<int32_t> elements;
        const char* kindsOfPicture9;
    } cases[] = {
        {"the last picture the bound allows", then(missing(kMaxElementPictures - 1), {9}), "0"},
        {"one picture over the bound", then(missing(kMaxElementPictures), {9}), "-1"},
        {"a picture looked up before the bound was reached", then(then({9}, missing(kMaxElementPictures)), {9}), "0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kindsOfPicture9, elementKinds(c.elements, 9)) << c.name;
}

// The tree as text: each track as its begin and end, then its keyframes' times,
// each with M when it has a matrix and C when it has a colour transform, then
// each child track in brackets.
std::string outline(const AnimTrackTree& tree, size_t at = 0)
{
    const AnimTrack& track = tree.tracks[at];
    std::ostringstream text;
    text << track.begin << "-" << track.end;
    for (uint32_t k = track.firstKeyframe; k < track.firstKeyframe + track.keyframeCount; ++k) {
        const AnimKeyframe& keyframe = tree.keyframes.at(k);
        text << " " << keyframe.time;
        if (keyframe.matrix != kNoTransform)
            text << "M" << tree.matrices.at(keyframe.matrix).translateX;
        if (keyframe.colorTransform != kNoTransform)
            text << "C" << tree.colorTransforms.at(keyframe.colorTransform).mult[0];
    }
    for (size_t child = at + 1; child < track.subtreeEnd; child = tree.tracks[child].subtreeEnd)
        text << " (" << outline(tree, child) << ")";
    return text.str();
}

TEST_F(AnimReaderTest, EachTrackKeepsItsKeyframesAndChildTracksInTheFilesOrder)
{
    const struct {
        const char* name;
        Track track;
        const char* outline;
    } cases[] = {
        {"keyframes with and without sub-records",
         {0.5, 4.5, {{0, 1}, {1, 1, true, true}, {2, 2, true}, {3, 2, false, true, true}}, {}},
         "0.5-4.5 0 1M16C1 2M16 3C1"},
        {"children, each before its own",
         {0,
          9,
          {{1, 1}},
          {{1, 2, {{1.5, 1, false, true}}, {{1, 1.5, {}, {}}, {1.5, 2, {{1.75, 1, true}}, {}}}},
           {2, 3, {{2.5, 1, true}}, {}}}},
         "0-9 1 (1-2 1.5C1 (1-1.5) (1.5-2 1.75M16)) (2-3 2.5M16)"},
    };
    for (const auto& c : cases) {
        writeFile(dir.path() + "tree.tsk", AnimationWriter().track(c.track).bytes());
        std::unique_ptr<Animation> animation = read("tree.tsk");
        ASSERT_TRUE(animation && animation->root) << c.name;
        EXPECT_EQ(c.outline, outline(*animation->root)) << c.name;
        EXPECT_EQ(animation->root->tracks.size(), animation->root->tracks.front().subtreeEnd) << c.name;
    }
}

TEST(AnimReader, ThePictureFolderIsCutAtTheFileNamesOwnLastDot)
{
    EXPECT_EQ(u"/s/intro/", AnimReader::pictureFolder(u"/s/", u"intro.tsk"));
    EXPECT_EQ(u"/s/intro.v2/", AnimReader::pictureFolder(u"/s/", u"intro.v2.tsk"));
    EXPECT_EQ(u"/s/anims.v2/intro/", AnimReader::pictureFolder(u"/s/", u"anims.v2/intro"));
    EXPECT_EQ(u"/s/intro/", AnimReader::pictureFolder(u"/s/", u"intro"));
}

} // namespace
