// The text-style description reader: what each element and attribute does to
// the record, what a description leaves alone, and names that would leave the
// style folder.
#include "effectspecs/scrambledxml.h"
#include "tests/platform/videofiles.h"
#include "tests/support/deletedfile.h"
#include "tests/support/linkedfolder.h"
#include "tests/titles/animationwriter.h"
#include "tests/titles/textobject.h"

#include <cmath>
#include <functional>

namespace {

// Each read makes a new object, writes the credits description and reads it into a copy of the
// given record. Fields the description leaves alone therefore show the caller's values.
class TextStyleReaderTest : public TextObjectTest {
protected:
    // The credits record after reading the elements as the credits description.
    TextSettings read(const std::string& elements, TextSettings before = TextSettings())
    {
        TestText& object = create();
        writeDescription("Credits", elements);
        // readTextStyle returns true only once a description was found and read. The name is
        // relative to the style folder.
        EXPECT_TRUE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", before));
        return before;
    }

    // The file each element that names one keeps of the name, as
    // "audio clip|image|video|animation|foreground animation".
    std::string filesNamed(const std::string& name)
    {
        // One description carries the audio clip, a background animation and a foreground
        // animation. The picture and the video are both backgrounds, so each needs its own
        // description and read. An empty field between bars means that element's name was refused.
        const std::string value = " value=\"" + name + "\"/>";
        const TextSettings s =
            read("<audioclip" + value + "<background type=\"tesk\"" + value + "<foreground type=\"tesk\"" + value);
        return wideToUtf8(s.audioClip) + "|" + wideToUtf8(read("<background type=\"image\"" + value).imageFile.str()) +
               "|" + wideToUtf8(read("<background type=\"video\"" + value).videoFile.str()) + "|" +
               wideToUtf8(s.teskBackgroundFile.str()) + "|" + wideToUtf8(s.teskForegroundFile.str());
    }
};

TEST_F(TextStyleReaderTest, ARootAloneSetsTheDefaultTimingAndLeavesTheRest)
{
    TextSettings before;
    before.textColor = 0x112233;
    before.font = u"-10,0,0,0,400,0,0,0,0,0,0,0,0,Serif";
    before.x0 = 0.3f;
    before.backgroundColor = 0xFF445566;
    before.animFlags = kTextZoomIn;
    // Reading only the root still sets the default timings 7, 1, 1.5 and 1.5, and clears the
    // animation flags, which were kTextZoomIn before. The colour, font, box edge and background
    // colour of the record are kept.
    const TextSettings s = read("", before);
    EXPECT_FLOAT_EQ(7.0f, s.durations.ctIntroDuration);
    EXPECT_FLOAT_EQ(1.0f, s.durations.ctIntroDissolveDuration);
    EXPECT_FLOAT_EQ(1.5f, s.durations.ctLogoFadeIn);
    EXPECT_FLOAT_EQ(1.5f, s.durations.ctLogoFadeOut);
    EXPECT_EQ(0u, s.animFlags);
    EXPECT_EQ(0x112233u, s.textColor);
    EXPECT_EQ(u"-10,0,0,0,400,0,0,0,0,0,0,0,0,Serif", s.font.str());
    EXPECT_FLOAT_EQ(0.3f, s.x0);
    EXPECT_EQ(0xFF445566u, s.backgroundColor);

    TestText& title = create();
    // The default length depends on the object's kind: a title's root gives 4.5 s where credits
    // give 7.
    title.SetParamType(KX_TEXT_TITLE);
    writeDescription("Title", "");
    TextSettings titleRecord;
    ASSERT_TRUE(title.readTextStyle(u"S52606_Orrisdale_Title.xml", titleRecord));
    EXPECT_FLOAT_EQ(4.5f, titleRecord.durations.ctIntroDuration);
}

TEST_F(TextStyleReaderTest, AMissingDescriptionLeavesTheRecordUntouched)
{
    TestText& object = create();
    TextSettings record;
    record.textColor = 0x010203;
    // No description file means false and an unchanged record.
    EXPECT_FALSE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", record));
    EXPECT_EQ(0x010203u, record.textColor);
    // A folder carrying the description's name is no description either.
    std::filesystem::create_directory(styleFolder() + "S52606_Orrisdale_Credits.xml");
    EXPECT_FALSE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", record));
}

TEST_F(TextStyleReaderTest, BackgroundColoursAreClampedAndMadeOpaque)
{
    // red 300 is held to 255 and green -5 to 0. The missing blue reads as 255, and the alpha byte
    // is forced to FF, giving 0xFFFF00FF.
    TextSettings s = read(R"(<background type="color" red="300" green="-5"/>)");
    EXPECT_EQ(kColorBackground, s.backgroundType);
    EXPECT_EQ(0xFFFF00FFu, s.backgroundColor);

    TextSettings before;
    before.backgroundType = kImageBackground;
    // A colour without a type sets only the colour; the record's image kind stays.
    s = read(R"(<background color="#00FF00"/>)", before);
    EXPECT_EQ(0xFF00FF00u, s.backgroundColor);
    EXPECT_EQ(kImageBackground, s.backgroundType);
}

TEST_F(TextStyleReaderTest, TheTextElementSetsColourFontBoxAnimationsShadowAndAlignment)
{
    const TextSettings s = read(R"(<durations total="6" dissolve="0.5"/>
<text>
  <color red="10" green="20"/>
  <font value="-20,0,0,0,700,0,0,0,0,3,2,1,34,Georgia"/>
  <layout x0="0.2" y1="0.5"/>
  <anim type="fadein" duration="0.75" initial="0.25" final="0.9"/>
  <anim type="zoomin"/>
  <anim type="sparkle"/>
  <effect type="softshadow" dx="3" dy="3" size="6"/>
  <alignment vertical="bottom"/>
  <param name="Outline" value="1"/>
</text>)");
    EXPECT_FLOAT_EQ(6.0f, s.durations.ctIntroDuration);
    EXPECT_FLOAT_EQ(0.5f, s.durations.ctIntroDissolveDuration);
    // red 10 is the high byte, green 20 the middle byte, and the missing blue again reads as 255:
    // 0x0A14FF. The text colour gets no alpha byte.
    EXPECT_EQ(0x0A14FFu, s.textColor);
    EXPECT_EQ(u"-20,0,0,0,700,0,0,0,0,3,2,1,34,Georgia", s.font.str());
    EXPECT_FLOAT_EQ(0.2f, s.x0);
    // The x1 of 0.9 and y0 of 0.1 are the record's own values, untouched because the layout
    // element gave no x1 or y0.
    EXPECT_FLOAT_EQ(0.9f, s.x1);
    EXPECT_FLOAT_EQ(0.1f, s.y0);
    EXPECT_FLOAT_EQ(0.5f, s.y1);
    // "sparkle" adds no flag; only the fade-in and zoom-in bits are set.
    EXPECT_EQ(uint32_t(kTextFadeIn | kTextZoomIn), s.animFlags);
    EXPECT_FLOAT_EQ(0.75f, s.durations.ctLogoFadeIn);
    EXPECT_FLOAT_EQ(0.25f, s.fadeInInitial);
    EXPECT_FLOAT_EQ(0.9f, s.fadeInFinal);
    EXPECT_EQ(kSoftShadow, s.shadowType);
    // Shadow sizes become fractions. dx 3 is 3/320 = 0.009375, dy 3 is 3/240 = 0.0125, and size 6
    // is 6/320 = 0.01875.
    EXPECT_NEAR(0.009375f, s.shadowDx, 1e-9);
    EXPECT_NEAR(0.0125f, s.shadowDy, 1e-9);
    EXPECT_NEAR(0.01875f, s.shadowSize, 1e-9);
    // The horizontal value of 1 appears without a horizontal attribute; "bottom" sets vertical 2.
    EXPECT_EQ(1, s.hAlign);
    EXPECT_EQ(2, s.vAlign);
}

TEST_F(TextStyleReaderTest, UnknownKeywordsLeaveTheirFields)
{
    TextSettings before;
    before.hAlign = 2;
    before.shadowType = kHardShadow;
    const TextSettings s = read(R"(<text><alignment horizontal="middle" vertical="top"/>
<effect type="glow" dx="5"/></text>)",
                                before);
    // "middle" is no known keyword, so the earlier 2 stays, while "top" sets vertical 0.
    EXPECT_EQ(2, s.hAlign);
    EXPECT_EQ(0, s.vAlign);
    // An unknown effect type keeps the shadow kind and reads none of its offsets, so dx stays 0
    // despite dx="5".
    EXPECT_EQ(kHardShadow, s.shadowType);
    EXPECT_EQ(0.0f, s.shadowDx);
}

TEST_F(TextStyleReaderTest, AudioGainIsAPowerRatioOfDecibels)
{
    // The gain is 10^(dB/10): 10 dB gives 10, -10 dB gives 0.1 and 0 dB gives 1.
    for (const auto& [decibels, gain] : {std::pair{"10", 10.0f}, {"-10", 0.1f}, {"0", 1.0f}}) {
        const TextSettings s =
            read(std::string(R"(<audioclip value="a.wav" fadein="0.5" fadeout="1" gaindb=")") + decibels + "\"/>");
        EXPECT_NEAR(gain, s.audioGain, 1e-6) << decibels;
        EXPECT_EQ(u"a.wav", s.audioClip);
        EXPECT_FLOAT_EQ(0.5f, s.audioFadeIn);
        EXPECT_FLOAT_EQ(1.0f, s.audioFadeOut);
    }
}

TEST_F(TextStyleReaderTest, NamesThatWouldLeaveTheStyleFolderAreRefused)
{
    // Parent steps, absolute paths, drive letters and UNC paths are each tried in all three
    // elements at once.
    const char* names[] = {"../secret.wav", "/etc/passwd", "C:\\x.wav", "a/../../b.wav", "\\\\server\\x.wav"};
    for (const char* name : names) {
        const std::string value = std::string(" value=\"") + name + "\"/>";
        const TextSettings s =
            read("<audioclip" + value + "<background type=\"image\"" + value + "<foreground type=\"tesk\"" + value);
        EXPECT_EQ(u"", s.audioClip) << name;
        EXPECT_EQ(u"", s.imageFile.str()) << name;
        EXPECT_EQ(u"", s.teskForegroundFile.str()) << name;
        // Refusing the picture's name still sets the background kind to image.
        EXPECT_EQ(kImageBackground, s.backgroundType) << name;
    }
    const TextSettings inside = read(R"(<background type="image" value="pictures/bg.png"/>)");
    // A relative name into a subfolder is kept exactly as written.
    EXPECT_EQ(u"pictures/bg.png", inside.imageFile.str());
}

// The style folder may hold links (unpacked with it); where a name leads
// through them decides, not how it reads.
TEST_F(TextStyleReaderTest, NamesThatLeadOutOfTheStyleFolderThroughALinkAreRefused)
{
    // The style folder itself is reached through a link; "held" leads to a file
    // outside that is open and deleted.
    std::filesystem::remove(styleFolder());
    // The names below go by the links this LinkedFolder makes, reached through the style folder's
    // own link.
    const LinkedFolder linked(dir.path());
    std::filesystem::create_directory_symlink(linked.folder, dir.path() + kTestModule);
    std::ofstream(linked.outside + "held.wav") << "RIFF";
    const OpenDeletedFile held(linked.outside + "held.wav");
    held.linkAs(linked.folder + "held");
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"ext/secret", false},    {"root/etc/passwd", false}, {"link", false},     {"held", false},
        {"ext/later.wav", false}, {"inner/bg.png", true},     {"later.wav", true},
    };
    for (const auto& c : cases) {
        const std::string value = std::string(" value=\"") + c.name + "\"/>";
        const TextSettings s =
            read("<audioclip" + value + "<background type=\"image\"" + value + "<foreground type=\"tesk\"" + value);
        const std::u16string expected = c.inside ? utf8ToWide(c.name) : u"";
        EXPECT_EQ(expected, s.audioClip) << c.name;
        EXPECT_EQ(expected, s.imageFile.str()) << c.name;
        EXPECT_EQ(expected, s.teskForegroundFile.str()) << c.name;
    }
    const TextSettings video = read(R"(<background type="video" value="root/etc/passwd"/>)");
    // A video background is judged the same way.
    EXPECT_EQ(u"", video.videoFile.str());
    // An animation outside is neither played nor measured.
    const auto outsideAnimation = AnimationWriter().track({0, 9, {}, {}}).bytes();
    std::ofstream(linked.outside + "back.tsk", std::ios::binary)
        .write(reinterpret_cast<const char*>(outsideAnimation.data()),
               static_cast<std::streamsize>(outsideAnimation.size()));
    const TextSettings animation = read(R"(<durations total="3"/><background type="tesk" value="ext/back.tsk"/>)");
    // The animation kind is still set, but its file is refused and its 9 s length is not taken, so
    // the total stays 3.
    EXPECT_EQ(kAnimationBackground, animation.backgroundType);
    EXPECT_EQ(u"", animation.teskBackgroundFile.str());
    EXPECT_FLOAT_EQ(3.0f, animation.durations.ctIntroDuration);
}

// A folder of the style is no file, however it is named: as a clip, picture,
// video or animation it is refused as a name leading out is (the animation
// player would otherwise be handed it).
TEST_F(TextStyleReaderTest, NamesOfFoldersAreNoFiles)
{
    write("sub/bg.png", "picture");
    // "inner" links to the sub folder and "self" to the style folder itself, so both reach folders
    // through links.
    std::filesystem::create_directory_symlink("sub", styleFolder() + "inner");
    std::filesystem::create_directory_symlink(".", styleFolder() + "self");
    // "||||" is the five empty fields: every element refused each folder name, whether given with
    // a slash, a backslash or through a link. "later/" does not exist, yet its trailing slash
    // alone marks it as a folder.
    for (const char* name : {"sub", "sub/", "sub\\", ".", "inner", "self", "self/sub", "later/"})
        EXPECT_EQ("||||", filesNamed(name)) << name;
    const std::string file = "self/sub/bg.png";
    // A real file reached through both links is kept by all five elements exactly as written.
    EXPECT_EQ(file + "|" + file + "|" + file + "|" + file + "|" + file, filesNamed(file));
}

// Where the engine reads a file itself (to measure a video or an animation),
// it decides on the file it opened, whatever the name was found to be before:
// one that leads out of the style folder is not read.
TEST_F(TextStyleReaderTest, TheFilesMeasuredAreJudgedWhereTheOpenFileLies)
{
    std::filesystem::remove(styleFolder());
    const LinkedFolder linked(dir.path());
    std::filesystem::create_directory_symlink(linked.folder, dir.path() + kTestModule);
    writeTestVideo(linked.folder + "pictures/intro.avi", 50, 25);
    writeTestVideo(linked.outside + "intro.avi", 75, 25);
    writeTestVideo(linked.outside + "held.avi", 100, 25);
    const OpenDeletedFile held(linked.outside + "held.avi");
    held.linkAs(linked.folder + "held.avi");
    TestText& object = create();
    // 2.0 s is the 50 frames at 25 fps written under pictures/, which "inner" reaches.
    EXPECT_FLOAT_EQ(2.0f, object.getVideoDuration(u"inner/intro.avi"));
    // -1 marks a video that was not measured: here, one leading outside.
    EXPECT_EQ(-1.0f, object.getVideoDuration(u"ext/intro.avi"));
    EXPECT_EQ(-1.0f, object.getVideoDuration(u"held.avi"));
    // 75 frames at 25 fps give 3 s: an absolute host path outside the folder is still measured.
    EXPECT_FLOAT_EQ(3.0f, object.getVideoDuration(utf8ToWide(linked.outside + "intro.avi")))
        << "a path the host gives is the user's own";
}

TEST_F(TextStyleReaderTest, AnAnimationSetsTheLengthAndAForegroundAnimationWins)
{
    write("back.tsk", std::string(reinterpret_cast<const char*>(AnimationWriter().track({0, 9, {}, {}}).bytes().data()),
                                  AnimationWriter().track({0, 9, {}, {}}).bytes().size()));
    const auto front = AnimationWriter().track({1, 6.5, {}, {}}).bytes();
    write("front.tsk", std::string(front.begin(), front.end()));
    TextSettings s = read(R"(<durations total="3"/><background type="tesk" value="back.tsk"/>)");
    EXPECT_EQ(kAnimationBackground, s.backgroundType);
    // The background animation's 9 s replaces the description's total of 3.
    EXPECT_FLOAT_EQ(9.0f, s.durations.ctIntroDuration);
    s = read(R"(<durations total="3"/><background type="tesk" value="back.tsk"/>
<foreground type="tesk" value="front.tsk"/>)");
    // The foreground's 5.5 is 6.5 − 1, the two numbers its track is written with, and it beats the
    // background's 9.
    EXPECT_FLOAT_EQ(5.5f, s.durations.ctIntroDuration);
    EXPECT_EQ(u"front.tsk", s.teskForegroundFile.str());
}

// The length is measured on the file the clip will play: the 25 fps variant
// when the render will choose it, and its video stream wherever that stands.
TEST_F(TextStyleReaderTest, AVideoBackgroundTakesTheLengthOfTheVideoItPlays)
{
    writeTestVideo(styleFolder() + "intro_30.avi", 60, 30);
    writeTestVideo(styleFolder() + "intro_25.avi", 100, 25);
    TextSettings s = read(R"(<durations total="3"/><background type="video" value="intro_30.avi"/>)");
    EXPECT_EQ(kVideoBackground, s.backgroundType);
    // 60 frames at 30 fps give 2 s. With no format set, the _30 file itself is measured.
    EXPECT_NEAR(2.0f, s.durations.ctIntroDuration, 0.05f);

    TestText& object = create();
    object.videoFormat.frameRate = 25.0f;
    TextSettings pal;
    ASSERT_TRUE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", pal));
    // At 25 fps the render will play the _25 variant, so its 100 frames at 25 fps, 4 s, set the
    // length.
    EXPECT_NEAR(4.0f, pal.durations.ctIntroDuration, 0.05f);

    writeTestMedia(styleFolder() + "sound_first.mov", {{TestStream::Sound, 125}, {TestStream::Video, 50}}, 25);
    s = read(R"(<durations total="3"/><background type="video" value="sound_first.mov"/>)");
    // The video stream's 50 frames at 25 fps give 2 s, not the sound stream's 125 frames, even
    // though the sound stream comes first.
    EXPECT_NEAR(2.0f, s.durations.ctIntroDuration, 0.05f);
}

// A length that cannot be measured, or that no sequence can have, never
// replaces the description's.
TEST_F(TextStyleReaderTest, AnUnmeasurableVideoOrAnimationKeepsTheTotal)
{
    write("broken.tsk", "not an animation");
    write("broken_30.avi", "not a video");
    const auto endless = AnimationWriter().track({0, 1e30, {}, {}}).bytes();
    write("endless.tsk", std::string(endless.begin(), endless.end()));
    writeTestMedia(styleFolder() + "sound.avi", {{TestStream::Sound, 50}}, 25);
    writeTestVideo(styleFolder() + "claims.avi", 25, 25);
    rewriteAviStreamHeader(styleFolder() + "claims.avi", 0xFFFFFFFF, 1, 0xFFFFFFFF);
    const std::string cases[] = {
        R"(<durations total="3"/><background type="tesk" value="broken.tsk"/>)",
        R"(<durations total="3"/><background type="tesk" value="missing.tsk"/>)",
        R"(<durations total="3"/><background type="tesk" value="endless.tsk"/>)",
        R"(<durations total="3"/><background type="video" value="broken_30.avi"/>)",
        R"(<durations total="3"/><background type="video" value="missing.avi"/>)",
        R"(<durations total="3"/><background type="video" value="sound.avi"/>)",
        R"(<durations total="3"/><background type="video" value="claims.avi"/>)",
        R"(<durations total="3"/><foreground type="tesk" value="broken.tsk"/>)",
        R"(<durations total="3"/><foreground type="tesk" value="endless.tsk"/>)",
    };
    // Each of these videos and animations is broken, missing, has no video stream or is too long,
    // so each keeps the description's total of 3.
    for (const std::string& elements : cases)
        EXPECT_FLOAT_EQ(3.0f, read(elements).durations.ctIntroDuration) << elements;
}

// A number that is not finite, that no float holds, or a time beyond what a
// timeline holds reads as a missing attribute, and so does a sequence length
// below one tick.
TEST_F(TextStyleReaderTest, ValuesTheTimelineCannotTakeReadAsMissingOnes)
{
    using Field = std::function<float(const TextSettings&)>;
    const Field length = [](const TextSettings& s) { return s.durations.ctIntroDuration; };
    const Field dissolve = [](const TextSettings& s) { return s.durations.ctIntroDissolveDuration; };
    const Field fadeIn = [](const TextSettings& s) { return s.durations.ctLogoFadeIn; };
    const Field fadeOut = [](const TextSettings& s) { return s.durations.ctLogoFadeOut; };
    struct Case {
        const char* name;
        const char* elements;
        Field field;
        float value;
    };
    // Each field falls back to the value it holds when the attribute is absent: total 7, dissolve
    // 1, x0 0.1, y1 0.9, fades 1.5, gain 1, and 0 for the shadow, opacities and audio fade. A
    // total of 1e-7 s is one tick and is accepted. gaindb 400 gives 10^40, which is beyond a
    // float's largest value, so it too reads as missing.
    const Case cases[] = {
        {"a total that is no number", R"(<durations total="nan"/>)", length, 7.0f},
        {"an infinite total", R"(<durations total="1e40"/>)", length, 7.0f},
        {"a total beyond the timeline", R"(<durations total="1e12"/>)", length, 7.0f},
        {"a total below one tick", R"(<durations total="1e-30"/>)", length, 7.0f},
        {"a total of one tick", R"(<durations total="0.0000001"/>)", length, 1e-7f},
        {"a dissolve that is no number", R"(<durations dissolve="nan"/>)", dissolve, 1.0f},
        {"an infinite dissolve", R"(<durations dissolve="1e308"/>)", dissolve, 1.0f},
        {"a dissolve beyond the timeline", R"(<durations dissolve="-1e12"/>)", dissolve, 1.0f},
        {"a box edge that is no number", R"(<text><layout x0="nan"/></text>)",
         [](const TextSettings& s) { return s.x0; }, 0.1f},
        {"a box edge no float holds", R"(<text><layout y1="1e308"/></text>)",
         [](const TextSettings& s) { return s.y1; }, 0.9f},
        {"a shadow no float holds", R"(<text><effect type="hardshadow" dx="1e308" dy="24"/></text>)",
         [](const TextSettings& s) { return s.shadowDx; }, 0.0f},
        {"a fade-in length that is no number", R"(<text><anim type="fadein" duration="nan"/></text>)", fadeIn, 1.5f},
        {"a fade-in opacity that is no number", R"(<text><anim type="fadein" initial="nan"/></text>)",
         [](const TextSettings& s) { return s.fadeInInitial; }, 0.0f},
        {"a fade-out length beyond the timeline", R"(<text><anim type="fadeout" duration="1e308"/></text>)", fadeOut,
         1.5f},
        {"a fade-out opacity no float holds", R"(<text><anim type="fadeout" final="-1e39"/></text>)",
         [](const TextSettings& s) { return s.fadeOutFinal; }, 0.0f},
        {"a sound level that is no number", R"(<audioclip value="a.wav" gaindb="nan"/>)",
         [](const TextSettings& s) { return s.audioGain; }, 1.0f},
        {"a sound level no float holds", R"(<audioclip value="a.wav" gaindb="1e308"/>)",
         [](const TextSettings& s) { return s.audioGain; }, 1.0f},
        {"a sound level whose gain no float holds", R"(<audioclip value="a.wav" gaindb="400"/>)",
         [](const TextSettings& s) { return s.audioGain; }, 1.0f},
        {"a sound fade that is no number", R"(<audioclip value="a.wav" fadein="nan"/>)",
         [](const TextSettings& s) { return s.audioFadeIn; }, 0.0f},
    };
    // Compared exactly: a rejected value must leave the field at its default, not near it.
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.field(read(c.elements))) << c.name;
}

// Also where no temporary file can be made: the description must never read
// as one that sets nothing.
TEST_F(TextStyleReaderTest, AScrambledDescriptionReadsAsItsPlainForm)
{
    TestText& object = create();
    writeDescription("Credits", R"(<durations total="5.25"/><text><color red="1" green="2" blue="3"/></text>)");
    const std::u16string plain = utf8ToWide(styleFolder()) + u"S52606_Orrisdale_Credits.xml";
    const std::u16string scrambled = utf8ToWide(styleFolder()) + u"scrambled.xml";
    std::string error;
    // The scrambled copy is written next to the plain description inside the style folder.
    ASSERT_TRUE(scrambleXml(plain, scrambled, error)) << error;
    // The second TMPDIR names a folder that does not exist, so no temporary file can be made
    // there.
    for (const std::string& tmpdir : {dir.path(), dir.path() + "missing"}) {
        ScopedEnv temporaryFolder("TMPDIR", tmpdir.c_str());
        TextSettings s;
        ASSERT_TRUE(object.readTextStyle(u"scrambled.xml", s));
        EXPECT_FLOAT_EQ(5.25f, s.durations.ctIntroDuration) << "TMPDIR " << tmpdir;
        EXPECT_EQ(0x010203u, s.textColor) << "TMPDIR " << tmpdir;
    }
}

TEST_F(TextStyleReaderTest, EffectStacksAndTextParametersAreKeptForTheRender)
{
    TestText& object = create();
    writeDescription("Credits", R"(<background type="fx"><Cinema/></background>
<foreground type="fx"><Cartoon/></foreground>
<text><param name="Outline" value="1"/></text>)");
    TextSettings s;
    ASSERT_TRUE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", s));
    // An effect-stack background sets its kind, and the nodes of both stacks stay on the object
    // for the render.
    EXPECT_EQ(kEffectStackBackground, s.backgroundType);
    EXPECT_TRUE(object.backgroundNode.valid());
    EXPECT_TRUE(object.foregroundNode.valid());
    // The text's one param element is kept as the text node's only child; it sets no field of the
    // record.
    EXPECT_EQ(1, object.textNode.childCount());
}

} // namespace
