/*
 * Tests the XML effect-description reader against a style folder. Each case writes a small
 * description, reads it in both its plain and its scrambled file form, and compares the result
 * with expected text. For effects, that text is the effect written to a test timeline. For
 * parameters, it is the written property list. Cases cover effect and transition elements, stacks,
 * typed and keyframed parameters, named constants, sound-effect lists, and the refusal of file
 * names that lead out of the style folder, including through links. Type inference, decibel
 * conversion and SMPTE conversion are checked on their own.
 */
#include "effectspecs/xmleffectspecs.h"

#include "tests/effectspecs/effecttext.h"
#include "tests/effectspecs/xmlfiles.h"
#include "tests/support/linkedfolder.h"
#include "tests/timeline/soundtimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// The style folder that path parameters and sound files are resolved against. Expected path values
// are built by putting its UTF-8 form in front of the name as given.
const std::u16string kFolder = u"/styles/S52601_Tamblin/";
// The composition of the test timeline down to its clip.
const std::string kTrack = "composite\n  track\n    clip 0-30\n";

// Fixture whose helpers wrap a body in a properties root, write it with the XmlFilesTest writers
// and give the reader the resulting node. Every helper takes the scrambled flag, so each case can
// run against both file forms.
class EffectSpecReader : public XmlFilesTest {
protected:
    // The root of a description holding the body, from a plain or a scrambled file.
    XmlNode load(const std::string& body, bool scrambled)
    {
        const std::string text = "<?xml version=\"1.0\"?>\n<properties>" + body + "</properties>\n";
        // Both forms get the same text under the same file name, so they differ only in which
        // writer stores it.
        const std::u16string file = scrambled ? writeScrambled("d.xml", text) : write("d.xml", text);
        XmlDocument document(file);
        // A parse failure is recorded together with the body, but the root is still returned, so
        // the case goes on.
        EXPECT_TRUE(document.root.valid()) << body;
        return document.root;
    }

    // The body's first element.
    XmlNode first(const std::string& body, bool scrambled)
    {
        XmlNode root = load(body, scrambled);
        // Looks for the first element child rather than the first child, so a leading comment or
        // whitespace text never becomes the node that is read.
        for (int i = 0; i < root.childCount(); ++i)
            if (root.child(i).isElement())
                return root.child(i);
        // A default node means the body holds no element.
        return XmlNode();
    }

    // The composition after writing the effect the body's first element makes;
    // "none" without one.
    std::string written(const std::string& body, bool scrambled)
    {
        boost::shared_ptr<MPEffectParam> effect = specs.readEffect(first(body, scrambled));
        // readEffect gives null for anything it does not turn into an effect, and the cases expect
        // that as "none".
        return effect ? EffectTimeline().write(*effect) : "none";
    }

    // The properties written for the parameters of the body's first element.
    std::string parameters(const std::string& body, bool scrambled)
    {
        // A bare multi-effect is the target, so the written property text holds only what
        // readParams sets.
        MPEffectParam effect(CLSID_MultiEffect);
        // The body is wrapped in an effect element, and that element is the node passed to
        // readParams, which reads its parameter children.
        specs.readParams(first("<effect>" + body + "</effect>", scrambled), effect);
        EffectTimeline timeline;
        timeline.write(effect);
        return propertyText(timeline.timeline);
    }

    // A parameter element (or several) and the properties written for it.
    struct ParamCase {
        const char* label;
        std::string body;
        std::string expected;
    };

    void expectParameters(const std::vector<ParamCase>& cases)
    {
        // Each case runs in both forms, and a failure names the label and the form.
        for (const ParamCase& c : cases)
            for (bool scrambled : {false, true})
                EXPECT_EQ(c.expected, parameters(c.body, scrambled))
                    << c.label << (scrambled ? " (scrambled)" : " (plain)");
    }

    // The single reader shared by every helper and test in this fixture, rooted at kFolder.
    XMLEffectSpecs specs{kFolder, false};
};

// The forms every description is read in.
const bool kForms[] = {false, true};

std::string formName(bool scrambled)
{
    return scrambled ? " (scrambled)" : " (plain)";
}

// Each case reads the body's first element and compares the written timeline. The expected text is
// kTrack followed by the effect's lines, or "none" when the reader makes no effect.
TEST_F(EffectSpecReader, EffectElements)
{
    // The lines for Neon and Grey over the whole span 10-20, reused by the stack cases. A stack
    // writes its base first and then each sub-effect in order. The nested stack of Grey and Flash
    // therefore shows as Grey's lines followed by a second Grey-class line with EffectType 0.
    // Unknown names and blank add nothing, and the outer stack's own range is ignored.
    const std::string neon = "    effect 10-20 priority=-1 {46754C1C-1AEC-4EDC-A735-527FAEDB28F2}\n"
                             "      .Duration d10@0\n"
                             "      .Progress d0@0 d1@10~\n";
    const std::string grey = "    effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
                             "      .EffectType i3@0\n";
    // Start and stop are fractions of the span 10-20. Start 0.25 gives 12.5-20 with duration 7.5,
    // and start 0.5 with stop 0.75 gives 15-17.5. A range past 0 or 1 is clamped, so start -1 with
    // stop 2 gives the whole span. An empty, reversed, zero or non-numeric range yields no effect,
    // and so does a missing or malformed class identifier or an unknown name.
    struct Case {
        const char* label;
        std::string body;
        std::string expected;
    } cases[] = {
        {"an effect from its class identifier, over the rest of the span",
         R"(<effect clsid="{AE5B5C4A-4721-4077-B148-29591ECBF609}" start="0.25"/>)",
         kTrack + "    effect 12.5-20 priority=-1 {AE5B5C4A-4721-4077-B148-29591ECBF609}\n"
                  "      .Duration d7.5@0\n"
                  "      .Progress d0@0 d1@7.5~\n"},
        {"a transition; identifiers in any letter case",
         R"(<transition clsid="{ae5b5c4a-4721-4077-b148-29591ecbf609}" stop="0.5"/>)",
         kTrack + "    transition 10-15 {AE5B5C4A-4721-4077-B148-29591ECBF609}\n"
                  "      .Duration d5@0\n"
                  "      .Progress d0@0 d1@5~\n"},
        {"a catalogue name with a range and parameters", R"(<Grey start="0.5" stop="0.75"><Depth value="2"/></Grey>)",
         kTrack + "    effect 15-17.5 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
                  "      .Depth i2@0\n"
                  "      .EffectType i3@0\n"},
        {"a stack: its first element the base, the others sub-effects; its own range ignored",
         R"(<stack start="0.5" stop="0.6"><Neon/><Grey/><Nonsense/><blank/><Text start="0.5"/></stack>)",
         kTrack + neon + grey +
             "    effect 15-20 priority=-1 {AA478771-468A-41AB-9D97-263B6580FE8C}\n"
             "      .Duration d5@0\n"
             "      .Progress d0@0 d1@5~\n"
             "      .AutoResize i0@0\n"},
        {"a stack inside a stack", "<stack><Neon/><stack><Grey/><Flash/></stack></stack>",
         kTrack + neon + grey +
             "    effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
             "      .EffectType i0@0\n"},
        {"comments and text in a stack are no entries", "<stack><!-- the base -->text<Neon/><!-- -->  <Grey/></stack>",
         kTrack + neon + grey},
        {"a range kept inside the span", R"(<Neon start="-1" stop="2"/>)", kTrack + neon},
        {"a stop beyond the span", R"(<Grey start="0.5" stop="7"/>)",
         kTrack + "    effect 15-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
                  "      .EffectType i3@0\n"},
        {"blank", "<blank/>", "none"},
        {"a name outside the catalogue", "<Nonsense/>", "none"},
        {"names compare case included", "<grey/>", "none"},
        {"Charcoal without its component", "<Charcoal/>", "none"},
        {"an effect without a class identifier", "<effect/>", "none"},
        {"an empty class identifier", R"(<transition clsid=""/>)", "none"},
        {"a class identifier that is not one", R"(<effect clsid="Fade"/>)", "none"},
        {"a class identifier without its closing brace", R"(<effect clsid="{AE5B5C4A-4721-4077-B148-29591ECBF609"/>)",
         "none"},
        {"a reversed range", R"(<Neon start="0.75" stop="0.25"/>)", "none"},
        {"an empty range", R"(<Neon start="0.5" stop="0.5"/>)", "none"},
        {"an empty stop is 0", R"(<Neon stop=""/>)", "none"},
        {"a range that is not a number", R"(<Neon start="nan"/>)", "none"},
        {"an empty stack", "<stack/>", "none"},
        {"a stack of comments", "<stack><!-- nothing --></stack>", "none"},
        {"a stack whose first element is blank", "<stack><blank/><Neon/></stack>", "none"},
        {"a stack whose first element is unknown", "<stack><Nonsense/><Neon/></stack>", "none"},
        {"a stack whose first element is its sound effects", "<stack><soundfx/><Neon/></stack>", "none"},
        {"a stack whose base covers no time", R"(<stack><Neon stop="0"/><Grey/></stack>)", "none"},
    };
    // Every case is expected to give the same text in both forms.
    for (const Case& c : cases)
        for (bool scrambled : kForms)
            EXPECT_EQ(c.expected, written(c.body, scrambled)) << c.label << formName(scrambled);
}

TEST_F(EffectSpecReader, EachReadOfACatalogueNameIsAFreshCopy)
{
    XmlNode root = load(R"(<Grey start="0.5"><Depth value="2"/></Grey><Grey/>)", false);
    // Both reads of the same node carry its start 0.5 and Depth 2, yet they are two separate
    // objects.
    boost::shared_ptr<MPEffectParam> changed = specs.readEffect(root.child(0));
    boost::shared_ptr<MPEffectParam> again = specs.readEffect(root.child(0));
    EXPECT_NE(changed.get(), again.get());
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect range 0.5-1 Depth=l2 EffectType=l3", effectText(*again));
    // A plain Grey read afterwards, and the catalogue entry returned by lookup, show only
    // EffectType 3. The first element's range and Depth therefore did not reach the shared
    // template.
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3",
              effectText(*specs.readEffect(root.child(1))));
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3", effectText(*specs.lookup(u"Grey")));
}

TEST_F(EffectSpecReader, AStackAddsToTheBaseTheCallerGives)
{
    XmlNode stack = first("<stack><Grey/><soundfx><s file='a.wav'/></soundfx><blank/><Flash/></stack>", false);
    boost::shared_ptr<MPEffectParam> base = specs.lookup(u"Neon");
    // When the caller gives a base, readStack returns that base with every element added to it.
    // Grey and Flash become its two children, and the soundfx list is attached as its sounds.
    // Blank adds nothing.
    EXPECT_EQ(base, specs.readStack(stack, base));
    EXPECT_EQ("{46754C1C-1AEC-4EDC-A735-527FAEDB28F2} effect progress duration children=2 sounds", effectText(*base));

    // With no stack node, the given base is returned. With neither a node nor a base, the result
    // is null.
    EXPECT_EQ(base, specs.readStack(XmlNode(), base));
    EXPECT_FALSE(specs.readStack(XmlNode(), {}));
    // A later "soundfx" replaces an earlier one; one of no use removes it.
    boost::shared_ptr<MPEffectParam> replaced =
        specs.readStack(first("<stack><Grey/><soundfx/><soundfx unit='frames'/></stack>", false), {});
    // With no base given, the first element, Grey, becomes the base, as readEffect does. No sounds
    // remain after the second soundfx, whose unit is unknown.
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3", effectText(*replaced));
}

TEST_F(EffectSpecReader, Parameters)
{
    // Path values are expected as this UTF-8 folder followed by the name exactly as written,
    // backslashes included.
    const std::string folder = wideToUtf8(kFolder);
    // An untyped value is inferred. Digits alone give a long and one point gives a double. A '#'
    // followed by hex gives a long that wraps past 31 bits, so #FF000000 becomes -16777216. A
    // colour name gives its RGB long. Anything else is text, including signs and empty values. An
    // unknown type reads a long, truncating 7.9 to 7. Map x and map y scale a fraction to
    // integers, so 0.5 becomes 360 and 288.
    expectParameters({
        {"an integer is a long", "<p name='A' value='12'/>", "A i12@0"},
        {"a number with a point is a double", "<p name='A' value='1.5'/>", "A d1.5@0"},
        {"a point first", "<p name='A' value='.5'/>", "A d0.5@0"},
        {"'#' and hexadecimal digits", "<p name='A' value='#FF00FF'/>", "A i16711935@0"},
        {"hexadecimal beyond 31 bits", "<p name='A' value='#FF000000'/>", "A i-16777216@0"},
        {"two numbers are text", "<p name='A' value='1 2'/>", "A s\"1 2\"@0"},
        {"two points are text", "<p name='A' value='1.2.3'/>", "A s\"1.2.3\"@0"},
        {"a sign makes text", "<p name='A' value='-12'/>", "A s\"-12\"@0"},
        {"an empty value is text", "<p name='A' value=''/>", "A s\"\"@0"},
        {"a colour name", "<p name='A' value='Red'/>", "A i16711680@0"},
        {"a colour name as text", "<p name='A' value='Red' type='text'/>", "A s\"Red\"@0"},
        {"a colour name as a long", "<p name='A' value='Red' type='long'/>", "A i16711680@0"},
        {"an unknown type reads a long", "<p name='A' value='7.9' type='integer'/>", "A i7@0"},
        {"a colour name under an unknown type", "<p name='A' value='Blue' type='integer'/>", "A i255@0"},
        {"a colour name as a float is no number", "<p name='A' value='Red' type='float'/>", "A f0@0"},
        {"float", "<p name='A' value='0.25' type='float'/>", "A f0.25@0"},
        {"double", "<p name='A' value='0.1' type='double'/>", "A d0.1@0"},
        {"ascii", "<p name='A' value='abc' type='ascii'/>", "A s\"abc\"@0"},
        {"a path in the style folder", "<p name='A' value='bg.png' type='path'/>", "A s\"" + folder + "bg.png\"@0"},
        {"a path in a subfolder", "<p name='A' value='sub\\bg.png' type='path'/>",
         "A s\"" + folder + "sub\\bg.png\"@0"},
        {"an empty path names the folder", "<p name='A' value='' type='path'/>", "A s\"" + folder + "\"@0"},
        {"the tag names the property", "<Opacity value='0.5'/>", "Opacity d0.5@0"},
        {"the element's text is the value", "<p name='A'>42</p>", "A i42@0"},
        {"the element's text as text", "<p name='A' type='text'>  two words  </p>", "A s\"two words\"@0"},
        {"no value at all", "<p name='A' type='long'/>", "A i0@0"},
        {"comments are no parameters", "<!-- a note --><p name='A' value='1'/><!-- -->", "A i1@0"},
        {"a later value replaces an earlier", "<p name='A' value='1'/><p name='A' value='2'/>", "A i2@0"},
        {"mapped to the frame width", "<p name='PosX' value='0.5' map='x'/>", "PosX i360@0"},
        {"mapped to the frame height", "<p name='PosY' value='0.5' type='float' map='y'/>", "PosY i288@0"},
        {"mapped to the frame size", "<p name='Size' value='0.5' map='xy'/>", "Size i321@0"},
        {"an unknown mapping", "<p name='Size' value='0.5' map='z'/>", "Size d0.5@0"},
    });
}

// Every name in the table is used as its own parameter's value, and each must read as the long
// listed beside it. Colour names give their RGB value and effect names give their type number,
// such as Grey 3. Acid and Acid0 both give 11.
TEST_F(EffectSpecReader, EveryNamedConstant)
{
    const std::pair<const char*, LONG> constants[] = {
        {"Aqua", 0x00FFFF},   {"Black", 0},        {"Blue", 255},        {"Fuchsia", 0xFF00FF},
        {"Gray", 8421504},    {"Green", 0x008000}, {"Lime", 0x00FF00},   {"Maroon", 0x800000},
        {"Navy", 0x000080},   {"Olive", 0x808000}, {"Purple", 0x800080}, {"Red", 16711680},
        {"Silver", 0xC0C0C0}, {"Teal", 0x008080},  {"White", 0xFFFFFF},  {"Yellow", 0xFFFF00},
        {"Flash", 0},         {"MChrome", 1},      {"Posterize", 2},     {"Grey", 3},
        {"OldMovie", 4},      {"PhotoFrame", 5},   {"Zoom", 6},          {"XOR", 7},
        {"Cinema", 8},        {"Fire", 9},         {"Enrich", 10},       {"Acid", 11},
        {"Acid0", 11},        {"Acid1", 12},       {"Acid2", 13},        {"Fragment", 14},
        {"Grainy", 15},       {"GrainyGray", 16},  {"Deinterlace", 17},  {"Desaturate", 18},
        {"MoreContrast", 19},
    };
    std::string body = "<effect>";
    // Each tag becomes the property name, so the long map must equal the table exactly, with no
    // extra or missing entries.
    for (const auto& [name, value] : constants)
        body += std::string("<") + name + " value='" + name + "'/>";
    MPEffectParam effect(CLSID_MultiEffect);
    // A lowercase "red" is no constant, because names compare with case included, so it stays a
    // string property.
    specs.readParams(first(body + "<red value='red'/></effect>", false), effect);
    MPEffectParam::LongParams expected(std::begin(constants), std::end(constants));
    EXPECT_EQ(expected, effect.getLongParams());
    EXPECT_EQ(u"red", effect.getStringParams().at("red").str());
}

// readParams also accepts a node list. Only the param children are selected here, so the font
// element between them sets nothing.
TEST_F(EffectSpecReader, TheCallersSelectionIsTheParameterList)
{
    XmlNode text =
        first("<text><param name='A' value='1'/><font name='B' value='2'/><param name='C' value='3'/></text>", false);
    MPEffectParam effect(CLSID_TextEffect);
    specs.readParams(text.selectNodes(u"param"), effect);
    EXPECT_EQ((MPEffectParam::LongParams{{"A", 1}, {"C", 3}}), effect.getLongParams());
}

// The value attribute fills the row at time 0. An "at" child adds a step row, and a "to" or "key"
// child adds an interpolated row, shown as ~, at its fraction of the 10-unit span, so 0.5 lands at
// 5. Text and ascii columns keep only the step rows and drop the interpolated ones. With timeunit
// secs the times are taken as written, and any other unit keeps them as fractions. A missing value
// leaves 0 in the first row.
TEST_F(EffectSpecReader, KeyframedParameters)
{
    const std::string folder = wideToUtf8(kFolder);
    expectParameters({
        {"a step at 0, a step and an interpolation over the span",
         "<p name='O' type='float' value='0.5'><at time='0.5' value='1'/><to time='1' value='0'/></p>",
         "O f0.5@0 f1@5 f0@10~"},
        {"text columns take the steps only",
         "<p name='O' type='text' value='a'><at time='0.5' value='b'/><to time='1' value='c'/></p>",
         "O s\"a\"@0 s\"b\"@5"},
        {"ascii columns too",
         "<p name='O' type='ascii' value='a'><to time='0.5' value='b'/><at time='1' value='c'/></p>",
         "O s\"a\"@0 s\"c\"@10"},
        {"times in seconds",
         "<p name='O' type='float' value='0.5' timeunit='secs'><at time='0.5' value='1'/><to time='1' value='0'/></p>",
         "O f0.5@0 f1@0.5 f0@1~"},
        {"an unknown time unit keeps fractions",
         "<p name='O' type='double' value='0.5' timeunit='frames'><to time='0.5' value='1'/></p>", "O d0.5@0 d1@5~"},
        {"a long column inferred from the value", "<p name='N' value='2'><key time='1' value='#10'/></p>",
         "N i2@0 i16@10~"},
        {"without a value the first row holds 0", "<p name='N' type='long'><key time='0.5' value='3'/></p>",
         "N i0@0 i3@5~"},
        {"comments and text are no keys",
         "<p name='O' type='double' value='1'>text<!-- c --><to time='0.5' value='0'/></p>", "O d1@0 d0@5~"},
        {"mapped keys", "<p name='X' type='double' value='0' map='x'><to time='1' value='1'/></p>", "X i0@0 i720@10~"},
        {"paths in the style folder",
         "<p name='F' type='path' value='a.png'><at time='0.5' value='b.png'/><to time='1' value='c.png'/></p>",
         "F s\"" + folder + "a.png\"@0 s\"" + folder + "b.png\"@5"},
    });
}

// Checks the stored table directly rather than its written form. The text column is typed 'S' and
// secs sets timesInSeconds. The "to" row is dropped, which leaves the initial row and a step at
// 0.5 that does not interpolate.
TEST_F(EffectSpecReader, KeyframeTablesAsTheyAreStored)
{
    MPEffectParam effect(CLSID_MultiEffect);
    specs.readParams(first("<effect><p name='O' type='text' value='a' timeunit='secs'><at time='0.5' value='b'/>"
                           "<to time='1' value='c'/></p></effect>",
                           false),
                     effect);
    ASSERT_EQ(1u, effect.getKeyframeTables().size());
    const KeyframeTable& table = effect.getKeyframeTables()[0];
    EXPECT_EQ(std::vector<char>{'S'}, table.types);
    EXPECT_EQ(std::vector<std::string>{"O"}, table.names);
    EXPECT_TRUE(table.timesInSeconds);
    ASSERT_EQ(2u, table.rows.size());
    EXPECT_EQ(0.5f, table.rows[1].time);
    EXPECT_FALSE(table.rows[1].interpolate);
    EXPECT_EQ(u"b", table.rows[1].stringValues[0].str());
}

// Names that leave the style folder, as a description could give them.
const char* const kEscapingNames[] = {
    "../x.png",  "..\\x.png", "sub/../../x.png", "a/..", "/etc/passwd", "\\\\server\\share\\x.png",
    "C:\\x.png", "C:x.png",
};

// An escaping name drops its whole parameter, whether it appears as the value or in a keyframe
// row, so nothing is written at all. The same name typed as text is kept exactly as written.
TEST_F(EffectSpecReader, PathsThatLeaveTheStyleFolderAreRefused)
{
    for (const char* name : kEscapingNames) {
        const std::string plain = std::string("<p name='F' type='path' value='") + name + "'/>";
        const std::string keyed = std::string("<p name='F' type='path' value='a.png'><at time='0.5' value='") + name +
                                  "'/></p><p name='G' type='path' value='" + name +
                                  "'><at time='0.5' value='b.png'/></p>";
        for (bool scrambled : kForms) {
            EXPECT_EQ("", parameters(plain, scrambled)) << name << formName(scrambled);
            EXPECT_EQ("", parameters(keyed, scrambled)) << name << formName(scrambled);
        }
        // The same name as text is just text.
        EXPECT_EQ(std::string("F s\"") + name + "\"@0",
                  parameters(std::string("<p name='F' type='text' value='") + name + "'/>", false));
    }
}

// The host's components read these parameters as files whatever type the
// description gives them: the animation player its file in the style folder,
// the picture effect its picture and the player its folder as full paths.
TEST_F(EffectSpecReader, FileParametersTypedAsTextStayInTheStyleFolder)
{
    const std::string folder = wideToUtf8(kFolder);
    // TeskFile, PictureFile and TeskPath are checked as files even when typed as text or ascii, or
    // left to inference. Any name that climbs out of the folder or is rooted elsewhere drops the
    // parameter, whether it is the value or in a row.
    for (const char* property : {"TeskFile", "PictureFile", "TeskPath"}) {
        for (const char* type : {"", " type='text'", " type='ascii'"}) {
            for (const std::string& name : {std::string("../../../../etc/shadow"), std::string("/etc/shadow"),
                                            std::string("..\\x.tsk"), std::string("C:\\x.tsk"), folder + "../x.tsk"}) {
                const std::string plain = std::string("<p name='") + property + "'" + type + " value='" + name + "'/>";
                const std::string keyed = std::string("<p name='") + property + "'" + type +
                                          " value='a.tsk'><at time='0.5' value='" + name + "'/></p>";
                EXPECT_EQ("", parameters(plain + keyed, false)) << property << type << " " << name;
            }
        }
    }
    // TeskFile takes a name relative to the folder, while PictureFile and TeskPath need the full
    // folder path, and TeskPath must be exactly the folder. An empty path, or a name ending in a
    // separator, is refused for any of these. A plain path parameter accepts the empty path as the
    // folder itself. A number is still read as a long.
    expectParameters({
        {"the player's file, in the style folder", "<p name='TeskFile' value='sub/a.tsk'/>",
         "TeskFile s\"sub/a.tsk\"@0"},
        {"as narrow text", "<p name='TeskFile' type='ascii' value='a.tsk'/>", "TeskFile s\"a.tsk\"@0"},
        {"a picture in the style folder", "<p name='PictureFile' value='" + folder + "bg.png'/>",
         "PictureFile s\"" + folder + "bg.png\"@0"},
        {"a picture as a path", "<p name='PictureFile' type='path' value='bg.png'/>",
         "PictureFile s\"" + folder + "bg.png\"@0"},
        {"the player's file as a path, in the style folder", "<p name='TeskFile' type='path' value='sub/a.tsk'/>",
         "TeskFile s\"" + folder + "sub/a.tsk\"@0"},
        {"the player's file as a path, climbing out", "<p name='TeskFile' type='path' value='sub/../../a.tsk'/>", ""},
        {"the player's file as a path, rooted", "<p name='TeskFile' type='path' value='/etc/shadow'/>", ""},
        {"the player's file as an empty path, the folder itself", "<p name='TeskFile' type='path' value=''/>", ""},
        {"a picture that is the folder itself", "<p name='PictureFile' value='" + folder + "'/>", ""},
        {"a picture as an empty path", "<p name='PictureFile' type='path' value=''/>", ""},
        {"a path naming a folder by its separator", "<p name='F' type='path' value='sub/'/>", ""},
        {"or by a Windows one", "<p name='F' type='path' value='sub\\'/>", ""},
        {"an empty path is the folder itself", "<p name='F' type='path' value=''/>", "F s\"" + folder + "\"@0"},
        {"a picture's name alone is no full path", "<p name='PictureFile' value='bg.png'/>", ""},
        {"the player's folder is the style folder", "<p name='TeskPath' value='" + folder + "'/>",
         "TeskPath s\"" + folder + "\"@0"},
        {"and no other", "<p name='TeskPath' value='" + folder + "sub/'/>", ""},
        {"a number names no file", "<p name='TeskFile' value='12'/>", "TeskFile i12@0"},
    });
}

// The entries of a sound-effect list: "1/scale: file start fadeIn fadeOut stop
// mediaStart mediaStop pitch gain; ...".
std::string soundsText(const boost::shared_ptr<SoundFX>& sounds)
{
    // A null list prints "none". The leading number is the inverse time scale, so timescale 10
    // prints 0.1.
    if (!sounds)
        return "none";
    std::ostringstream text;
    text << sounds->getInvTimeScale() << ":";
    for (const SoundEffect& entry : sounds->getEntries())
        text << " " << wideToUtf8(entry.file) << " " << entry.start << " " << entry.fadeIn << " " << entry.fadeOut
             << " " << entry.stop << " " << entry.mediaStart << " " << entry.mediaStop << " " << entry.pitch << " "
             << entry.gain << ";";
    return text.str();
}

// Entry times are divided by the time scale: with scale 10, start 2 becomes 0.2, while mstart and
// mstop stay in seconds. The volume in decibels becomes a gain, so -3 gives 0.501187 and 10 gives
// 10. By default mstop equals the scale in seconds. SMPTE values are seconds plus frames at 30 per
// second. Scale 10.15 is therefore 10.5 seconds, 1.15 gives 1.5/10.5 = 0.142857 and 2.03 gives
// 2.1, while pitch 0.15 is left unconverted. A scale of 0 keeps no entries.
TEST_F(EffectSpecReader, SoundEffectLists)
{
    struct Case {
        const char* label;
        const char* body;
        const char* expected;
    } cases[] = {
        {"defaults", "<soundfx><s file='a.wav'/></soundfx>", "1: a.wav 0 0 0 1 0 1 0 1;"},
        {"times against the time scale; pitch and decibels as they stand",
         "<soundfx timescale='10' unit='secs'><s file='a.wav' start='2' fadein='1' fadeout='1' stop='6' mstart='0.5' "
         "mstop='4.5' pitch='-1' volumedb='-3'/><s file='b.wav' volumedb='10'/></soundfx>",
         "0.1: a.wav 0.2 0.1 0.1 0.6 0.5 4.5 -1 0.501187; b.wav 0 0 0 1 0 10 0 10;"},
        {"SMPTE: seconds and frames, the defaults included",
         "<soundfx timescale='10.15' unit='SMPTE'><s file='a.wav' start='1.15' mstop='2.03' pitch='0.15'/>"
         "<s file='b.wav'/></soundfx>",
         "0.0952381: a.wav 0.142857 0 0 1 0 2.1 0.15 1; b.wav 0 0 0 1 0 10.5 0 1;"},
        {"smpte", "<soundfx timescale='2.15' unit='smpte'><s file='a.wav'/></soundfx>",
         "0.4: a.wav 0 0 0 1 0 2.5 0 1;"},
        {"comments and text are no entries", "<soundfx><!-- boom -->text<s file='a.wav'/></soundfx>",
         "1: a.wav 0 0 0 1 0 1 0 1;"},
        {"an entry without a file is left out", "<soundfx><s/><s file=''/></soundfx>", "1:"},
        {"an unknown unit", "<soundfx unit='frames'><s file='a.wav'/></soundfx>", "none"},
        {"units compare exactly", "<soundfx unit='Secs'><s file='a.wav'/></soundfx>", "none"},
        {"a time scale of 0 takes no entries", "<soundfx timescale='0'><s file='a.wav'/></soundfx>", "0:"},
    };
    for (const Case& c : cases)
        for (bool scrambled : kForms)
            EXPECT_EQ(c.expected, soundsText(specs.readSoundFX(first(c.body, scrambled))))
                << c.label << formName(scrambled);
    // Without a node there is no list at all, which differs from the empty list "1:".
    EXPECT_EQ("none", soundsText(specs.readSoundFX(XmlNode())));
}

TEST_F(EffectSpecReader, SoundFilesThatLeaveTheStyleFolderAreLeftOut)
{
    // An escaping file drops only its own entry, and the later ok.wav entry survives. This differs
    // from parameters, where the whole element goes.
    for (const char* name : kEscapingNames) {
        const std::string body = std::string("<soundfx><s file='") + name + "'/><s file='ok.wav'/></soundfx>";
        for (bool scrambled : kForms)
            EXPECT_EQ("1: ok.wav 0 0 0 1 0 1 0 1;", soundsText(specs.readSoundFX(first(body, scrambled))))
                << name << formName(scrambled);
    }
}

// A style folder holding links: the rule follows them to where they lead.
class LinkedStyleFolder : public EffectSpecReader {
protected:
    // The string properties the parameters set, as "NAME=VALUE;" each.
    std::string strings(const std::string& params, bool scrambled)
    {
        // Only string properties are collected, so a refused name leaves no entry. They are listed
        // in the order getStringParams iterates them.
        MPEffectParam effect(CLSID_MultiEffect);
        linked.readParams(first("<effect>" + params + "</effect>", scrambled), effect);
        std::string text;
        for (const auto& [property, value] : effect.getStringParams())
            text += property + "=" + wideToUtf8(value.str()) + ";";
        return text;
    }

    // LinkedFolder builds its tree of links under folder.path(). The members are declared in this
    // order because style refers to linkedFolder and the linked reader is built from style.
    const LinkedFolder linkedFolder{folder.path()};
    const std::string& style = linkedFolder.folder;
    XMLEffectSpecs linked{utf8ToWide(style), false};
};

// Names that reach through ext, link or root lead outside and are refused in every form. Names
// under inner or pictures, and later.png, stay inside and are accepted.
TEST_F(LinkedStyleFolder, NamesThatLeadOutThroughALinkAreRefused)
{
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"ext/secret", false},        {"link", false},        {"root/etc/passwd", false}, {"ext/later.png", false},
        {"ext/sub/later.png", false}, {"inner/bg.png", true}, {"pictures/bg.png", true},  {"later.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const std::string asPath = "<p name='F' type='path' value='" + name + "'/>";
        const std::string asPlayerFile = "<p name='TeskFile' value='" + name + "'/>";
        const std::string asPicture = "<p name='PictureFile' value='" + style + name + "'/>";
        const std::string asPlayerPath = "<p name='TeskFile' type='path' value='" + name + "'/>";
        const std::string sound = "<soundfx><s file='" + name + "'/></soundfx>";
        for (bool scrambled : kForms) {
            // An accepted name comes back as a full path for F and PictureFile, but exactly as
            // written for TeskFile.
            EXPECT_EQ(c.inside ? "F=" + style + name + ";PictureFile=" + style + name + ";TeskFile=" + name + ";" : "",
                      strings(asPath + asPlayerFile + asPicture, scrambled))
                << formName(scrambled);
            EXPECT_EQ(c.inside ? "TeskFile=" + style + name + ";" : "", strings(asPlayerPath, scrambled))
                << formName(scrambled);
            // A refused sound leaves an empty list, "1:", rather than no list.
            EXPECT_EQ(c.inside ? "1: " + name + " 0 0 0 1 0 1 0 1;" : "1:",
                      soundsText(linked.readSoundFX(first(sound, scrambled))))
                << formName(scrambled);
        }
    }
}

// A folder is no file, whichever way it is named: every file parameter and
// sound entry naming one is refused as one leading out is, judged on what the
// name opens. The player's folder is the one that takes it.
TEST_F(LinkedStyleFolder, NamesOfFoldersAreNoFiles)
{
    // Every name that opens a folder is refused as a file parameter in all four forms, and its
    // sound entry is dropped while ok.wav survives. This holds with or without a trailing
    // separator, for dot forms and for the self link. A file name with a trailing separator is
    // refused as well.
    for (const char* name : {"pictures", "pictures/", ".", "./", "pictures/.", "inner", "self", "self/",
                             "self/pictures", "later/", "pictures/bg.png/"}) {
        SCOPED_TRACE(name);
        const std::string asPath = std::string("<p name='F' type='path' value='") + name + "'/>";
        const std::string asPlayerFile = std::string("<p name='TeskFile' value='") + name + "'/>";
        const std::string asPicture = "<p name='PictureFile' value='" + style + name + "'/>";
        const std::string asPlayerPath = std::string("<p name='TeskFile' type='path' value='") + name + "'/>";
        const std::string sound = std::string("<soundfx><s file='") + name + "'/><s file='ok.wav'/></soundfx>";
        for (bool scrambled : kForms) {
            EXPECT_EQ("", strings(asPath + asPlayerFile + asPicture + asPlayerPath, scrambled)) << formName(scrambled);
            EXPECT_EQ("1: ok.wav 0 0 0 1 0 1 0 1;", soundsText(linked.readSoundFX(first(sound, scrambled))))
                << formName(scrambled);
        }
    }
    // TeskPath alone accepts the folder itself. A file reached through the self link is still
    // inside, so it is accepted.
    EXPECT_EQ("TeskPath=" + style + ";", strings("<p name='TeskPath' value='" + style + "'/>", false));
    EXPECT_EQ("F=" + style + "self/pictures/bg.png;",
              strings("<p name='F' type='path' value='self/pictures/bg.png'/>", false));
}

TEST_F(EffectSpecReader, AStacksSoundEffectsAreWrittenOverItsBasesRange)
{
    // Neon's start 0.5 puts the base at 15-20 within the span 10-20. The entry's stop 1 over
    // timescale 2 is half of that range, so the clip runs 15-17.5. The volume of -3 dB appears as
    // 0.5011872, and the file name gets the style folder in front.
    boost::shared_ptr<MPEffectParam> effect = specs.readEffect(
        first("<stack><Neon start='0.5'/><soundfx timescale='2'><s file='boom.wav' stop='1' mstop='10' volumedb='-3'/>"
              "</soundfx></stack>",
              true));
    ASSERT_TRUE(effect);
    std::vector<destl::SrcClip> clips;
    effect->scheduleSoundFX(clips, 10.0f, 20.0f, 30.0f);
    CComPtr<IAMTimeline> timeline = writeSoundEffects(clips);
    EXPECT_EQ("composite user=6\n"
              "  track\n"
              "    clip 15-17.5 \"/styles/S52601_Tamblin/boom.wav\" media=0-2.5\n"
              "    effect 15-17.5 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
              "      .Vol d0.5011872053146362@0 d0@2.5 d0@3.5\n",
              subtree(outline(timeline), "composite"));
}

// Whitespace around digits, tabs included, is allowed. A non-breaking byte, a sign, an exponent,
// "0x", a lone '#' or a lone point makes text. One point with digits on either side gives a
// double.
TEST(EffectSpecHelpers, InferredTypes)
{
    const std::pair<const char*, const char16_t*> cases[] = {
        {"12", u"long"},      {"  12  ", u"long"}, {"1.5", u"double"}, {".5", u"double"}, {"5.", u"double"},
        {"#FF00FF", u"long"}, {"  #ff", u"long"},  {"#", u"text"},     {"#1.5", u"text"}, {"1#2", u"text"},
        {"##1", u"text"},     {"1 2", u"text"},    {"1.2.3", u"text"}, {"-12", u"text"},  {"+12", u"text"},
        {"1e5", u"text"},     {"0x10", u"text"},   {"", u"text"},      {"   ", u"text"},  {".", u"text"},
        {"Red", u"text"},     {"1\t", u"long"},    {"1\xA0", u"text"}, {"\xB2", u"text"}, {"#FG", u"text"},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(type, inferValueType(text)) << "\"" << text << "\"";
}

// Gain is 10^(dB/10), so 0 dB gives exactly 1, 10 dB gives 10, 20 dB gives 100 and -3 dB about
// 0.501.
TEST(EffectSpecHelpers, DecibelsArePowerRatios)
{
    EXPECT_EQ(1.0f, decibelsToGain(0.0f));
    EXPECT_FLOAT_EQ(10.0f, decibelsToGain(10.0f));
    EXPECT_FLOAT_EQ(100.0f, decibelsToGain(20.0f));
    EXPECT_NEAR(0.501, decibelsToGain(-3.0f), 0.001);
}

// The fraction holds frames at 30 per second, so 2.15 is 2 + 15/30 = 2.5 and 10.15 is 10.5. A
// negative value takes the floor as its seconds, so -0.85 is -1 plus 15 frames, which is -0.5.
TEST(EffectSpecHelpers, SmpteTimes)
{
    EXPECT_NEAR(2.5, smpteToSeconds(2.15), 1e-9);
    EXPECT_EQ(3.0, smpteToSeconds(3.0));
    EXPECT_NEAR(10.5, smpteToSeconds(10.15), 1e-9);
    EXPECT_NEAR(-0.5, smpteToSeconds(-0.85), 1e-9);
}

} // namespace
