// Description files made to break the reader: each loads and reads to a
// known result, or fails to load, and never crashes, hangs or leaves the style
// folder.
#include "effectspecs/xmleffectspecs.h"

#include "tests/effectspecs/xmlfiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Folder given to the specs; the cases expect path values and sound files leading out of it to be
// dropped.
const std::u16string kFolder = u"/styles/S52601_Tamblin/";
const std::string kHeader = "<?xml version=\"1.0\"?>\n";

// Totals that count sums over an effect and, through recursion, all its children.
struct Counts {
    int effects = 0;
    int properties = 0;
    int sounds = 0;
};

void count(const MPEffectParam& effect, Counts& counts)
{
    ++counts.effects;
    // Properties are the four kinds of named values plus keyframe tables; children are counted as
    // effects, not as properties.
    counts.properties += static_cast<int>(effect.getLongParams().size() + effect.getFloatParams().size() +
                                          effect.getDoubleParams().size() + effect.getStringParams().size() +
                                          effect.getKeyframeTables().size());
    // Sounds counts the entries of the sound effect, so a soundfx with three files that all
    // survive adds 3.
    if (effect.getSoundFX())
        counts.sounds += static_cast<int>(effect.getSoundFX()->getEntries().size());
    for (const MPEffectParam& child : effect.getChildren())
        count(child, counts);
}

// Every element of the root read as an effect: "effects=n properties=n
// sounds=n", or "unreadable" when the file gives no root.
std::string readAll(const XMLEffectSpecs& specs, const std::u16string& file)
{
    // An invalid root stands for every way the file can fail to load (missing, empty, malformed,
    // over the limit), and all of them become "unreadable".
    XmlDocument document(file);
    if (!document.root.valid())
        return "unreadable";
    Counts counts;
    // Children that readEffect rejects give a null pointer and are skipped, so an unknown element
    // lowers the counts instead of failing the read.
    for (int i = 0; i < document.root.childCount(); ++i)
        if (boost::shared_ptr<MPEffectParam> effect = specs.readEffect(document.root.child(i)))
            count(*effect, counts);
    std::ostringstream text;
    text << "effects=" << counts.effects << " properties=" << counts.properties << " sounds=" << counts.sounds;
    return text.str();
}

std::string repeat(const std::string& text, size_t times)
{
    std::string result;
    // Reserved once, since some cases repeat a piece tens of thousands of times.
    result.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string properties(const std::string& body)
{
    return kHeader + "<properties>" + body + "</properties>\n";
}

// Stacks inside stacks, each with a base, around the innermost elements.
std::string nestedStacks(int depth, const std::string& innermost)
{
    // Depth 2 with innermost "<Grey/>" gives "<stack><Neon/><stack><Neon/><Grey/></stack></stack>"
    // inside the properties root.
    return properties(repeat("<stack><Neon/>", depth) + innermost + repeat("</stack>", depth));
}

// A description of kMaxXmlDocumentBytes whose comment is "--" over and over.
std::string commentFullOfDashes()
{
    // The frame is the wrapper with an empty comment; (kMaxXmlDocumentBytes - frame) / 2 copies of
    // "--" keep the whole at the limit, or one byte under when the remainder is odd.
    const size_t frame = properties("<Neon/><!---->").size();
    return properties("<Neon/><!--" + repeat("--", (kMaxXmlDocumentBytes - frame) / 2) + "-->");
}

std::string binary()
{
    std::string bytes;
    // Byte i is (i * 131 + 7) mod 256: 7, 138, 13, ...; 131 is odd, so every byte value appears 16
    // times in the 4096.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// The truncated cases cut this text short, one of them partway into the glow.png attribute.
const std::string kDescription =
    properties("<stack><Neon start='0.25'><p name='Glow' value='2'/><p name='F' type='path' value='glow.png'/></Neon>"
               "<Grey/><soundfx><s file='boom.wav'/></soundfx></stack>");

class HostileSpecs : public XmlFilesTest {
protected:
    XMLEffectSpecs specs{kFolder, false};
};

TEST_F(HostileSpecs, LoadOrFailCleanlyInEitherForm)
{
    // Each entity level multiplies by 64: a is 64 bytes, b 4096, c 262144, d 16777216, and 64 uses
    // of &d; in the value would make 1073741824 bytes.
    const std::string laughs = kHeader + "<!DOCTYPE properties [<!ENTITY a \"" + std::string(64, 'x') + "\">" +
                               "<!ENTITY b \"" + repeat("&a;", 64) + "\"><!ENTITY c \"" + repeat("&b;", 64) +
                               "\"><!ENTITY d \"" + repeat("&c;", 64) + "\">]><properties><Neon><p name='T' value='" +
                               repeat("&d;", 64) + "'/></Neon></properties>";
    // In the nested case, 250 levels around 20000 innermost elements expect 20250 effects, one per
    // level on top of the innermost ones; in the parameters case, 1000 repeats of the names A and
    // B still expect 2 properties.
    struct Case {
        const char* label;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"the well-formed description", kDescription, "effects=2 properties=3 sounds=1"},
        {"empty", "", "unreadable"},
        {"shorter than the plain mark", "<?x", "unreadable"},
        {"truncated", kDescription.substr(0, kDescription.size() / 2), "unreadable"},
        {"truncated inside an attribute", kDescription.substr(0, kDescription.find("glow.png") + 3), "unreadable"},
        {"binary", binary(), "unreadable"},
        {"binary behind the plain mark", "<?xml" + binary(), "unreadable"},
        {"not UTF-8 as it declares", kHeader + "<properties><Ne\xFF\xFEon/></properties>", "unreadable"},
        {"larger than a description may be", properties("<Neon/><!--" + std::string(kMaxXmlDocumentBytes, '-') + "-->"),
         "unreadable"},
        {"a comment full of -- up to the size limit", commentFullOfDashes(), "unreadable"},
        {"twenty thousand effects inside stacks nested 250 deep", nestedStacks(250, repeat("<Grey/>", 20000)),
         "effects=20250 properties=20000 sounds=0"},
        {"two thousand parameters",
         properties("<Neon>" + repeat("<p name='A' value='1'/><B value='2'/>", 1000) + "</Neon>"),
         "effects=1 properties=2 sounds=0"},
        {"stacks nested deeper than a document may be", nestedStacks(5000, ""), "unreadable"},
        {"entities expanding beyond the size limit", laughs, "unreadable"},
        {"an outside entity is never read",
         kHeader + "<!DOCTYPE properties [<!ENTITY id SYSTEM \"file:///etc/hostname\">]>"
                   "<properties><Neon><p name='T' type='text'>&id;</p></Neon></properties>",
         "unreadable"},
        {"an outside entity in an attribute",
         kHeader + "<!DOCTYPE properties [<!ENTITY id SYSTEM \"file:///etc/hostname\">]>"
                   "<properties><effect clsid='&id;'/></properties>",
         "unreadable"},
        {"an entity hiding a path out of the folder",
         kHeader + "<!DOCTYPE properties [<!ENTITY up \"../..\">]>"
                   "<properties><Neon><p name='F' type='path' value='&up;/secret'/></Neon></properties>",
         "unreadable"},
        {"paths out of the folder",
         properties("<stack><Neon><p name='F' type='path' value='/etc/passwd'/><p name='G' type='path' value='ok.png'/>"
                    "</Neon><soundfx><s file='../../x.wav'/><s file='C:\\x.wav'/><s file='ok.wav'/></soundfx></stack>"),
         "effects=1 properties=1 sounds=1"},
        {"numbers out of every range",
         properties("<Neon start='1e999' stop='-1e999'/><Grey stop='1e999'><p name='A' value='99999999999999999999'/>"
                    "<p name='B' type='float' value='1e99'/><p name='C' value='#FFFFFFFFFFFF'/></Grey>"
                    "<stack><Flash/><soundfx timescale='1e-45'><s file='a.wav'/></soundfx></stack>"),
         "effects=2 properties=5 sounds=0"},
        {"names of every length",
         properties("<Neon><" + std::string(40000, 'n') + " value='1'/><p name='" + std::string(40000, 'm') +
                    "' value='2'/><p name='' value='3'/></Neon>"),
         "effects=1 properties=3 sounds=0"},
    };
    for (const Case& c : cases) {
        // Each case is written as its bytes stand and read against the same specs, with the label
        // telling failures apart.
        EXPECT_EQ(c.expected, readAll(specs, write("plain.xml", c.bytes))) << c.label;
        // Only bytes that begin with the five-byte plain mark are also written scrambled, and the
        // scrambled read must reach the same result as the plain one.
        if (c.bytes.compare(0, 5, "<?xml") == 0) {
            EXPECT_EQ(c.expected, readAll(specs, writeScrambled("scrambled.xml", c.bytes)))
                << c.label << " (scrambled)";
        }
    }
    // No case, in either form, may leave a file behind for temporaryFiles() to report.
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(HostileSpecs, AMissingFileOrAFolderSetsNothing)
{
    EXPECT_EQ("unreadable", readAll(specs, at("missing.xml")));
    // An empty name must read as unreadable, just as a missing file does.
    EXPECT_EQ("unreadable", readAll(specs, at("")));
}

} // namespace
