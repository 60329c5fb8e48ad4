/*
 * Tests the project reader through parseProject, which takes JSON text and the path it is said to
 * come from, and loadProject, which reads a file. Small builders splice one fault into an
 * otherwise valid document, and errorOf turns a thrown ProjectError into its message, so tables of
 * texts and expected message fragments can be checked in one loop. The cases cover reading the
 * example projects and the defaults the reader fills in. They check that each error starts with
 * the file path and names the place in the JSON. They also cover size and list limits, paths that
 * cannot be read, and survival of truncated or randomly damaged text.
 */
#include "host/projectreader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// A real image on disk, because the reader opens picture files: a missing path or a file that is
// not PNG or JPEG is refused, as the broken-file cases show.
const std::string kLandscape = KX_TEST_DATA_DIR "/host/landscape-40x30.png";

// A sound project into which each case splices its one fault.
std::string project(const std::string& media, const std::string& rest = "")
{
    // The media go inside the list and rest is appended after it, so rest must begin with a comma;
    // project("", R"(, "music": {...})") gives {"media": [], "music": {...}}.
    return R"({"media": [)" + media + "]" + rest + "}";
}

std::string video(const std::string& fields)
{
    // A valid video of duration 10 with one slice covering all of it; fields begin with a comma
    // and land inside the object, so a field given here that the builder already has, such as
    // "duration", appears twice.
    return R"({"type": "video", "path": "a.mp4", "duration": 10, "slices": [{"start": 0, "end": 10}])" + fields +
           "}";
}

std::string picture(const std::string& fields)
{
    // The path is absolute, so it is not resolved against the project file's folder.
    return R"({"type": "picture", "path": ")" + kLandscape + "\"" + fields + "}";
}

std::string music(const std::string& fields)
{
    // A project with no media and a valid music object (one source, length 60); fields are
    // appended inside the music object.
    return project("", R"(, "music": {"sources": ["m.mp3"], "length": 60)" + fields + "}");
}

std::string section(const std::string& fields)
{
    // A single section named A inside that music; with empty fields it has no times and is refused
    // for that.
    return music(R"(, "sections": [{"name": "A")" + fields + "}]");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Read in binary so the text holds the file's bytes exactly, which the truncation loop below
    // cuts by byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string errorOf(const std::string& text)
{
    try {
        // This path is never opened: it prefixes every message, and relative media paths resolve
        // against its folder, as with missing.png becoming /projects/missing.png.
        parseProject(text, "/projects/broken.json");
    } catch (const ProjectError& error) {
        return error.what();
    }
    // A parse that succeeds returns this text, so the expectations fail with a readable value.
    return "no error";
}

TEST(ProjectReader, ReadsTheDemoProject)
{
    Project demo = loadProject(KX_EXAMPLES_DIR "/demo/project.json");
    EXPECT_EQ(12, demo.videoCount());
    EXPECT_EQ(6, demo.pictureCount());
    EXPECT_EQ(180.0f, demo.music.length);
    EXPECT_EQ(7u, demo.music.sections.size());
    EXPECT_GT(demo.music.intensity.size(), 50u);
    EXPECT_EQ(0x41u, demo.preferences.flags);
    EXPECT_EQ(2000456u, demo.preferences.seed);
    EXPECT_LT(demo.usableVideoLength(), demo.referenceVideoLength());
    for (const Medium& medium : demo.media) {
        // rfind with a start position of 0 is a starts-with test: each medium's file is either
        // absolute or lies under the examples directory.
        EXPECT_TRUE(fs::path(medium.file).is_absolute() || medium.file.rfind(KX_EXAMPLES_DIR, 0) == 0);
        EXPECT_TRUE(!medium.isVideo() || !medium.slices.empty()) << medium.path;
    }
}

TEST(ProjectReader, ReadsTheCommentedExample)
{
    Project example = loadProject(KX_EXAMPLES_DIR "/project-example.json");
    ASSERT_EQ(5u, example.media.size());
    const Medium& first = example.media[0];
    EXPECT_EQ(101, first.id);
    EXPECT_EQ(2, example.media[1].id);
    // A relative path in the file is joined to the project's folder and normalised lexically, not
    // looked up on disk.
    EXPECT_EQ(fs::path(KX_EXAMPLES_DIR "/clips/garden-party.mp4").lexically_normal().string(), first.file);
    EXPECT_FLOAT_EQ(26.0f - 2.0f, first.nonExcludedLength());
    EXPECT_EQ(90.0, example.media[2].rotation);
    EXPECT_EQ(3, example.media[2].motionMode);
    EXPECT_EQ(0x401u, example.preferences.flags);
    ASSERT_TRUE(example.preferences.shuffle);
    // shuffle is optional, so its presence is asserted before it is dereferenced.
    EXPECT_EQ(0.5, *example.preferences.shuffle);
    const MusicSection& close = example.music.sections[2];
    EXPECT_EQ(61.0f, close.times[2].first);
    EXPECT_EQ(61.0f, close.times[2].second);
}

TEST(ProjectReader, FillsInWhatTheFileLeavesOut)
{
    // Trace: the range is 1 to 9 and the two exclusions, unsorted and overlapping, cover 3 to 5
    // together, leaving usable ranges 1 to 3 and 5 to 9, whose lengths 2 and 4 give the 6 checked
    // below.
    Project p = parseProject(project(video(R"(, "start": 1, "end": 9, "exclusions": [[4, 5], [3, 4.5]])") + "," +
                                     picture("")),
                             "/projects/p.json");
    const Medium& clip = p.media[0];
    ASSERT_EQ(2u, clip.usable.size());
    EXPECT_EQ(1.0f, clip.usable[0].start);
    EXPECT_EQ(3.0f, clip.usable[0].end);
    EXPECT_EQ(5.0f, clip.usable[1].start);
    EXPECT_EQ(9.0f, clip.usable[1].end);
    EXPECT_FLOAT_EQ(6.0f, clip.nonExcludedLength());
    // "a.mp4" is resolved against the folder of "/projects/p.json".
    EXPECT_EQ("/projects/a.mp4", clip.file);
    EXPECT_FALSE(clip.ownSound);
    const Medium& still = p.media[1];
    // With no id given, the second entry gets 2, its place counted from one.
    EXPECT_EQ(2, still.id);
    EXPECT_EQ(0, still.motionMode);
    EXPECT_EQ(1.0f, still.region.right);
    EXPECT_FALSE(p.preferences.shuffle);
    // A project without music reads as music of length 0, not as an error.
    EXPECT_EQ(0.0f, p.music.length);
    EXPECT_EQ(720u, p.video.width);
    EXPECT_EQ(44100u, p.audio.sampleRate);
}

TEST(ProjectReader, SectionTimesAreNumbersOrPairs)
{
    // Times may be pairs or plain numbers; the plain 50 in the sixth place reads as the pair 50,
    // 50.
    Project p = parseProject(section(R"(, "times": [[5, 30], [5, 30], [6, 31], [10, 40], [12, 42], 50])"), "/p.json");
    const MusicSection& s = p.music.sections[0];
    EXPECT_EQ(5.0f, s.times[0].first);
    EXPECT_EQ(30.0f, s.times[0].second);
    EXPECT_EQ(50.0f, s.times[5].first);
    EXPECT_EQ(50.0f, s.times[5].second);
}

// A document and a fragment its error message must contain.
struct Broken {
    std::string text;
    std::string message;
};

TEST(ProjectReader, BrokenFilesGiveAClearError)
{
    // 40 nested lists, beyond the reader's nesting limit of 16, so depth is refused before it is
    // walked.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    const Broken cases[] = {
        {"", "not valid JSON"},
        {R"({"media": [)", "not valid JSON"},
        {"\x89PNG\r\n\x1a\n\x01\x02", "not valid JSON"},
        {"{\"media\": [], \"x\": \"\xC3\x28\"}", "not valid JSON"},
        {"[]", "top level: must be an object, not a list"},
        {"{}", "media: is required"},
        {R"({"media": 3})", "media: must be a list, not a number"},
        {R"({"media": [], "musik": {}})", "musik: unknown field"},
        {R"({"media": [], "m\u0001": 1})", "m?: unknown field"},
        {R"({"media": [], "nested": )" + deep + "}", "nested deeper than 16 levels"},
        {project("7"), "media[0]: must be an object"},
        {project(R"({"type": "audio", "path": "a"})"), "media[0].type: must be \"video\" or \"picture\""},
        {project(R"({"type": "video", "path": "", "duration": 1})"), "media[0].path: is empty"},
        {project(R"({"type": "video", "path": "a\u0000b", "duration": 1})"), "media[0].path: contains a NUL"},
        {project(R"({"type": "video", "path": "a.mp4", "slices": []})"), "media[0].duration: is required"},
        {project(video(R"(, "duratoin": 3)")), "media[0].duratoin: unknown field"},
        {project(R"({"type": "video", "path": "a", "duration": -1, "slices": []})"),
         "media[0].duration: -1 is outside 0 to 1e+06"},
        {project(R"({"type": "video", "path": "a", "duration": 1e999, "slices": []})"), "not valid JSON: number overflow"},
        {project(R"({"type": "video", "path": "a", "duration": "ten", "slices": []})"),
         "media[0].duration: must be a number, not a text"},
        {project(video(R"(, "end": 12)")), "media[0].end: lies after the duration 10"},
        {project(video(R"(, "start": 5, "end": 5)")), "media[0].end: the end is not after the start"},
        {project(video(R"(, "usable": [[2, 1]])")), "media[0].usable[0]: end 1 is not after start 2"},
        {project(video(R"(, "usable": [[1, 11]])")), "media[0].usable[0]: lies outside 0 to 10"},
        {project(video(R"(, "usable": [[1, 2, 3]])")), "media[0].usable[0]: has more than 2 entries"},
        {project(video(R"(, "usable": [[1, 4], [3, 5]])")), "media[0].usable[1]: starts before the range before"},
        {project(video(R"(, "exclusions": [[2, 3]], "usable": [[1, 4]])")), "media[0].usable[0]: overlaps an exclusion"},
        {project(video(R"(, "shots": [4, 3])")), "media[0].shots[1]: is not after the boundary before it"},
        {project(video(R"(, "shots": [10])")), "media[0].shots[0]: lies outside 0 to 10"},
        {project(video(R"(, "ownSound": 1)")), "media[0].ownSound: must be true or false, not a number"},
        {project(R"({"type": "video", "path": "a", "duration": 10})"), "media[0].slices: is required"},
        {project(R"({"type": "video", "path": "a", "duration": 10, "slices": []})"),
         "media[0].slices: needs at least 1 entry"},
        {project(R"({"type": "video", "path": "a", "duration": 10, "slices": [{"start": 0, "end": 11}]})"),
         "media[0].slices[0].end: lies after the end of the medium at 10"},
        {project(R"({"type": "video", "path": "a", "duration": 10, "slices": [{"start": 0, "end": 1,
                     "signature": [70000]}]})"),
         "media[0].slices[0].signature[0]: 70000 is outside 0 to 65535"},
        {project(R"({"type": "video", "path": "a", "duration": 10, "slices": [{"start": 0, "end": 1,
                     "signature": [1.5]}]})"),
         "media[0].slices[0].signature[0]: must be a whole number, not a number"},
        {project(video("") + "," + video(R"(, "id": 1)")), "media[1]: id 1 is also the id of media[0]"},
        {project(video(R"(, "id": -4)")), "media[0].id: -4 is outside 0 to 2147483647"},
        {project(R"({"type": "picture", "path": "missing.png"})"),
         "media[0].path: picture file not found: /projects/missing.png"},
        {project(R"({"type": "picture", "path": ")" KX_TEST_DATA_DIR R"("})"), "media[0].path: picture file not found"},
        {project(R"({"type": "picture", "path": ")" KX_EXAMPLES_DIR R"(/project-example.json"})"),
         "media[0].path: not a PNG or JPEG file"},
        {project(picture(R"(, "motion": {"mode": 3, "keyRects": [[0, 0, 1, 1]]})")),
         "media[0].motion: mode 3 needs at least two keyRects"},
        {project(picture(R"(, "motion": {"region": [0.5, 0, 0.5, 1]})")),
         "media[0].motion.region: has no width or no height"},
        {project(picture(R"(, "motion": {"region": [0, 0, 1.5, 1]})")),
         "media[0].motion.region[2]: 1.5 is outside 0 to 1"},
        {project(picture(R"(, "duration": 3)")), "media[0].duration: unknown field"},
        {project(picture(R"(, "rotation": 1e9)")), "media[0].rotation: 1e+09 is outside -3600 to 3600"},
        {project("", R"(, "music": {"length": 60})"), "music.sources: is required"},
        {project("", R"(, "music": {"sources": [], "length": 60})"), "music.sources: needs at least 1 entry"},
        {project("", R"(, "music": {"sources": ["m"], "length": 0})"), "music.length: must be above 0"},
        {music(R"(, "intensity": [[2, 0.5], [1, 0.5]])"), "music.intensity[1]: lies before the sample before it"},
        {music(R"(, "tempo": [[2]])"), "music.tempo[0]: needs at least 2 entries"},
        {section(""), "music.sections[0].times: is required"},
        {section(R"(, "times": [0, 1, 2])"), "music.sections[0].times: needs at least 6 entries"},
        {section(R"(, "times": [0, 1, 0.5, 3, 4, 5])"), "music.sections[0].times[2]: lies before the time before it"},
        {section(R"(, "times": [0, 1, [2, 0], 3, 4, 5])"), "music.sections[0].times[2]: lies before the time"},
        {section(R"(, "times": [0, 1, 2, 3, 4, 61])"), "music.sections[0].times[5]: lies after the end of the music"},
        {section(R"(, "levels": [-40000, 0], "times": [0, 0, 0, 0, 0, 0])"),
         "music.sections[0].levels[0]: -40000 is outside -32768 to 32767"},
        {section(R"(, "levels": [5, 0], "times": [0, 0, 0, 0, 0, 0])"),
         "music.sections[0].levels: the lowest level is above the highest"},
        {project("", R"(, "preferences": {"flags": "0xZZ"})"), "preferences.flags: must be a whole number or hex"},
        {project("", R"(, "preferences": {"flags": 4294967296})"), "preferences.flags: 4294967296 is outside"},
        {project("", R"(, "preferences": {"seed": -1})"), "preferences.seed: -1 is outside 0 to 4294967295"},
        {project("", R"(, "preferences": {"shuffle": null})"), "preferences.shuffle: must be a number, not null"},
        {project("", R"(, "output": {"video": {"quality": 2}})"), "output.video.quality: 2 is outside 0 to 1"},
        {project("", R"(, "output": {"audio": {"bits": 8}})"), "output.audio.bits: unknown field"},
    };
    for (const Broken& c : cases) {
        std::string error = errorOf(c.text);
        // Every message begins with the path handed to parseProject.
        EXPECT_THAT(error, StartsWith("/projects/broken.json: ")) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.text;
    }
}

// What a parser or a style would take wrongly: bytes hidden behind a NUL, a
// field given twice (which value counts?), a frame rate that gives an empty
// timeline, music sections that overlap or come out of order on the
// production's time line. Each names the place.
TEST(ProjectReader, AmbiguousOrUnusableValuesNameThePlace)
{
    // Section A ends at 30 on the production's time line, so a following section must start at 30
    // or later.
    const std::string sectionA = R"({"name": "A", "times": [0, 0, 0, 28, 30, 30]})";
    // A NUL stops the reader even when valid JSON follows it; columns count from 1, so the NUL
    // after the 13 characters of {"media": []} is at column 14.
    const Broken cases[] = {
        {std::string(R"({"media": []})") + '\0' + R"({"media": [7]})",
         "not valid JSON: a NUL byte at line 1, column 14"},
        {std::string("{\"media\": [],\n") + '\0' + "}", "not valid JSON: a NUL byte at line 2, column 1"},
        {R"({"media": [], "media": []})", "broken.json: media: is given more than once"},
        {project(video(R"(, "duration": 12)")), "media[0].duration: is given more than once"},
        {project("", R"(, "preferences": {"seed": 1, "seed": 2})"), "preferences.seed: is given more than once"},
        {project("", R"(, "output": {"video": {"frameRate": 0}})"), "output.video.frameRate: must be above 0"},
        {project("", R"(, "output": {"video": {"frameRate": 1e-50}})"), "output.video.frameRate: must be above 0"},
        {music(R"(, "sections": [)" + sectionA + R"(, {"name": "B", "times": [20, 20, 22, 50, 55, 55]}])"),
         "music.sections[1]: starts at 20 on the production's time line, before the section before it ends at 30"},
        {music(R"(, "sections": [)" + sectionA +
               R"(, {"name": "B", "times": [[40, 0], [40, 0], [41, 1], [43, 3], [44, 4], [45, 5]]}])"),
         "music.sections[1]: starts at 0 on the production's time line, before the section before it ends at 30"},
        // Apart by less than the default six digits show: each time in full.
        {music(R"(, "sections": [{"name": "A", "times": [0, 0, 0, 28, 30, 30.000003]},)"
               R"( {"name": "B", "times": [30, 30, 32, 58, 60, 60]}])"),
         "music.sections[1]: starts at 30 on the production's time line, before the section before it ends at "
         "30.000004"},
    };
    for (const Broken& c : cases)
        EXPECT_THAT(errorOf(c.text), HasSubstr(c.message)) << c.text;
    // B starts exactly where A ends, at 30, and touching sections are accepted: both are kept.
    const std::string touching = R"({"name": "B", "times": [30, 30, 32, 58, 60, 60]})";
    EXPECT_EQ(
        2u,
        parseProject(music(R"(, "sections": [)" + sectionA + ", " + touching + "]"), "/p.json").music.sections.size());
}

// A file over the limit is refused by its size, before it is read; the file
// is sparse, so the test builds no such document.
TEST(ProjectReader, OversizedDocumentsAreRefusedUnread)
{
    // The process id keeps parallel runs from sharing the file.
    const fs::path huge = fs::temp_directory_path() / ("kxhost-huge-" + std::to_string(::getpid()) + ".json");
    std::ofstream(huge) << project("");
    // Extending the file leaves it sparse, one byte over kMaxProjectBytes; the expected message
    // spells the limit as 67108864.
    fs::resize_file(huge, kMaxProjectBytes + 1);
    std::string error = "no error";
    try {
        loadProject(huge.string());
    } catch (const ProjectError& refused) {
        error = refused.what();
    }
    // Removed before the check, so a failing expectation still leaves no file behind.
    fs::remove(huge);
    EXPECT_EQ(huge.string() + ": larger than 67108864 bytes", error);
    // One pair here plus kMaxListEntries in the loop makes the list one entry over the limit,
    // which the message gives as 100000.
    std::string many = "[0, 1]";
    for (size_t i = 0; i < kMaxListEntries; ++i)
        many += ", [0, 1]";
    EXPECT_THAT(errorOf(music(R"(, "tempo": [)" + many + "]")), HasSubstr("music.tempo: has more than 100000 entries"));
}

TEST(ProjectReader, FilesThatCannotBeReadNameThemselves)
{
    // The inner try checks the message and rethrows, so EXPECT_THROW still sees a ProjectError and
    // fails if none is thrown.
    EXPECT_THROW(
        {
            try {
                loadProject("/no/such/project.json");
            } catch (const ProjectError& e) {
                EXPECT_STREQ("/no/such/project.json: no such file", e.what());
                throw;
            }
        },
        ProjectError);
    EXPECT_THROW(
        {
            try {
                // A directory exists but is not a regular file, which gets its own message.
                loadProject(KX_TEST_DATA_DIR);
            } catch (const ProjectError& e) {
                EXPECT_THAT(e.what(), HasSubstr(": not a regular file"));
                throw;
            }
        },
        ProjectError);
}

// Every truncation and random damage of a real project ends in a ProjectError
// or a project, never in anything else.
TEST(ProjectReader, SurvivesTruncatedAndDamagedDocuments)
{
    const std::string demo = readFile(KX_EXAMPLES_DIR "/project-example.json");
    // The real path is passed so relative media in the damaged text resolve as they do for the
    // intact file.
    const std::string path = KX_EXAMPLES_DIR "/project-example.json";
    ASSERT_GT(demo.size(), 1000u);
    auto survives = [&](const std::string& text) {
        try {
            parseProject(text, path);
        } catch (const ProjectError&) {
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected " << other.what();
        }
    };
    // Every seventh prefix, from the empty text up to but never including the whole file, must be
    // refused.
    for (size_t cut = 0; cut < demo.size(); cut += 7)
        EXPECT_THROW(parseProject(demo.substr(0, cut), path), ProjectError) << cut;
    // A fixed seed makes every damaged document the same on each run, so a failure can be
    // reproduced.
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = demo;
        for (int flips = 0; flips < 3; ++flips)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        survives(damaged);
    }
}

} // namespace
