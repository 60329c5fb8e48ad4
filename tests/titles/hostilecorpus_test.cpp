// The hostile corpus: the deliverables' own animation files and descriptions
// cut short at many lengths and with bytes flipped, counts and nestings far
// beyond their data. Every one of them reads without a crash or an overrun
// (the sanitizer build runs these too); a description gives a sequence of a
// real, positive length that passes the timeline's structure check, and an
// animation file gives -1 or a length.
#include "effectspecs/scrambledxml.h"
#include "platform/timelinecheck.h"
#include "tests/titles/animationwriter.h"
#include "tests/titles/textobject.h"
#include "timeline/description.h"
#include "titles/animreader.h"

#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kStyles = KX_STYLES_SOURCE_DIR;

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The damaged forms of a file: cut at every `cutStep`-th length, and with the
// byte at every `flipStep`-th position turned over.
void forEachDamage(const Bytes& file, size_t cutStep, size_t flipStep, const std::function<void(const Bytes&)>& use)
{
    for (size_t length = 0; length < file.size(); length += cutStep)
        use(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
    for (size_t at = 0; at < file.size(); at += flipStep) {
        Bytes flipped = file;
        flipped[at] ^= 0xA5;
        use(flipped);
    }
}

class HostileCorpus : public TextObjectTest {
protected:
    void writeBytes(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(styleFolder() + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Renders the credits the folder's description gives; they must make a
    // sound sequence whatever the description holds.
    void expectSoundCredits(const std::string& what)
    {
        TestText& object = create();
        object.SetParamType(KX_TEXT_CREDITS);
        CComPtr<IAMTimeline> timeline;
        ASSERT_EQ(S_OK, text->RenderText(&timeline, 0)) << what;
        std::vector<std::string> problems;
        ASSERT_EQ(S_OK, checkTimeline(timeline, problems)) << what;
        EXPECT_TRUE(problems.empty()) << what << ": " << problems.front();
    }
};

TEST_F(HostileCorpus, DamagedAnimationFilesGiveALengthOrNone)
{
    const std::pair<const char*, const char*> animations[] = {
        {"S52601_Tamblin", "pulse"}, {"S52603_Quenby", "stripes"}, {"S52606_Orrisdale", "countdown"}};
    for (const auto& [module, name] : animations) {
        const std::string source = kStyles + "/" + module + "/" + module + "/";
        fs::copy(source + name, styleFolder() + name, fs::copy_options::recursive | fs::copy_options::skip_existing);
        const Bytes file = readBytes(source + name + ".tsk");
        ASSERT_FALSE(file.empty()) << name;
        int measured = 0;
        forEachDamage(file, 3, 2, [&](const Bytes& damaged) {
            writeBytes("damaged.tsk", damaged);
            const double length = measureAnimationLength(utf8ToWide(styleFolder()), u"damaged.tsk");
            measured += length != -1.0;
        });
        EXPECT_GT(measured, 0) << name;
    }
}

TEST_F(HostileCorpus, ADamagedAnimationNeverGivesTheSequenceItsLength)
{
    const std::string module = "S52606_Orrisdale";
    const Bytes file = readBytes(kStyles + "/" + module + "/" + module + "/countdown.tsk");
    writeDescription("Credits", R"(<durations total="3"/><background type="tesk" value="damaged.tsk"/>)");
    forEachDamage(file, 17, 5, [&](const Bytes& damaged) {
        writeBytes("damaged.tsk", damaged);
        TestText& object = create();
        TextSettings settings;
        ASSERT_TRUE(object.readTextStyle(u"S52606_Orrisdale_Credits.xml", settings));
        EXPECT_TRUE(std::isfinite(settings.durations.ctIntroDuration));
        EXPECT_GT(settings.durations.ctIntroDuration, 0.0f);
    });
}

TEST_F(HostileCorpus, DamagedDescriptionsStillRenderSoundSequences)
{
    for (const fs::directory_entry& style : fs::directory_iterator(kStyles)) {
        const std::string module = style.path().filename().string();
        const fs::path folder = style.path() / module;
        if (!fs::is_directory(folder))
            continue;
        fs::copy(folder, styleFolder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string credits = std::string(kTestModule) + "_Credits.xml";
        for (const char* kind : {"_Title.xml", "_Credits.xml"}) {
            const Bytes file = readBytes((folder / (module + kind)).string());
            ASSERT_FALSE(file.empty()) << module << kind;
            forEachDamage(file, 11, 7, [&](const Bytes& damaged) {
                writeBytes(credits, damaged);
                expectSoundCredits(module + kind);
            });
        }
    }
}

TEST_F(HostileCorpus, DamagedScrambledDescriptionsStillRenderSoundSequences)
{
    const std::string plain = kStyles + "/S52605_Harlowe/S52605_Harlowe/S52605_Harlowe_Credits.xml";
    const std::string scrambled = dir.path() + "scrambled.xml";
    std::string error;
    ASSERT_TRUE(scrambleXml(utf8ToWide(plain), utf8ToWide(scrambled), error)) << error;
    forEachDamage(readBytes(scrambled), 13, 11, [&](const Bytes& damaged) {
        writeBytes(std::string(kTestModule) + "_Credits.xml", damaged);
        expectSoundCredits("scrambled");
    });
}

TEST_F(HostileCorpus, NestingsAndCountsFarBeyondTheDataAreRefused)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    writeDescription("Credits", "<text>" + nested + "</text>");
    expectSoundCredits("100,000 nested elements");

    Bytes deep;
    for (int i = 0; i < 100000; ++i) {
        // Each level: its fields, no keyframes, one child track that follows.
        AnimationWriter::trackFields(deep, 0, 1, 0);
        AnimationWriter::i32(deep, 1);
    }
    const Bytes last = AnimationWriter::trackBody({0, 1, {}, {}});
    deep.insert(deep.end(), last.begin(), last.end());
    writeBytes("deep.tsk", AnimationWriter().record(1, deep).bytes());
    EXPECT_EQ(-1.0, measureAnimationLength(utf8ToWide(styleFolder()), u"deep.tsk"));

    writeDescription("Credits", R"(<durations total="-3" dissolve="1e40"/>)");
    expectSoundCredits("a negative total");
}

} // namespace
