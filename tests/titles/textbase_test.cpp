// The text object's interface: what a fresh object answers, which record each
// getter reads, the parameter type it accepts, and its language.
#include "tests/support/scopedenv.h"
#include "tests/titles/textobject.h"

#include <limits>

namespace {

using TextBaseTest = TextObjectTest;

// Reads the object's current string through GetString and converts it to UTF-8; a failing call
// counts as a test failure, and the string returned is whatever value still holds.
std::string stringOf(IKXText* text)
{
    CComBSTR value;
    EXPECT_EQ(S_OK, text->GetString(&value));
    return wideToUtf8(value.str());
}

// With no parameter type set, the getters answer from the object's own record: type 1 and an empty
// string. The duration follows the type's record, 3.5 s at first and 6.0 s once the type is
// credits. GetLocaleList is not implemented and says so even given null pointers.
TEST_F(TextBaseTest, AFreshObjectAnswersFromItsBuiltInRecord)
{
    create();
    ULONG value = 0;
    EXPECT_EQ(S_OK, text->GetParamType(&value));
    EXPECT_EQ(1u, value);
    EXPECT_EQ("", stringOf(text));
    EXPECT_EQ(S_OK, text->GetColor(&value));
    EXPECT_EQ(0xFFFFFFu, value);
    EXPECT_EQ(S_OK, text->GetBkColor(&value));
    EXPECT_EQ(0xFF000000u, value);
    float length = 0;
    EXPECT_EQ(S_OK, text->GetDuration(&length));
    EXPECT_FLOAT_EQ(3.5f, length);
    EXPECT_EQ(S_OK, text->SetParamType(KX_TEXT_CREDITS));
    EXPECT_EQ(S_OK, text->GetDuration(&length));
    EXPECT_FLOAT_EQ(6.0f, length);
    EXPECT_EQ(S_OK, text->ConstructText());
    EXPECT_EQ(E_NOTIMPL, text->GetLocaleList(nullptr, nullptr));
}

TEST_F(TextBaseTest, TheParameterTypeTakesOnlyItsOwnBits)
{
    create();
    struct Case {
        ULONG type;
        HRESULT result;
        ULONG kept;
    };
    // The refused cases come first, while the type is still the fresh value 1, so "kept" 1 shows
    // that a refused type leaves the old one in place.
    const Case cases[] = {
        {0x200000, E_INVALIDARG, 1},
        {0x40000, E_INVALIDARG, 1},
        {0x80000000, E_INVALIDARG, 1},
        {0x137111, S_OK, 0x137111},
        {0, S_OK, 0},
    };
    // Each case's SetParamType result and the type read back are checked with the type printed in
    // hex, so a failure names its case.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, text->SetParamType(c.type)) << std::hex << c.type;
        ULONG type = 0;
        text->GetParamType(&type);
        EXPECT_EQ(c.kept, type) << std::hex << c.type;
    }
}

// The setters fill the user record only. With just KX_TEXT_TITLE set, the string comes from the
// title's record and is empty. With the user bits set, each getter reads the user value.
TEST_F(TextBaseTest, EachGetterReadsTheRecordItsUserBitChooses)
{
    create();
    EXPECT_EQ(S_OK, text->SetString(CComBSTR(u"Holiday")));
    EXPECT_EQ(S_OK, text->SetColor(0x123456));
    EXPECT_EQ(S_OK, text->SetBkColor(0x80654321));
    _KX_TEXT_DURATION durations{};
    durations.ctIntroDuration = 10.0f;
    durations.ctIntroDissolveDuration = 2.0f;
    EXPECT_EQ(S_OK, text->SetTextDurations(durations));

    text->SetParamType(KX_TEXT_TITLE);
    EXPECT_EQ("", stringOf(text));
    text->SetParamType(KX_TEXT_USER_STRING | KX_TEXT_USER_COLOR | KX_TEXT_USER_BKCOLOR | KX_TEXT_USER_DURATIONS);
    EXPECT_EQ("Holiday", stringOf(text));
    ULONG colour = 0;
    text->GetColor(&colour);
    EXPECT_EQ(0x123456u, colour);
    text->GetBkColor(&colour);
    EXPECT_EQ(0x80654321u, colour);
    float length = 0;
    EXPECT_EQ(S_OK, text->GetDuration(&length));
    // The usable length is the duration less its dissolve: 10 - 2 = 8.
    EXPECT_FLOAT_EQ(8.0f, length);

    // A negative dissolve makes GetDuration fail, and the out value keeps its 42.
    durations.ctIntroDissolveDuration = -1.0f;
    text->SetTextDurations(durations);
    length = 42.0f;
    EXPECT_EQ(E_FAIL, text->GetDuration(&length));
    EXPECT_EQ(42.0f, length);
}

// The host's durations: a length or dissolve that is none fails and leaves the
// out value; a dissolve that leaves less than a tick of the sequence leaves 0.
TEST_F(TextBaseTest, GetDurationNeverAnswersALengthTheHostCannotUse)
{
    // Every case sets only the user durations, so each answer comes from the values written just
    // before.
    create();
    text->SetParamType(KX_TEXT_USER_DURATIONS);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float length;
        float dissolve;
        HRESULT result;
        float usable;
    };
    const Case cases[] = {
        {"the sequence less its dissolve", 10.0f, 2.0f, S_OK, 8.0f},
        {"no dissolve", 10.0f, 0.0f, S_OK, 10.0f},
        {"a dissolve as long as the sequence", 5.0f, 5.0f, S_OK, 0.0f},
        {"a dissolve longer than the sequence", 5.0f, 10.0f, S_OK, 0.0f},
        {"less than a tick left", 1.0f, 0.99999994f, S_OK, 0.0f},
        {"a negative dissolve", 10.0f, -1.0f, E_FAIL, 42.0f},
        {"a dissolve that is no number", 10.0f, nan, E_FAIL, 42.0f},
        {"an endless dissolve", 10.0f, inf, E_FAIL, 42.0f},
        {"a negative length", -1.0f, 0.0f, E_FAIL, 42.0f},
        {"a length that is no number", nan, 0.0f, E_FAIL, 42.0f},
        {"an endless length", inf, 0.0f, E_FAIL, 42.0f},
        {"a length beyond what a timeline holds", 1e12f, 1.0f, E_FAIL, 42.0f},
        {"a length below one tick", 1e-30f, 0.0f, S_OK, 0.0f},
        {"no length", 0.0f, 0.0f, S_OK, 0.0f},
    };
    // usable is reset to 42 before each call, so a failing case shows the out value left
    // untouched. EXPECT_EQ compares the floats exactly.
    for (const Case& c : cases) {
        _KX_TEXT_DURATION durations{};
        durations.ctIntroDuration = c.length;
        durations.ctIntroDissolveDuration = c.dissolve;
        text->SetTextDurations(durations);
        float usable = 42.0f;
        EXPECT_EQ(c.result, text->GetDuration(&usable)) << c.name;
        EXPECT_EQ(c.usable, usable) << c.name;
    }
}

// Each getter refuses a null out pointer with E_POINTER.
TEST_F(TextBaseTest, NullOutPointersAreRefused)
{
    create();
    EXPECT_EQ(E_POINTER, text->GetString(nullptr));
    EXPECT_EQ(E_POINTER, text->GetFont(nullptr));
    EXPECT_EQ(E_POINTER, text->GetColor(nullptr));
    EXPECT_EQ(E_POINTER, text->GetBkColor(nullptr));
    EXPECT_EQ(E_POINTER, text->GetParamType(nullptr));
    EXPECT_EQ(E_POINTER, text->GetDuration(nullptr));
    EXPECT_EQ(E_POINTER, text->GetLocale(nullptr));
}

TEST_F(TextBaseTest, InfoGivesTheTextObjectNameAndFillsOnlyTheOutsGiven)
{
    create();
    CComBSTR name;
    // Only the name is asked for, and it comes back as the text object's name for this module.
    EXPECT_EQ(S_OK, text->GetInfo(&name, nullptr, nullptr));
    EXPECT_EQ("T52606_OrrisdaleText", wideToUtf8(name.str()));
    CComBSTR local;
    CComBSTR description;
    // The outs that are given are filled, and local gets an empty string that is not null.
    EXPECT_EQ(S_OK, text->GetInfo(nullptr, &local, &description));
    EXPECT_EQ(0u, local.Length());
    EXPECT_NE(nullptr, local.m_str);
    EXPECT_NE(nullptr, description.m_str);
}

// A copy that cannot be allocated is reported, by GetInfo as by GetString.
TEST_F(TextBaseTest, ACopyThatCannotBeAllocatedGivesOutOfMemory)
{
    create();
    // name starts as a non-null value, so the check below shows that GetInfo writes null when its
    // copy fails.
    BSTR name = reinterpret_cast<BSTR>(1);
    failBstrAllocation(0);
    EXPECT_EQ(E_OUTOFMEMORY, text->GetInfo(&name, nullptr, nullptr));
    EXPECT_EQ(nullptr, name);
    CComBSTR value;
    failBstrAllocation(0);
    EXPECT_EQ(E_OUTOFMEMORY, text->GetString(&value));
    // The -1 call is made before the test ends.
    failBstrAllocation(-1);
}

TEST_F(TextBaseTest, TheLanguageComesFromTheCodePageAndSetsTheModulesLanguage)
{
    const struct {
        const char* codePage;
        LONG language;
    } cases[] = {{"949", 1042}, {"932", 1041}, {"936", 2052}, {"950", 1028}, {"1252", 1033}};
    // A new object is created under each code page, and each ScopedEnv lasts one iteration. The
    // object's locale and the module-wide language must both equal the case's language id, for
    // example 932 giving 1041.
    for (const auto& c : cases) {
        const ScopedEnv codePage("KX_CODEPAGE", c.codePage);
        create();
        LONG language = 0;
        EXPECT_EQ(S_OK, text->GetLocale(&language));
        EXPECT_EQ(c.language, language) << c.codePage;
        EXPECT_EQ(static_cast<uint32_t>(c.language), currentLanguage()) << c.codePage;
    }
}

// Kept as the object has always done it: creating a text object resets the
// language a host set on the style object before.
TEST_F(TextBaseTest, CreatingATextObjectOverridesTheLanguageSetBefore)
{
    // The language set before creation is replaced by 1033 when the object is created. SetLocale
    // afterwards changes the module-wide language to 1036.
    setCurrentLanguage(1031);
    create();
    EXPECT_EQ(1033u, currentLanguage());
    EXPECT_EQ(S_OK, text->SetLocale(1036));
    EXPECT_EQ(1036u, currentLanguage());
}

TEST_F(TextBaseTest, TimelineFormatsAreKeptBeforeTheFirstRender)
{
    // A fresh object has a frame rate of 0.
    TestText& object = create();
    EXPECT_EQ(0.0f, object.videoFormat.frameRate);
    KX_VIDEO_FORMAT video{};
    video.frameRate = 25.0f;
    // With no timeline rendered yet the call answers E_POINTER, yet the video format is still
    // kept: the frame rate reads 25 afterwards.
    EXPECT_EQ(E_POINTER, text->SetTimelineFormat(video, KX_AUDIO_FORMAT{}));
    EXPECT_EQ(25.0f, object.videoFormat.frameRate);
}

} // namespace
