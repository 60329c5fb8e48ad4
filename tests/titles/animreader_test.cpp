// The animation file reader: the length of the root track, the records it
// skips, the element pictures it classifies, and files that break every rule.
#include "titles/animreader.h"

#include "platform/widestring.h"
#include "tests/platform/picturefiles.h"
#include "tests/support/scopedtempdir.h"
#include "tests/titles/animationwriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
TEST_F(AnimReaderTest, DamagedRecordsAreDroppedAndReadingGoesOn)
{
    auto withCount = [](int32_t keyframes, int32_t tracks) {
        Bytes body;
        AnimationWriter::i32(body, 0);
        AnimationWriter::f64(body, 0.0);
        AnimationWriter::f64(body, 9.0);
        AnimationWriter::i32(body, keyframes);
        AnimationWriter::i32(body, tracks);
        return AnimationWriter().track({0, 1, {}, {}}).record(1, body).bytes();
    };
    const std::vector<LengthCase> cases = {
        {"a keyframe count of 2^31 - 1", [&] { return withCount(0x7FFFFFFF, 0); }, 1.0},
        {"a negative keyframe count", [&] { return withCount(-1, 0); }, 1.0},
        {"a child track count of 2^31 - 1", [&] { return withCount(0, 0x7FFFFFFF); }, 1.0},
        {"a negative child track count", [&] { return withCount(0, INT32_MIN); }, 1.0},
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
    ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int id = 100;
    for (const Case& c : cases) {
        writeFile(dir.path() + "intro/" + std::to_string(id) + ".png", c.picture);
        writeFile(dir.path() + "intro.tsk", AnimationWriter().symbol(1, {id}).track({0, 1, {}, {}}).bytes());
        std::unique_ptr<Animation> animation = AnimReader::readFile(utf8ToWide(dir.path()), u"intro.tsk");
        ASSERT_TRUE(animation) << c.name;
        EXPECT_EQ(c.kind, animation->symbols.at(1).elements.at(0).placeholderKind) << c.name;
        EXPECT_EQ(1u, animation->canvases.count(id)) << c.name;
        ++id;
    }
    Gdiplus::GdiplusShutdown(token);
}

TEST_F(AnimReaderTest, PicturesTooLargeOrMissingGetNoCanvasAndTheLengthStands)
{
    // Only the header claims the size: nothing of it is ever decoded.
    Bytes huge = encodePng(PngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{0, 0, 0, 255}}));
    huge[16] = huge[17] = huge[20] = huge[21] = 0;
    huge[18] = huge[19] = huge[22] = huge[23] = 0xFF;
    writeFile(dir.path() + "big/1.png", huge);
    writeFile(dir.path() + "big.tsk", AnimationWriter().symbol(1, {1, 2}).track({0, 3, {}, {}}).bytes());
    ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    std::unique_ptr<Animation> animation = AnimReader::readFile(utf8ToWide(dir.path()), u"big.tsk");
    Gdiplus::GdiplusShutdown(token);
    ASSERT_TRUE(animation);
    EXPECT_TRUE(animation->canvases.empty());
    EXPECT_EQ(-1, animation->symbols.at(1).elements.at(0).placeholderKind);
    EXPECT_DOUBLE_EQ(3.0, animation->root->end - animation->root->begin);
}

TEST(AnimReader, ThePictureFolderIsCutAtTheFileNamesOwnLastDot)
{
    EXPECT_EQ(u"/s/intro/", AnimReader::pictureFolder(u"/s/", u"intro.tsk"));
    EXPECT_EQ(u"/s/intro.v2/", AnimReader::pictureFolder(u"/s/", u"intro.v2.tsk"));
    EXPECT_EQ(u"/s/anims.v2/intro/", AnimReader::pictureFolder(u"/s/", u"anims.v2/intro"));
    EXPECT_EQ(u"/s/intro/", AnimReader::pictureFolder(u"/s/", u"intro"));
}

} // namespace
