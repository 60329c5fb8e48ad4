/*
 * Tests the XML text that saveTimelineXml writes for timelines built through the IAMTimeline
 * interfaces, along with secondsText and saveTimelineFile. Each test builds a timeline, saves it,
 * and checks the text either verbatim or after parsing it with libxml2. Local helpers walk the
 * parsed tree to find elements by name and read their attributes. Other tests cover the decimal
 * text of tick counts, the bytes and HRESULTs of file saves, and a save cut short by an injected
 * failure, which must leave the output string as it was.
 */
#include "platform/timelinefailure.h"
#include "platform/timelinewalk.h"
#include "platform/timelinexml.h"
#include "timelinetesting.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

using XmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Returns an owning pointer that frees the document with xmlFreeDoc, or a null one when the text
// is not well formed, which callers test with ASSERT_TRUE. NONET keeps the parser off the network,
// and the other two flags stop libxml2 from printing its own diagnostics.
XmlDocument parse(const std::string& xml)
{
    // The length is narrowed to int because xmlReadMemory takes an int, and the name only labels
    // the document for libxml2.
    return XmlDocument(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "timeline.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                       xmlFreeDoc);
}

// Walks node and its following siblings, recursing into each element before moving on, so elements
// come out in document order. Nodes that are not elements are skipped.
void collect(xmlNodePtr node, std::vector<xmlNodePtr>& elements)
{
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) {
            elements.push_back(node);
            collect(node->children, elements);
        }
}

// Gathers every element first, then keeps exact name matches in document order, so clips[1] in a
// later test is the second clip in the file.
std::vector<xmlNodePtr> elementsNamed(const XmlDocument& doc, const std::string& name)
{
    std::vector<xmlNodePtr> all;
    collect(xmlDocGetRootElement(doc.get()), all);
    std::vector<xmlNodePtr> named;
    for (xmlNodePtr node : all)
        if (name == reinterpret_cast<const char*>(node->name))
            named.push_back(node);
    return named;
}

std::string attributeOf(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
    // xmlGetProp hands back a copy the caller owns, so it is freed once its text has been copied
    // into the string.
    xmlFree(value);
    return text;
}

// Builds one of each node kind and compares the whole saved text, indentation and attribute order
// included, so any change to the writer's layout shows up here.
TEST(TimelineXml, WritesTheDocumentedVocabulary)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    setPalVideo(group);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(group)->SetPreviewMode(TRUE));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(group)->SetOutputBuffering(300));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(group)->SetOutputFPS(12.0));
    CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    // Times are in 100 ns ticks: 5000000 and 25000000 are expected below as start 0.5 and stop
    // 2.5.
    CComPtr<IAMTimelineObj> clip = addSource(timeline, track, 5000000, 25000000);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(clip)->SetMediaName(CComBSTR(u"in.avi")));
    // Media times of 1 and 20000001 ticks check that the seventh decimal survives; they come out
    // as 0.0000001 and 2.0000001.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(clip)->SetMediaTimes(1, 20000001));
    EXPECT_EQ(S_OK, clip->SetUserID(-7));
    CComPtr<IAMTimelineObj> effect = addEffect(timeline, clip, 0, 2 * kSecond, 10000);
    EXPECT_EQ(S_OK, effect->SetSubObjectGUID(kMultiPurposeEffect));
    // The four properties cover each param shape expected below: a single constant, a single value
    // whose time and interpolation become attributes on param itself, a name with no values
    // written as a bare param, and a ramp. The ramp's first value is written inline, and its later
    // ones become linear and at children, each with its own type.
    attachProperties(effect, {{u"EffectType", {intValue(17)}},
                              {u"Late", {intValue(1, kSecond, DEXTERF_INTERPOLATE)}},
                              {u"Nothing", {}},
                              {u"Ramp", {doubleValue(0.0), doubleValue(1.0, 15000000, DEXTERF_INTERPOLATE),
                                         intValue(2, 2 * kSecond)}}});
    // 5000000 to 10000000 ticks is expected as start 0.5, stop 1.
    CComPtr<IAMTimelineObj> transition = addTransition(timeline, track, 5000000, 10000000);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrans>(transition)->SetSwapInputs(TRUE));

    std::string xml;
    ASSERT_EQ(S_OK, saveTimelineXml(timeline, xml));
    // The timeline's framerate of 15 is never set in this test. The group's framerate of 12 comes
    // from SetOutputFPS. Its size, depth and frame duration of 0.04 seconds follow from
    // setPalVideo.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<timeline framerate=\"15\">\n"
              "  <group type=\"video\" subtype=\"RGB24\" format=\"videoinfo\" formatsize=\"88\" width=\"720\" "
              "height=\"576\" bitdepth=\"24\" frameduration=\"0.04\" framerate=\"12\" previewmode=\"1\" "
              "buffering=\"300\">\n"
              "    <track>\n"
              "      <clip start=\"0.5\" stop=\"2.5\" src=\"in.avi\" mstart=\"0.0000001\" mstop=\"2.0000001\" "
              "userid=\"-7\">\n"
              "        <effect start=\"0\" stop=\"2\" clsid=\"{AA478751-468A-41AB-9D97-263B6580FE8C}\" "
              "priority=\"10000\">\n"
              "          <param name=\"EffectType\" type=\"i4\" value=\"17\"/>\n"
              "          <param name=\"Late\" type=\"i4\" value=\"1\" time=\"1\" interp=\"linear\"/>\n"
              "          <param name=\"Nothing\"/>\n"
              "          <param name=\"Ramp\" type=\"r8\" value=\"0\">\n"
              "            <linear time=\"1.5\" value=\"1\"/>\n"
              "            <at time=\"2\" type=\"i4\" value=\"2\"/>\n"
              "          </param>\n"
              "        </effect>\n"
              "      </clip>\n"
              "      <transition start=\"0.5\" stop=\"1\" swapinputs=\"1\"/>\n"
              "    </track>\n"
              "  </group>\n"
              "</timeline>\n",
              xml);
}

// Checks the count of each element name, then that the counts add up to every element in the
// document, so the writer emits nothing outside the list.
TEST(TimelineXml, SavedFileIsWellFormedAndHoldsEveryNode)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    std::string xml;
    ASSERT_EQ(S_OK, saveTimelineXml(timeline, xml));
    XmlDocument doc = parse(xml);
    ASSERT_TRUE(doc) << xml;
    // These must match what sampleTimeline builds; they total 27 elements.
    const std::map<std::string, size_t> counts = {
        {"timeline", 1}, {"group", 2},  {"composite", 2}, {"track", 3}, {"clip", 4},
        {"effect", 4},   {"transition", 2}, {"param", 5},  {"at", 1},    {"linear", 3},
    };
    std::vector<xmlNodePtr> all;
    collect(xmlDocGetRootElement(doc.get()), all);
    size_t total = 0;
    for (const auto& [name, count] : counts) {
        EXPECT_EQ(count, elementsNamed(doc, name).size()) << name;
        total += count;
    }
    EXPECT_EQ(total, all.size());

    std::vector<xmlNodePtr> clips = elementsNamed(doc, "clip");
    // Reading the parsed value checks escaping: the raw text must hold entities, and the parser
    // gives back the original characters.
    EXPECT_EQ("b <&> \"c\".avi", attributeOf(clips[1], "src"));
    EXPECT_EQ("{0CFDD070-581A-11D2-9EE6-006008039E37}", attributeOf(clips[2], "clsid"));
    std::vector<xmlNodePtr> groups = elementsNamed(doc, "group");
    EXPECT_EQ("audio", attributeOf(groups[1], "type"));
    EXPECT_EQ("44100", attributeOf(groups[1], "samplingrate"));
    EXPECT_EQ("5", attributeOf(elementsNamed(doc, "composite")[1], "userid"));
}

// A name to set, paired with the UTF-8 text libxml2 should return for it after a save and parse.
struct NameCase {
    std::u16string name;
    std::string parsed;  // the attribute as a parser gives it back
};

TEST(TimelineXml, TextSurvivesEscapingAndEncoding)
{
    // Beyond plain text, these cover the XML specials and whitespace the parser would turn into
    // spaces if written literally. They also cover two- and three-byte UTF-8 and a surrogate pair.
    // A control character and the noncharacters U+FFFE and U+FFFF are expected back as U+FFFD, and
    // a lone high surrogate as a question mark.
    const NameCase cases[] = {
        {u"plain.avi", "plain.avi"},
        {u"<&>\"'", "<&>\"'"},
        {u"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {u"caf\u00e9 \u65e5\u672c", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F3AC", "\xF0\x9F\x8E\xAC"},
        {std::u16string(u"bell\u0007") + u'\0' + u"!", "bell\xEF\xBF\xBD"},  // read up to the NUL
        {u"x\uFFFEy\uFFFF", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
        {std::u16string(u"lone") + char16_t(0xD800), "lone?"},
    };
    // Each case gets a fresh one-clip timeline and uses the text both as the media name and as a
    // property name, so both attribute paths share one expectation.
    for (const NameCase& c : cases) {
        CComPtr<IAMTimeline> timeline = newTimeline();
        CComPtr<IAMTimelineObj> group = addGroup(timeline);
        CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
        CComPtr<IAMTimelineObj> clip = addSource(timeline, track, 0, kSecond);
        EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(clip)->SetMediaName(CComBSTR(c.name)));
        attachProperties(clip, {{c.name.c_str(), {intValue(1)}}});
        std::string xml;
        ASSERT_EQ(S_OK, saveTimelineXml(timeline, xml));
        XmlDocument doc = parse(xml);
        ASSERT_TRUE(doc) << xml;
        EXPECT_EQ(c.parsed, attributeOf(elementsNamed(doc, "clip")[0], "src"));
        EXPECT_EQ(c.parsed, attributeOf(elementsNamed(doc, "param")[0], "name"));
    }
}

// REFERENCE_TIME counts 100 ns ticks, so the text is ticks / 10^7 with up to seven decimals and no
// trailing zeros. The INT64 extremes check sign and digits at the very ends of the range, e.g.
// 1234567890123 gives 123456.7890123.
TEST(TimelineXml, SecondsAreExactDecimalText)
{
    const std::pair<REFERENCE_TIME, const char*> cases[] = {
        {0, "0"},
        {10000000, "1"},
        {15000000, "1.5"},
        {1, "0.0000001"},
        {-1, "-0.0000001"},
        {-25000000, "-2.5"},
        {1234567890123, "123456.7890123"},
        {INT64_MIN, "-922337203685.4775808"},
        {INT64_MAX, "922337203685.4775807"},
    };
    for (const auto& [ticks, text] : cases)
        EXPECT_EQ(text, secondsText(ticks)) << ticks;
}

// Compares the file's bytes with the in-memory text. It then checks the HRESULT for a missing
// folder, for a directory as the target, and for /dev/full, where every write fails.
TEST(TimelineXml, SavesToAFileOrSaysWhyNot)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    std::string expected;
    ASSERT_EQ(S_OK, saveTimelineXml(timeline, expected));
    std::string path = testing::TempDir() + "timelinexml_test.xtl";
    ASSERT_EQ(S_OK, saveTimelineFile(timeline, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(expected, written.str());
    // Reached only when the save and read succeeded, since a failed ASSERT returns before this
    // line.
    std::remove(path.c_str());

    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
              saveTimelineFile(timeline, testing::TempDir() + "no/such/folder/t.xtl"));
    EXPECT_EQ(E_ACCESSDENIED, saveTimelineFile(timeline, testing::TempDir()));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), saveTimelineFile(timeline, "/dev/full"));
}

// The injected failure names GetProps and E_OUTOFMEMORY. The save must return exactly that code
// and leave the caller's string untouched rather than half written, and a null timeline gives
// E_POINTER.
TEST(TimelineXml, AFailingReadEndsTheSave)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    ScopedTimelineFailure fail("GetProps", E_OUTOFMEMORY, 0, 3);
    std::string xml = "untouched";
    EXPECT_EQ(E_OUTOFMEMORY, saveTimelineXml(timeline, xml));
    EXPECT_EQ("untouched", xml);
    EXPECT_EQ(E_POINTER, saveTimelineXml(nullptr, xml));
}

} // namespace
