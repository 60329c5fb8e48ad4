// Rendering: the settings a render resolves, the background of each kind, the
// foreground and extra effects, the audio clip, and what a failed render hands
// out.
#include "platform/registry.h"
#include "platform/timelinecheck.h"
#include "tests/platform/videofiles.h"
#include "tests/support/blockedfifowriter.h"
#include "tests/timeline/destree.h"
#include "tests/titles/animationwriter.h"
#include "tests/titles/revealtext.h"
#include "tests/titles/textobject.h"
#include "timeline/description.h"
#include "timeline/mpeffectparam.h"

#include <limits>

namespace {

// Adds three readers of a render's outcome to the shared fixture: the outline text of the timeline
// handed out, the settings record the object resolves, and the keyframe tables of its text effect.
class TextRenderTest : public TextObjectTest {
protected:
    // The outline of a successful render.
    std::string render(LONG preview = 0)
    {
        // The smart pointer starts null and stays null when RenderText hands nothing out, so
        // outline is only called on a timeline that exists; otherwise the empty string makes each
        // later find check fail with the timeline printed.
        CComPtr<IAMTimeline> timeline;
        const HRESULT hr = text->RenderText(&timeline, preview);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(S_OK, hr);
        return timeline ? outline(timeline) : std::string();
    }

    // Runs the object's own settings resolution without building a timeline. A failed resolve is
    // reported, but the record is still returned for the caller's checks.
    TextSettings resolved(TestText& object)
    {
        TextSettings settings;
        EXPECT_EQ(S_OK, object.resolveSettings(&settings));
        return settings;
    }

    // The keyframe tables of the last render's text effect, the first effect
    // on its track.
    static std::vector<KeyframeTable> textTablesOf(TestText& object)
    {
        // Reads the timeline the object kept from its last render, not one handed to the host.
        destl::Composition composition;
        destl::Track track;
        destl::VideoEffect effect;
        // Each getter counts from 1, so 1 picks the first composition, track and effect. Any level
        // that is absent gives an empty vector, which the callers' size assertion then reports.
        if (!object.timeline || !object.timeline->getVideoComposition(composition, 1) ||
            !composition.getTrack(track, 1) || !track.getEffect(effect, 1))
            return {};
        // dynamic_cast yields null when the effect's parameter is of another kind, which likewise
        // gives no tables.
        const auto* text = dynamic_cast<const MPEffectParam*>(effect.getParam());
        return text ? text->getKeyframeTables() : std::vector<KeyframeTable>();
    }
};

// With no description written in the style folder, a title falls back to its built-in text, font,
// white text, an opaque background colour and a 4.5 s length.
TEST_F(TextRenderTest, WithoutADescriptionATitleIsTheBuiltInOne)
{
    TestText& object = create();
    object.SetParamType(KX_TEXT_TITLE);
    const TextSettings s = resolved(object);
    EXPECT_EQ(u"my velvra", s.text.str());
    EXPECT_EQ(u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial", s.font.str());
    EXPECT_EQ(0xFFFFFFu, s.textColor);
    EXPECT_EQ(kColorBackground, s.backgroundType);
    EXPECT_EQ(0xFF000000u, s.backgroundColor);
    EXPECT_FLOAT_EQ(4.5f, s.durations.ctIntroDuration);
    const std::string timeline = render();
    // The clip spans 0–4.5, the resolved intro length. Its .Color i-16777216 is the resolved
    // 0xFF000000 read as a signed 32-bit integer. The text effect comes right after it at priority
    // -1.
    EXPECT_NE(std::string::npos, timeline.find("clip 0-4.5 {0CFDD070-581A-11D2-9EE6-006008039E37}\n"
                                               "        .Color i-16777216@0\n"
                                               "      effect 0-4.5 priority=-1 {AA478771-468A-41AB-9D97-263B6580FE8C}"))
        << timeline;
    EXPECT_NE(std::string::npos, timeline.find(".TextString s\"{my velvra}\"@0")) << timeline;
    // No description means no audio clip, so the outline has no audio group.
    EXPECT_EQ(std::string::npos, timeline.find("group audio")) << timeline;
}

TEST_F(TextRenderTest, TheCreditsEndWithTheMakersAddress)
{
    TestText& object = create();
    object.SetParamType(KX_TEXT_CREDITS);
    // Compared as UTF-8 so the two-line credits text, newline included, is matched exactly.
    EXPECT_EQ("styled by velvra\nwww.velvra-technologies.com", wideToUtf8(resolved(object).text.str()));
}

TEST_F(TextRenderTest, AnEmptyUserTextRendersNothingAndHandsOutNoTimeline)
{
    create();
    text->SetParamType(KX_TEXT_USER_STRING);
    text->SetString(CComBSTR(u""));
    // The out pointer is preset to a non-null marker, so the check below proves RenderText writes
    // null into it rather than leaving it alone.
    IAMTimeline* timeline = reinterpret_cast<IAMTimeline*>(1);
    // S_FALSE is a success code distinct from S_OK; an empty user text is not an error but yields
    // nothing.
    EXPECT_EQ(S_FALSE, text->RenderText(&timeline, 0));
    EXPECT_EQ(nullptr, timeline);
}

TEST_F(TextRenderTest, ANullTimelinePointerIsRefusedAfterTheDescriptionIsBuilt)
{
    TestText& object = create();
    object.SetParamType(KX_TEXT_CREDITS);
    EXPECT_EQ(E_POINTER, text->RenderText(nullptr, 0));
    // The refusal comes after the description is built: the object already holds a timeline with
    // one video composition.
    ASSERT_TRUE(object.timeline);
    EXPECT_EQ(1, object.timeline->getVideoCompositionCount());
    // An object whose last render was refused still accepts a new format.
    KX_VIDEO_FORMAT video{};
    video.frameRate = 25.0f;
    EXPECT_EQ(S_OK, text->SetTimelineFormat(video, KX_AUDIO_FORMAT{}));
}

// Three user background bits are set in pairs. The colour bit beats video, and the image bit beats
// video. Video alone gives a video background.
TEST_F(TextRenderTest, TheFirstUserBackgroundBitWins)
{
    TestText& object = create();
    // The paths under /nowhere do not exist; the chosen kind follows the bits alone.
    object.SetBkColor(0xFF102030);
    object.SetVideo(CComBSTR(u"/nowhere/clip.avi"));
    object.SetImage(CComBSTR(u"/nowhere/picture.png"));
    struct Case {
        ULONG bits;
        TextBackgroundType type;
    };
    for (const Case& c : {Case{KX_TEXT_USER_BKCOLOR | KX_TEXT_USER_VIDEO, kColorBackground},
                          Case{KX_TEXT_USER_IMAGE | KX_TEXT_USER_VIDEO, kImageBackground},
                          Case{KX_TEXT_USER_VIDEO, kVideoBackground}}) {
        object.SetParamType(c.bits);
        const TextSettings s = resolved(object);
        EXPECT_EQ(c.type, s.backgroundType) << c.bits;
    }
    object.SetParamType(KX_TEXT_USER_BKCOLOR | KX_TEXT_USER_VIDEO);
    // The host's colour reaches the record unchanged, its top byte included.
    EXPECT_EQ(0xFF102030u, resolved(object).backgroundColor);
}

TEST_F(TextRenderTest, TheLanguagesOwnFontReplacesTheDescriptionsUnlessTheHostGivesOne)
{
    writeDescription("Title", R"(<text><font value="-20,0,0,0,400,0,0,0,0,3,2,1,34,Georgia"/></text>)");
    TestText& object = create();
    object.SetParamType(KX_TEXT_TITLE);
    // With this locale the language's own font replaces the Georgia font the description gives.
    object.SetLocale(1042);
    EXPECT_EQ(u"-18,0,0,0,400,0,0,0,129,0,0,0,0,Batang", resolved(object).font.str());
    // Under another locale the description's font stands.
    object.SetLocale(1034);
    EXPECT_EQ(u"-20,0,0,0,400,0,0,0,0,3,2,1,34,Georgia", resolved(object).font.str());
    object.SetLocale(1042);
    // Once the host gives a font and sets the user-font bit, that font beats the language's font.
    // It is read back through the interface's GetFont.
    object.SetFont(CComBSTR(u"-40,0,0,0,400,0,0,0,0,3,2,1,34,Mine"));
    object.SetParamType(KX_TEXT_TITLE | KX_TEXT_USER_FONT);
    CComBSTR font;
    EXPECT_EQ(S_OK, text->GetFont(&font));
    EXPECT_EQ(u"-40,0,0,0,400,0,0,0,0,3,2,1,34,Mine", font.str());
}

TEST_F(TextRenderTest, EachBackgroundKindPutsItsClipsAndEffectsOnTheTrack)
{
    write("bg.png", "picture");
    // A one-byte file is enough for the animation's name to be kept. It cannot be measured, so the
    // length stays at the description's 3, as the case's .Duration d3 shows.
    write("stars.tsk", std::string(1, '\0'));
    // A folder with a picture's name, for the case checking that a folder is not taken as a
    // picture.
    std::filesystem::create_directory(styleFolder() + "folder.png");
    struct Case {
        const char* name;
        const char* background;
        std::vector<std::string> lines;
    };
    // Worked colours: blue 128 gives 0xFF000080, which is i-16777088 as a signed integer.
    // "#202020" gives 0xFF202020, which is i-14671840. In the "missing video" case no colour is
    // given and the clip's colour is 0. The animation case keeps the name relative in .TeskFile
    // and carries the folder in .TeskPath.
    const std::vector<Case> cases = {
        {"colour",
         R"(<background type="color" red="0" green="0" blue="128"/>)",
         {"clip 0-3 {0CFDD070", ".Color i-16777088@0"}},
        {"picture",
         R"(<background type="image" value="bg.png" color="#202020"/>)",
         {"clip 0-3 {0CFDD070", ".Color i-14671840@0", "effect 0-3 priority=-1 {986644D1-6A97-4C23-8BA7-CD67B11463E1}",
          ".PictureFile s\"" + styleFolder() + "bg.png\"@0", ".ResizeMode s\"zoomfill\"@0"}},
        {"missing picture", R"(<background type="image" value="none.png"/>)", {"clip 0-3 {0CFDD070"}},
        {"a folder is not a picture", R"(<background type="image" value="folder.png"/>)", {"clip 0-3 {0CFDD070"}},
        {"missing video", R"(<background type="video" value="none.avi"/>)", {"clip 0-3 {0CFDD070", ".Color i0@0"}},
        {"animation",
         R"(<background type="tesk" value="stars.tsk"/>)",
         {"clip 0-3 {0CFDD070", "effect 0-3 priority=-1 {AE5B5C4A-4721-4077-B148-29591ECBF609}",
          ".TeskFile s\"stars.tsk\"@0", ".TeskPath s\"" + styleFolder() + "\"@0", ".Duration d3@0"}},
        {"effect stack",
         R"(<background type="fx"><Cinema/></background>)",
         {"clip 0-3 {0CFDD070", "effect 0-3 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}"}},
    };
    for (const Case& c : cases) {
        // Each case rewrites the description and creates a new object. Assigning the fixture's
        // text pointer releases the object of the previous case.
        writeDescription("Credits", std::string(R"(<durations total="3"/>)") + c.background);
        create().SetParamType(KX_TEXT_CREDITS);
        const std::string timeline = render();
        for (const std::string& line : c.lines)
            EXPECT_NE(std::string::npos, timeline.find(line)) << c.name << ": " << line << "\n" << timeline;
        // For the two refused pictures, the listed lines only prove the colour clip exists. This
        // check also proves that the picture effect id, seen in the "picture" case, never appears.
        if (std::string(c.name) == "missing picture" || std::string(c.name) == "a folder is not a picture") {
            EXPECT_EQ(std::string::npos, timeline.find("{986644D1")) << timeline;
        }
    }
}

TEST_F(TextRenderTest, ForegroundAnimationAndEffectStackComeAfterTheText)
{
    write("front.tsk", std::string(1, '\0'));
    writeDescription("Credits", R"(<durations total="3"/><foreground type="fx"><Cartoon/></foreground>)");
    TestText& object = create();
    object.SetParamType(KX_TEXT_CREDITS);
    std::string timeline = render();
    const size_t cartoonAt = timeline.find("{83FA6AF5");
    ASSERT_NE(std::string::npos, cartoonAt) << timeline;
    // The text effect id, the same one the built-in title shows, appears before the foreground
    // effect stack. The foreground is laid on after the text.
    EXPECT_LT(timeline.find("{AA478771"), cartoonAt) << timeline;
    // After the render the object holds no foreground node. Reading a description alone does leave
    // one, as the reader tests show.
    EXPECT_FALSE(object.foregroundNode.valid());

    // The same object renders again after the description is rewritten, so each render reads the
    // description anew rather than reusing the first one.
    writeDescription("Credits", R"(<durations total="3"/><foreground type="tesk" value="front.tsk"/>)");
    timeline = render();
    ASSERT_NE(std::string::npos, timeline.find("{AE5B5C4A")) << timeline;
    // A foreground animation is likewise placed after the text effect.
    EXPECT_LT(timeline.find("{AA478771"), timeline.find("{AE5B5C4A")) << timeline;
}

// A full-quality render at about 25 frames per second plays the "_25" variant
// of a "_30" background video when there is one; a preview, another rate or no
// format yet does not.
TEST_F(TextRenderTest, TheTwentyFiveFrameVariantIsChosenByTheStoredFrameRate)
{
    // The _30 video has a _25 variant, while outro_30.avi has none.
    write("intro_30.avi", "thirty");
    write("intro_25.avi", "twenty-five");
    write("outro_30.avi", "thirty alone");
    struct Case {
        const char* video;
        float frameRate;
        LONG preview;
        const char* file;
    };
    // 24 and 26 fps still count as about 25 and choose the variant. 29.97 does not, nor does a
    // preview (1), nor a rate of 0 meaning no format yet. A video without a _25 file keeps its own
    // name at any rate.
    for (const Case& c :
         {Case{"intro_30.avi", 25.0f, 0, "intro_25.avi"}, Case{"intro_30.avi", 24.0f, 0, "intro_25.avi"},
          Case{"intro_30.avi", 26.0f, 0, "intro_25.avi"}, Case{"intro_30.avi", 29.97f, 0, "intro_30.avi"},
          Case{"intro_30.avi", 25.0f, 1, "intro_30.avi"}, Case{"intro_30.avi", 0.0f, 0, "intro_30.avi"},
          Case{"outro_30.avi", 25.0f, 0, "outro_30.avi"}}) {
        writeDescription("Credits",
                         std::string(R"(<durations total="3"/><background type="video" value=")") + c.video + "\"/>");
        TestText& object = create();
        object.SetParamType(KX_TEXT_CREDITS);
        // The stored format is set directly on the object rather than through SetTimelineFormat.
        object.videoFormat.frameRate = c.frameRate;
        const std::string timeline = render(c.preview);
        // The chosen file shows as the clip's quoted path with media=0-3, the description's 3 s
        // total.
        EXPECT_NE(std::string::npos, timeline.find("\"" + styleFolder() + c.file + "\" media=0-3"))
            << c.video << " " << c.frameRate << " " << c.preview << "\n"
            << timeline;
    }
}

// Whatever numbers a description holds, the sequence passes the timeline's
// structure check (which finds values that are not finite) and GetDuration
// answers a length the host can use.
TEST_F(TextRenderTest, ValuesNoTimelineTakesNeverReachTheTimelineOrTheHost)
{
    write("tune.wav", "RIFF");
    // 3 frames at 25 fps last 0.12 s. The video's measured length replaces the total, which is
    // then shorter than the default 1 s dissolve.
    writeTestVideo(styleFolder() + "short.avi", 3, 25);
    writeTestVideo(styleFolder() + "claims.avi", 25, 25);
    // The header is rewritten to claim an impossible length, which the cases expect to be left
    // unmeasured.
    rewriteAviStreamHeader(styleFolder() + "claims.avi", 0xFFFFFFFF, 1, 0xFFFFFFFF);
    const auto endless = AnimationWriter().track({0, 1e30, {}, {}}).bytes();
    write("endless.tsk", std::string(endless.begin(), endless.end()));
    struct Case {
        const char* name;
        const char* elements;
        // The cases' expected usable lengths fit total minus dissolve, never below 0. The 7 s
        // default total less the 1 s default dissolve gives 6. A total of 3 less 1 gives 2. A
        // dissolve of 10 in a total of 5, or the 0.12 s video, gives 0.
        float usable;
    };
    const Case cases[] = {
        {"a background video shorter than the dissolve", R"(<background type="video" value="short.avi"/>)", 0.0f},
        {"a dissolve longer than the sequence", R"(<durations total="5" dissolve="10"/>)", 0.0f},
        {"a dissolve that is no number", R"(<durations dissolve="nan"/>)", 6.0f},
        {"a total beyond the timeline", R"(<durations total="1e12"/>)", 6.0f},
        {"a total below one tick", R"(<durations total="1e-30"/>)", 6.0f},
        {"a video whose header claims 2^32 - 1 frames of 2^32 - 1 s",
         R"(<durations total="3"/><background type="video" value="claims.avi"/>)", 2.0f},
        {"an animation of 1e30 s", R"(<durations total="3"/><background type="tesk" value="endless.tsk"/>)", 2.0f},
        {"numbers that are no numbers or too large",
         R"(<audioclip value="tune.wav" gaindb="1e308" fadein="nan"/>
<text><layout x0="nan"/><effect type="hardshadow" dx="1e308"/>
<anim type="fadein" initial="nan" duration="nan"/><anim type="fadeout" final="1e308"/></text>)",
         6.0f},
    };
    for (const Case& c : cases) {
        writeDescription("Credits", c.elements);
        create();
        text->SetParamType(KX_TEXT_CREDITS);
        CComPtr<IAMTimeline> timeline;
        // ASSERT stops the case before a null timeline could reach the structure check.
        ASSERT_EQ(S_OK, text->RenderText(&timeline, 0)) << c.name;
        std::vector<std::string> problems;
        ASSERT_EQ(S_OK, checkTimeline(timeline, problems)) << c.name;
        EXPECT_EQ(std::vector<std::string>{}, problems) << c.name;
        // Preset to -1 so that a GetDuration which wrote nothing is caught.
        float usable = -1.0f;
        EXPECT_EQ(S_OK, text->GetDuration(&usable)) << c.name;
        EXPECT_FLOAT_EQ(c.usable, usable) << c.name;
    }
}

// The variant is another name the description never gave: it keeps to the
// style folder as the name does.
TEST_F(TextRenderTest, ATwentyFiveFrameVariantThatLeadsOutOfTheStyleFolderIsNotPlayed)
{
    write("intro_30.avi", "thirty");
    const std::string outside = dir.path() + "outside.avi";
    std::ofstream(outside) << "outside";
    // The 25 fps name is a link inside the style folder whose target lies outside it.
    std::filesystem::create_symlink(outside, styleFolder() + "intro_25.avi");
    writeDescription("Credits", R"(<durations total="3"/><background type="video" value="intro_30.avi"/>)");
    TestText& object = create();
    object.SetParamType(KX_TEXT_CREDITS);
    object.videoFormat.frameRate = 25.0f;
    const std::string timeline = render();
    // At 25 fps the variant would be chosen, but because it leads outside, the _30 file plays.
    EXPECT_NE(std::string::npos, timeline.find("\"" + styleFolder() + "intro_30.avi\" media=0-3")) << timeline;
}

// A FIFO in the style folder named as any file of a description is never
// opened: a program waiting to write into it goes on waiting.
TEST_F(TextRenderTest, AFifoTheDescriptionNamesIsNeverOpened)
{
    // Opening a FIFO for writing blocks until some reader opens it, so stillBlocked shows that no
    // step of a render opened the file for reading.
    const BlockedFifoWriter fifo(styleFolder() + "feed");
    const struct {
        const char* name;
        const char* elements;
    } cases[] = {
        {"the audio clip", R"(<audioclip value="feed"/>)"},
        {"a picture background", R"(<background type="image" value="feed"/>)"},
        {"a video background", R"(<background type="video" value="feed"/>)"},
        {"an animation background", R"(<background type="tesk" value="feed"/>)"},
        {"an animation foreground", R"(<foreground type="tesk" value="feed"/>)"},
        {"the files of an effect stack",
         R"(<background type="fx"><Neon><p name="F" type="path" value="feed"/><p name="TeskFile" value="feed"/></Neon>)"
         R"(<soundfx><s file="feed"/></soundfx></background>)"},
    };
    // The last case names the FIFO three ways inside one effect stack: as a path parameter, as an
    // animation parameter and as a sound effect file.
    for (const auto& c : cases) {
        writeDescription("Credits", std::string(R"(<durations total="3"/>)") + c.elements);
        create().SetParamType(KX_TEXT_CREDITS);
        // The render's result is not checked here; only the FIFO's state matters.
        render();
        EXPECT_TRUE(fifo.stillBlocked()) << c.name;
    }
}

TEST_F(TextRenderTest, AHostPathThatIsAbsoluteStaysAsGiven)
{
    write("own.png", "picture");
    const std::string elsewhere = dir.path() + "elsewhere.png";
    std::ofstream(elsewhere) << "picture";
    TestText& object = create();
    // The user-image bit makes the host's picture beat the description's background.
    object.SetParamType(KX_TEXT_CREDITS | KX_TEXT_USER_IMAGE);
    object.SetImage(CComBSTR(utf8ToWide(elsewhere)));
    // An absolute host path is kept as given, even though it lies outside the style folder.
    EXPECT_NE(std::string::npos, render().find(".PictureFile s\"" + elsewhere + "\"@0"));
    object.SetImage(CComBSTR(u"own.png"));
    // A relative host path is resolved against the style folder.
    EXPECT_NE(std::string::npos, render().find(".PictureFile s\"" + styleFolder() + "own.png\"@0"));
}

TEST_F(TextRenderTest, TheAudioClipFollowsTheRegistrySwitchAndItsFadesStayInside)
{
    write("tune.wav", "RIFF");
    struct Case {
        const char* name;
        const char* clip;
        int switchValue;
        bool audio;
    };
    // Of the switch values tried, only 1 turns audio off. -1 writes no value at all. A named file
    // that does not exist also gives no audio.
    for (const Case& c : {Case{"no value", "tune.wav", -1, true}, Case{"named but missing", "gone.wav", -1, false},
                          Case{"switched off", "tune.wav", 1, false}, Case{"two", "tune.wav", 2, true}}) {
        writeDescription("Credits", std::string(R"(<durations total="4"/><audioclip value=")") + c.clip +
                                        R"(" gaindb="-10" fadein="9" fadeout="9"/>)");
        // The fixture's registry folder lasts the whole test, so a value written for one case is
        // still in place for the next until overwritten.
        if (c.switchValue >= 0)
            setSoundEffectsSwitch(static_cast<DWORD>(c.switchValue));
        TestText& object = create();
        object.SetParamType(KX_TEXT_CREDITS);
        render();
        ASSERT_TRUE(object.timeline);
        EXPECT_EQ(c.audio ? 1 : 0, object.timeline->getAudioCompositionCount()) << c.name;
        if (!c.audio)
            continue;
        destl::Composition audio;
        destl::Track track;
        destl::SrcClip clip("");
        ASSERT_TRUE(object.timeline->getAudioComposition(audio, 1));
        ASSERT_TRUE(audio.getTrack(track, 1));
        ASSERT_TRUE(track.getClip(clip, 1));
        EXPECT_EQ(destl::kSoundEffectTrack, track.getKind());
        EXPECT_EQ(destl::kAudioClip, clip.getKind());
        // -10 dB as a power ratio is 10^(-10/10) = 0.1.
        EXPECT_NEAR(0.1f, clip.getLevel(), 1e-6);
        // Fades of 9 s each in a 4 s sequence are both held to 0–4, so each fade spans the whole
        // clip.
        EXPECT_EQ(0.0f, clip.getFadeInStart());
        EXPECT_EQ(4.0f, clip.getFadeInEnd());
        EXPECT_EQ(0.0f, clip.getFadeOutStart());
        EXPECT_EQ(4.0f, clip.getFadeOutEnd());
    }
}

// Of a host's long text the credits type out a row per frame of the host's
// format (the written rate before the host gave one); a text whose table holds
// the bound's count of code units renders, one whose table passes it by a unit
// renders nothing.
TEST_F(TextRenderTest, TheTypewriterKeepsARowPerFrameOfTheHostsRateOrRefusesTheText)
{
    writeDescription("Credits", R"(<durations total="7" dissolve="1"/><text><anim type="typewriter"/></text>)");
    struct Case {
        const char* name;
        float frameRate;
        size_t letters;
        size_t rows;
    };
    // The reveal lasts 4.5 s. Of 2000 letters the rows are the empty one, one
    // for each frame from the first letter's tick to before the last's, and
    // the whole text. Of a letter a frame, a letter whose time in single
    // precision falls after its frame's tick while the next letter's does not
    // is shown by no frame and gets no row.
    for (const Case& c : {Case{"no format yet", 0.0f, 2000, 114}, Case{"ten frames a second", 10.0f, 2000, 46},
                          Case{"a rate that is no number", std::numeric_limits<float>::quiet_NaN(), 2000, 114},
                          Case{"the NTSC film rate", 23.976f, 2000, 109}, Case{"the NTSC rate", 29.97f, 2000, 136},
                          Case{"twice the NTSC rate", 59.94f, 2000, 271}, Case{"48 fps", 48.0f, 2000, 217},
                          Case{"a letter a frame at 24 fps, 19 letters shown by none", 24.0f, 107, 89},
                          Case{"a letter a frame at 30 fps, 7 letters shown by none", 30.0f, 134, 128},
                          Case{"a letter a frame at 48 fps, 40 letters shown by none", 48.0f, 215, 176},
                          Case{"a letter a frame at 60 fps, 28 letters shown by none", 60.0f, 269, 242}}) {
        // The user text of c.letters 'w' letters replaces the built-in credits text.
        TestText& object = create();
        object.SetParamType(KX_TEXT_CREDITS | KX_TEXT_USER_STRING);
        object.SetString(CComBSTR(std::u16string(c.letters, u'w')));
        // A rate of NaN gives the same 114 rows as no format, so it is treated as no format and
        // the written rate applies.
        object.videoFormat.frameRate = c.frameRate;
        render();
        const std::vector<KeyframeTable> tables = textTablesOf(object);
        // The text effect holds exactly one keyframe table, and each row is one stage of the
        // reveal.
        ASSERT_EQ(1u, tables.size()) << c.name;
        EXPECT_EQ(c.rows, tables.front().rows.size()) << c.name;
    }

    // The bound cases need only a result code and a timeline or none.
    writeDescription("Credits", R"(<durations total="1000"/><text><anim type="typewriter"/></text>)");
    struct Bound {
        const char* name;
        size_t units;
        HRESULT result;
    };
    for (const Bound& b : {Bound{"the bound itself", kRevealBoundUnits, S_OK},
                           Bound{"a unit beyond it", kRevealBoundUnits + 1, E_OUTOFMEMORY}}) {
        create();
        text->SetParamType(KX_TEXT_CREDITS | KX_TEXT_USER_STRING);
        // textOfRevealUnits builds a text whose reveal table holds b.units code units; exactly the
        // bound succeeds, and one more fails with E_OUTOFMEMORY.
        text->SetString(CComBSTR(textOfRevealUnits(b.units)));
        // A non-null marker again, so that a failed render is seen to write null.
        IAMTimeline* timeline = reinterpret_cast<IAMTimeline*>(1);
        const HRESULT hr = text->RenderText(&timeline, 0);
        CComPtr<IAMTimeline> rendered;
        // On success the returned reference is attached so it is released when the loop iteration
        // ends.
        if (SUCCEEDED(hr))
            rendered.Attach(timeline);
        EXPECT_EQ(b.result, hr) << b.name;
        EXPECT_EQ(SUCCEEDED(b.result), timeline != nullptr) << b.name;
    }
}

} // namespace
