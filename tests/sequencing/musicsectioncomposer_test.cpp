// The music section composer over the host's sections: which sections are
// used, the trim at the production's end with its fade-out, the first
// section's full start and the normalized level.
#include "hostedmedia.h"

#include "sequencing/musicsectioncomposer.h"

namespace {

using Pair = std::pair<float, float>;

// Start, fade-in start, fade-in end, fade-out start, fade-out end, end.
MusicSection section(const std::string& name, std::array<TimePair, 6> times, int16_t low = -100, int16_t high = 100)
{
    // The host value is ten times the name's length, so section "b" gets 10.
    return MusicSection{name, static_cast<LONG>(name.size()) * 10, low, high, times};
}

// A whole section over production time start..end, its music time the same,
// with 1 s fades.
MusicSection plain(const std::string& name, float start, float end)
{
    // Each time is a pair whose two values are equal here.
    return section(name, {TimePair{start, start}, {start, start}, {start + 1, start + 1}, {end - 1, end - 1},
                          {end, end}, {end, end}});
}

// The production end is given to the music as its duration. The composer then appends one record
// per used section to records.
std::vector<MusicSectionRecord> compose(std::vector<MusicSection> sections, float end, UserPrefFlags flags = 0)
{
    Project project = projectOfMedia({});
    project.music.sources = {"/music/song.mp3"};
    project.music.length = 600;
    project.music.sections = std::move(sections);
    HostedMedia media(project);
    media.music.setDuration(end);
    std::vector<MusicSectionRecord> records;
    constr::MusicSectionComposer().compose(records, flags, media.music);
    return records;
}

std::vector<std::string> namesOf(const std::vector<MusicSectionRecord>& records)
{
    std::vector<std::string> names;
    for (const MusicSectionRecord& record : records)
        names.push_back(record.sectionName);
    return names;
}

struct ChoiceCase {
    const char* name;
    std::vector<MusicSection> sections;
    float end;
    std::vector<std::string> used;
};

TEST(MusicSectionComposer, TakesTheSectionsThatStartBeforeTheEndUpToTheLastNeeded)
{
    // Sections are kept in order while they start before the end. A section that ends 1 s short of
    // 60 is the last one used. One that ends 3 s short lets the next one in. The first section
    // starting at or after the end stops the list, so "c" at 30 is dropped.
    const ChoiceCase cases[] = {
        {"no sections", {}, 60, {}},
        {"running on less than 2 s: the second is the last",
         {plain("a", 0, 30), plain("b", 30, 59), plain("c", 59.5f, 90)}, 60, {"a", "b"}},
        {"running on 3 s: the third too", {plain("a", 0, 30), plain("b", 30, 57), plain("c", 57, 90)}, 60,
         {"a", "b", "c"}},
        {"a section starting at the end is not used", {plain("a", 0, 20), plain("b", 60, 90)}, 60, {"a"}},
        {"nor any after it", {plain("a", 0, 20), plain("b", 70, 90), plain("c", 30, 40)}, 60, {"a"}},
        {"all whole and more to come", {plain("a", 0, 20), plain("b", 20, 40)}, 60, {"a", "b"}},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(c.used, namesOf(compose(c.sections, c.end))) << c.name;
}

struct TrimCase {
    const char* name;
    float fadeInEnd;
    Pair P3;
    Pair P4;
};

TEST(MusicSectionComposer, TrimsTheSectionThatReachesTheEndWithAFadeOut)
{
    // Section b: P1 (5, 30), P2 (15, 40), fade-out end at 58; the production
    // ends at 50: x = 50 - (30 - 5) = 25.
    const TrimCase cases[] = {
        {"the fade-out as long as the fade-in", 42, {17, 42}, {23, 48}},
        {"without a fade-in up to 8 s", 40, {15, 40}, {17, 42}},
        {"a long fade-in meets the fade-out in the middle", 47, {20, 45}, {20, 45}},
    };
    for (const TrimCase& c : cases) {
        // P2's second value is 40, so this is the fade-in's length: 2, 0 and 7 s across the cases.
        const float fadeInLength = c.fadeInEnd - 40;
        const std::vector<MusicSectionRecord> records =
            compose({plain("a", 0, 25), section("b", {TimePair{5, 30}, {15, 40}, {15 + fadeInLength, c.fadeInEnd},
                                                      {30, 55}, {33, 58}, {35, 60}})},
                    50);
        ASSERT_EQ(2u, records.size()) << c.name;
        const MusicSectionRecord& b = records[1];
        EXPECT_EQ(Pair(5, 30), b.P1) << c.name;
        EXPECT_EQ(Pair(15, 40), b.P2) << c.name;
        // Without a fade-in, the fade-out is 8 s: (17, 42) to 50. With a 2 s fade-in, it is 2 s:
        // 48 to 50. A 7 s fade-in would overlap, so both points meet at 45, halfway from 40 to 50.
        EXPECT_EQ(c.P3, b.P3) << c.name;
        EXPECT_EQ(c.P4, b.P4) << c.name;
        // The trimmed end pairs the production end 50 with 50 - 25, where 25 is the offset between
        // P1's values.
        EXPECT_EQ(Pair(25, 50), b.P5) << c.name;
        EXPECT_EQ(Pair(25, 50), b.P6) << c.name;
        EXPECT_EQ(1, b.sectionIndex);
        EXPECT_EQ(10, b.hostValue);
    }
}

TEST(MusicSectionComposer, TheFirstSectionStartsAtFullLevel)
{
    std::vector<MusicSectionRecord> records =
        compose({section("a", {TimePair{2, 0}, {3, 1}, {5, 3}, {40, 38}, {42, 40}, {43, 41}})}, 60);
    ASSERT_EQ(1u, records.size());
    // For the first section, P2 and P3 are pulled back to P1, so it starts without a fade-in. P4
    // and P6 keep their given times.
    EXPECT_EQ(Pair(2, 0), records[0].P2);
    EXPECT_EQ(Pair(2, 0), records[0].P3);
    EXPECT_EQ(Pair(40, 38), records[0].P4);
    EXPECT_EQ(Pair(43, 41), records[0].P6);
    EXPECT_EQ(0, records[0].sectionIndex);

    // Trimmed, its fade-out is what is left after its start, at most 8 s.
    records = compose({section("a", {TimePair{2, 0}, {3, 1}, {5, 3}, {40, 38}, {42, 40}, {43, 41}})}, 6);
    ASSERT_EQ(1u, records.size());
    // With the end at 6, the section's last point moves to (8, 6). Only 6 s follow P1, so the
    // fade-out begins at P1 itself.
    EXPECT_EQ(Pair(8, 6), records[0].P5);
    EXPECT_EQ(Pair(2, 0), records[0].P4);
    records = compose({section("a", {TimePair{2, 0}, {3, 1}, {5, 3}, {40, 38}, {42, 40}, {43, 41}})}, 30);
    // With the end at 30, the fade-out is the full 8 s, starting at 22.
    EXPECT_EQ(Pair(24, 22), records[0].P4);
}

TEST(MusicSectionComposer, NormalizesEachSectionsPeakToNinetyPercentOnRequest)
{
    const std::vector<MusicSection> sections{section("a", {TimePair{0, 0}, {0, 0}, {1, 1}, {9, 9}, {10, 10}, {10, 10}},
                                                     -16384, 12000),
                                             section("b", {TimePair{10, 10}, {10, 10}, {11, 11}, {19, 19}, {20, 20},
                                                           {20, 20}},
                                                     0, 0)};
    std::vector<MusicSectionRecord> records = compose(sections, 60, kPrefNormalizeSections);
    ASSERT_EQ(2u, records.size());
    // Section a's larger magnitude is 16384, giving a gain of 0.9 × 32767 / 16384, about 1.8.
    // Section b's peak of zero leaves its gain at 1. Without kPrefNormalizeSections, a's gain is 1
    // as well.
    EXPECT_EQ(29490.299f / 16384.0f, records[0].gain);
    EXPECT_EQ(1.0f, records[1].gain);
    records = compose(sections, 60);
    EXPECT_EQ(1.0f, records[0].gain);
}

} // namespace
