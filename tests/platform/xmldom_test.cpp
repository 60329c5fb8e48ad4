/*
 * Tests an XML document object reached through COM-style interfaces: a document comes from
 * CoCreateInstance, loads a file path or a byte array, and exposes nodes whose name, type, text,
 * children and selections are read back. Small helpers wrap each getter in an EXPECT on its
 * HRESULT and return the value, so a test reads like plain calls, and the selection helper treats
 * a miss (S_FALSE) as an ordinary result. The fixture makes a fresh temporary directory per test,
 * writes each document there and removes it afterwards, so file loads always go through a real
 * path. Later tests feed crafted documents at and past kMaxXmlDocumentBytes, kMaxXmlAttributes and
 * kMaxXmlNamespacesInScope, entity tricks and external references, and check that each loads or
 * fails leaving an empty document without kSecretText, and that libxml2 reports nothing to
 * standard error or to the thread's own handlers.
 */
#include "platform/xmldom.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/widestring.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each part feeds a check below: the top-level comment, the padded " 1.5 " and the empty total
// attribute, and a text element whose white space between children must vanish, leaving one
// comment and three elements, the last holding padded inner text that reads back trimmed.
const char* const kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- about this description -->
<textstyle>
  <durations dissolve=" 1.5 " total=""/>
  <text>
    <!-- parameters of the text effect -->
    <param name="a" value="1"/>
    <anim type="fadein"/>
    <param name="b">  inner text  </param>
  </text>
</textstyle>
)";

// Failure is reported with EXPECT, not ASSERT, since gtest's ASSERT macros only work in functions
// returning void; the pointer may then be null, so callers that go on to use it assert first.
CComPtr<IXMLDOMDocument> newDocument()
{
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                     reinterpret_cast<void**>(&document)));
    return document;
}

// The path becomes a BSTR inside a string VARIANT; VariantClear frees it after load, and both the
// HRESULT and the success flag reach the caller so tests can tell an argument error from a failed
// parse.
HRESULT loadFile(IXMLDOMDocument* document, const std::string& path, VARIANT_BOOL* success)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(utf8ToWide(path).c_str());
    HRESULT hr = document->load(source, success);
    VariantClear(&source);
    return hr;
}

// Returns the name as UTF-16 so it compares directly with u"" literals.
std::u16string nameOf(IXMLDOMNode* node)
{
    CComBSTR name;
    EXPECT_EQ(S_OK, node->get_nodeName(&name));
    return name.str();
}

// The tests below show this text joined from descendants and trimmed at both ends.
std::u16string textOf(IXMLDOMNode* node)
{
    CComBSTR text;
    EXPECT_EQ(S_OK, node->get_text(&text));
    return text.str();
}

// Starts at NODE_INVALID so a getter that writes nothing shows as a type no test expects.
DOMNodeType typeOf(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(S_OK, node->get_nodeType(&type));
    return type;
}

// A present node must come with S_OK and an absent one with S_FALSE; the pattern is printed on a
// mismatch. Invalid patterns return E_INVALIDARG, so they are checked by calling selectSingleNode
// directly.
CComPtr<IXMLDOMNode> select(IXMLDOMNode* from, const char16_t* pattern)
{
    CComPtr<IXMLDOMNode> found;
    HRESULT hr = from->selectSingleNode(CComBSTR(pattern), &found);
    EXPECT_EQ(found ? S_OK : S_FALSE, hr) << wideToUtf8(pattern);
    return found;
}

CComPtr<IXMLDOMNodeList> childrenOf(IXMLDOMNode* node)
{
    CComPtr<IXMLDOMNodeList> children;
    EXPECT_EQ(S_OK, node->get_childNodes(&children));
    return children;
}

// The -1 start makes a call that leaves length untouched differ from any real count, an empty
// list's 0 included.
LONG lengthOf(IXMLDOMNodeList* list)
{
    LONG length = -1;
    EXPECT_EQ(S_OK, list->get_length(&length));
    return length;
}

// Only for indexes in range; out-of-range indexes give S_FALSE and are tested by calling get_item
// directly.
CComPtr<IXMLDOMNode> itemOf(IXMLDOMNodeList* list, LONG index)
{
    CComPtr<IXMLDOMNode> item;
    EXPECT_EQ(S_OK, list->get_item(index, &item));
    return item;
}

class XmlDomTest : public ::testing::Test {
protected:
    // mkdtemp overwrites the trailing XXXXXX inside the string's own buffer, which is why the
    // writable data() is passed and why dir_ is taken from pattern only after it succeeds; ASSERT
    // stops the test if no directory could be made.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "xmldom-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    // Removes the directory with everything tests wrote into it, the fifo included.
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps NUL and non-UTF-8 bytes as given; the temporary stream is flushed and
    // closed at the end of the statement, so the file is complete before the path is returned.
    // Writing the same name again replaces the earlier file.
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A document that has loaded the text, or a failed test.
    CComPtr<IXMLDOMDocument> loaded(const std::string& xml)
    {
        // Every call writes doc.xml, replacing the text of the previous call.
        CComPtr<IXMLDOMDocument> document = newDocument();
        VARIANT_BOOL success = VARIANT_FALSE;
        EXPECT_EQ(S_OK, loadFile(document, write("doc.xml", xml), &success));
        EXPECT_EQ(VARIANT_TRUE, success);
        return document;
    }

    fs::path dir_;
};

// Only the false settings are accepted; asking for asynchronous loads, validation or external
// resolution returns E_NOTIMPL. The document answers QueryInterface for IXMLDOMNode but not for
// IXMLDOMNodeList.
TEST_F(XmlDomTest, IsCreatedByClassAndTakesOnlyTheSettingsItHonours)
{
    CComPtr<IXMLDOMDocument> document = newDocument();
    ASSERT_TRUE(document);
    EXPECT_TRUE(CComQIPtr<IXMLDOMNode>(document));
    EXPECT_FALSE(CComQIPtr<IXMLDOMNodeList>(document));

    EXPECT_EQ(S_OK, document->put_async(VARIANT_FALSE));
    EXPECT_EQ(S_OK, document->put_validateOnParse(VARIANT_FALSE));
    EXPECT_EQ(S_OK, document->put_resolveExternals(VARIANT_FALSE));
    EXPECT_EQ(E_NOTIMPL, document->put_async(VARIANT_TRUE));
    EXPECT_EQ(E_NOTIMPL, document->put_validateOnParse(VARIANT_TRUE));
    EXPECT_EQ(E_NOTIMPL, document->put_resolveExternals(VARIANT_TRUE));
}

// Before any load the document is named "#document", has no children, selects nothing and has
// empty text.
TEST_F(XmlDomTest, AnUnloadedDocumentIsEmpty)
{
    CComPtr<IXMLDOMDocument> document = newDocument();
    EXPECT_EQ(u"#document", nameOf(document));
    EXPECT_EQ(NODE_DOCUMENT, typeOf(document));
    EXPECT_EQ(0, lengthOf(childrenOf(document)));
    EXPECT_FALSE(select(document, u"/properties"));
    EXPECT_EQ(u"", textOf(document));
}

// From the document a bare name matches the root element, case-sensitively; from a deeper node
// "/textstyle" still reaches the root of its document, while the bare "textstyle" only looks among
// that node's own children and finds nothing.
TEST_F(XmlDomTest, SelectsTheRootByNameOrAbsolutePath)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    CComPtr<IXMLDOMNode> root = select(document, u"textstyle");
    ASSERT_TRUE(root);
    EXPECT_EQ(u"textstyle", nameOf(root));
    EXPECT_EQ(NODE_ELEMENT, typeOf(root));
    EXPECT_FALSE(select(document, u"/properties"));
    EXPECT_FALSE(select(document, u"TextStyle"));

    CComPtr<IXMLDOMNode> text = select(root, u"text");
    ASSERT_TRUE(text);
    CComPtr<IXMLDOMNode> fromDeep = select(text, u"/textstyle");
    ASSERT_TRUE(fromDeep);
    EXPECT_EQ(u"textstyle", nameOf(fromDeep));
    EXPECT_FALSE(select(text, u"textstyle"));
}

// The dissolve value " 1.5 " comes back trimmed to "1.5"; total is present but empty, so it yields
// a node with empty text rather than no node. Attribute names are case-sensitive, and the document
// itself carries no attributes.
TEST_F(XmlDomTest, ReadsAttributesPresentEmptyAndMissing)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    CComPtr<IXMLDOMNode> durations = select(select(document, u"textstyle"), u"durations");
    ASSERT_TRUE(durations);

    CComPtr<IXMLDOMNode> dissolve = select(durations, u"@dissolve");
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(NODE_ATTRIBUTE, typeOf(dissolve));
    EXPECT_EQ(u"dissolve", nameOf(dissolve));
    EXPECT_EQ(u"1.5", textOf(dissolve));

    CComPtr<IXMLDOMNode> total = select(durations, u"@total");
    ASSERT_TRUE(total);
    EXPECT_EQ(u"", textOf(total));

    EXPECT_FALSE(select(durations, u"@missing"));
    EXPECT_FALSE(select(durations, u"@Dissolve"));
    EXPECT_FALSE(select(document, u"@dissolve"));
}

// The text element's source holds white space, a comment, param, anim and param; the
// white-space-only runs make no nodes, giving the length of 4 asserted here.
TEST_F(XmlDomTest, ListsChildrenWithCommentsButWithoutWhiteSpace)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    CComPtr<IXMLDOMNode> text = select(select(document, u"textstyle"), u"text");
    ASSERT_TRUE(text);

    CComPtr<IXMLDOMNodeList> children = childrenOf(text);
    ASSERT_EQ(4, lengthOf(children));
    CComPtr<IXMLDOMNode> comment = itemOf(children, 0);
    EXPECT_EQ(NODE_COMMENT, typeOf(comment));
    EXPECT_EQ(u"#comment", nameOf(comment));
    EXPECT_EQ(u"parameters of the text effect", textOf(comment));
    EXPECT_EQ(u"param", nameOf(itemOf(children, 1)));
    EXPECT_EQ(u"anim", nameOf(itemOf(children, 2)));
    EXPECT_EQ(u"param", nameOf(itemOf(children, 3)));

    // 4 equals the length, 100 is far past it and -1 is below zero; each yields S_FALSE and leaves
    // item null.
    for (LONG outside : {4, 100, -1}) {
        CComPtr<IXMLDOMNode> item;
        EXPECT_EQ(S_FALSE, children->get_item(outside, &item));
        EXPECT_FALSE(item);
    }

    CComPtr<IXMLDOMNodeList> empty = childrenOf(itemOf(children, 1));
    EXPECT_EQ(0, lengthOf(empty));

    CComPtr<IXMLDOMNodeList> inner = childrenOf(itemOf(children, 3));
    ASSERT_EQ(1, lengthOf(inner));
    EXPECT_EQ(NODE_TEXT, typeOf(itemOf(inner, 0)));
    EXPECT_EQ(u"#text", nameOf(itemOf(inner, 0)));
    EXPECT_EQ(u"inner text", textOf(itemOf(inner, 0)));
}

// selectNodes returns S_OK with an empty list when nothing matches, unlike selectSingleNode's
// S_FALSE, and an "@value" pattern yields a list of attribute nodes.
TEST_F(XmlDomTest, SelectsEveryMatchingChildInDocumentOrder)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    CComPtr<IXMLDOMNode> text = select(select(document, u"textstyle"), u"text");
    ASSERT_TRUE(text);

    CComPtr<IXMLDOMNodeList> params;
    ASSERT_EQ(S_OK, text->selectNodes(CComBSTR(u"param"), &params));
    ASSERT_EQ(2, lengthOf(params));
    EXPECT_EQ(u"a", textOf(select(itemOf(params, 0), u"@name")));
    EXPECT_EQ(u"b", textOf(select(itemOf(params, 1), u"@name")));

    CComPtr<IXMLDOMNodeList> none;
    ASSERT_EQ(S_OK, text->selectNodes(CComBSTR(u"effect"), &none));
    EXPECT_EQ(0, lengthOf(none));

    CComPtr<IXMLDOMNodeList> attribute;
    ASSERT_EQ(S_OK, itemOf(params, 0)->selectNodes(CComBSTR(u"@value"), &attribute));
    ASSERT_EQ(1, lengthOf(attribute));
    EXPECT_EQ(u"1", textOf(itemOf(attribute, 0)));
}

// The accepted forms, seen in the tests above, are a child name, "/" followed by one name, and "@"
// followed by one name; each pattern here breaks them: multi-step paths, wildcards, axes,
// predicates, doubled or bare markers, a name starting with a digit, a node test. Both selection
// methods refuse each and leave the output null.
TEST_F(XmlDomTest, RefusesPatternsOutsideTheThreeForms)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    const char16_t* patterns[] = {u"",    u"text/param", u"//param", u"*",    u"@",      u"/",   u"a b",
                                  u"..",  u"@a/b",       u"a[1]",    u"@@a",  u"/a/b",   u"1a",  u"text()"};
    for (const char16_t* pattern : patterns) {
        CComPtr<IXMLDOMNode> node;
        EXPECT_EQ(E_INVALIDARG, document->selectSingleNode(CComBSTR(pattern), &node)) << wideToUtf8(pattern);
        EXPECT_FALSE(node);
        CComPtr<IXMLDOMNodeList> nodes;
        EXPECT_EQ(E_INVALIDARG, document->selectNodes(CComBSTR(pattern), &nodes)) << wideToUtf8(pattern);
        EXPECT_FALSE(nodes);
    }
    CComPtr<IXMLDOMNode> node;
    // A null pattern counts as an invalid argument, a null output pointer as E_POINTER.
    EXPECT_EQ(E_INVALIDARG, document->selectSingleNode(nullptr, &node));
    EXPECT_EQ(E_POINTER, document->selectSingleNode(CComBSTR(u"textstyle"), nullptr));
}

// Tracing a: text "\n  one ", element b with "two", a comment and a processing instruction that
// add nothing, and CDATA " three <x> " kept raw; joined and trimmed this gives "one two three
// <x>". The "\t\n" after the CDATA is white space only, so it makes no node and a has 5 children.
TEST_F(XmlDomTest, TextJoinsDescendantTextAndCdataAndTrimsTheEnds)
{
    CComPtr<IXMLDOMDocument> document =
        loaded("<a>\n  one <b>two</b><!-- not text --><?note not text?><![CDATA[ three <x> ]]>\t\n</a>");
    CComPtr<IXMLDOMNode> a = select(document, u"a");
    ASSERT_TRUE(a);
    EXPECT_EQ(u"one two three <x>", textOf(a));
    EXPECT_EQ(u"one two three <x>", textOf(document));

    CComPtr<IXMLDOMNodeList> children = childrenOf(a);
    ASSERT_EQ(5, lengthOf(children));
    EXPECT_EQ(NODE_TEXT, typeOf(itemOf(children, 0)));
    EXPECT_EQ(NODE_PROCESSING_INSTRUCTION, typeOf(itemOf(children, 3)));
    EXPECT_EQ(u"note", nameOf(itemOf(children, 3)));
    EXPECT_EQ(u"not text", textOf(itemOf(children, 3)));
    EXPECT_EQ(NODE_CDATA_SECTION, typeOf(itemOf(children, 4)));
    EXPECT_EQ(u"#cdata-section", nameOf(itemOf(children, 4)));
}

// White space between r's elements makes no nodes, leaving 4 children. The "   " inside empty
// makes none either, but under xml:space="preserve" the " \t " in in stays a node whose text still
// trims to "", and CDATA of spaces is kept. The attribute "  x  y  " loses only its ends, giving
// "x  y".
TEST_F(XmlDomTest, WhiteSpaceOnlyTextIsNoNodeUnlessPreservedOrCdata)
{
    CComPtr<IXMLDOMDocument> document = loaded("<r>\n"
                                               "  <empty>   </empty>\n"
                                               "  <kept xml:space=\"preserve\"><in> \t </in></kept>\n"
                                               "  <cdata><![CDATA[  ]]></cdata>\n"
                                               "  <value v=\"  x  y  \"/>\n"
                                               "</r>");
    CComPtr<IXMLDOMNode> r = select(document, u"r");
    ASSERT_TRUE(r);
    EXPECT_EQ(4, lengthOf(childrenOf(r)));
    EXPECT_EQ(0, lengthOf(childrenOf(select(r, u"empty"))));
    EXPECT_EQ(u"", textOf(select(r, u"empty")));

    CComPtr<IXMLDOMNode> in = select(select(r, u"kept"), u"in");
    ASSERT_TRUE(in);
    ASSERT_EQ(1, lengthOf(childrenOf(in)));
    EXPECT_EQ(u"", textOf(in));
    EXPECT_EQ(1, lengthOf(childrenOf(select(r, u"cdata"))));
    EXPECT_EQ(u"x  y", textOf(select(select(r, u"value"), u"@v")));
}

// The name, attribute and text are written as UTF-8 bytes plus one character reference, and must
// come back as the UTF-16 strings expected, where \U0001F600 takes two code units.
TEST_F(XmlDomTest, CarriesNonAsciiTextInAndOut)
{
    CComPtr<IXMLDOMDocument> document =
        loaded("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<gr\xC3\xB6\xC3\x9F" "e titel=\"\xC3\x86r\xC3\xB8 \xE2\x82\xAC\">Gr\xC3\xBC\xC3\x9F" "e "
               "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 &#xE9;</gr\xC3\xB6\xC3\x9F" "e>");
    CComPtr<IXMLDOMNode> root = select(document, u"gr\u00F6\u00DFe");
    ASSERT_TRUE(root);
    EXPECT_EQ(u"gr\u00F6\u00DFe", nameOf(root));
    EXPECT_EQ(u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600 \u00E9", textOf(root));
    EXPECT_EQ(u"\u00C6r\u00F8 \u20AC", textOf(select(root, u"@titel")));
}

TEST_F(XmlDomTest, HonoursTheDeclaredEncoding)
{
    // Each byte must come back as the code unit of the same value, which holds only if the
    // ISO-8859-1 declaration is honoured.
    CComPtr<IXMLDOMDocument> document = loaded("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xFC\xDF</a>");
    EXPECT_EQ(u"\u00FC\u00DF", textOf(document));
}

// Prefixed names match by their written text, prefix included, not by namespace URI, so "@v"
// misses the attribute written p:v.
TEST_F(XmlDomTest, MatchesPrefixedNamesAsWritten)
{
    CComPtr<IXMLDOMDocument> document = loaded("<p:a xmlns:p=\"urn:x\" p:v=\"1\"><p:b/><b/></p:a>");
    CComPtr<IXMLDOMNode> a = select(document, u"/p:a");
    ASSERT_TRUE(a);
    EXPECT_EQ(u"p:a", nameOf(a));
    EXPECT_EQ(u"p:b", nameOf(select(a, u"p:b")));
    EXPECT_EQ(u"b", nameOf(select(a, u"b")));
    EXPECT_EQ(u"1", textOf(select(a, u"@p:v")));
    EXPECT_FALSE(select(a, u"@v"));
}

// An external subset is never read, so what it might declare stays unknown.
TEST_F(XmlDomTest, ReferencesToUndeclaredEntitiesStayEmptyNodes)
{
    // Because &who; could be declared in that subset, it is kept as an entity reference with no
    // children instead of failing the load. The text "hello " trims to "hello", r has the text
    // node and the reference as children, and the document has the document type and r.
    CComPtr<IXMLDOMDocument> document = loaded("<!DOCTYPE r SYSTEM \"r.dtd\"><r>hello &who;</r>");
    CComPtr<IXMLDOMNode> r = select(document, u"r");
    ASSERT_TRUE(r);
    EXPECT_EQ(u"hello", textOf(r));

    CComPtr<IXMLDOMNodeList> children = childrenOf(r);
    ASSERT_EQ(2, lengthOf(children));
    CComPtr<IXMLDOMNode> reference = itemOf(children, 1);
    EXPECT_EQ(NODE_ENTITY_REFERENCE, typeOf(reference));
    EXPECT_EQ(u"who", nameOf(reference));
    EXPECT_EQ(0, lengthOf(childrenOf(reference)));

    CComPtr<IXMLDOMNodeList> top = childrenOf(document);
    ASSERT_EQ(2, lengthOf(top));
    EXPECT_EQ(NODE_DOCUMENT_TYPE, typeOf(itemOf(top, 0)));
    EXPECT_EQ(0, lengthOf(childrenOf(itemOf(top, 0))));
}

// kept and keptList come from the first tree; the same document then reloads another file and is
// released at the end of the block, yet the held nodes still read their old values and
// "/textstyle" from kept still finds their own root.
TEST_F(XmlDomTest, NodesKeepTheirTreeAfterTheDocumentGoesOrReloads)
{
    CComPtr<IXMLDOMNode> kept;
    CComPtr<IXMLDOMNodeList> keptList;
    {
        CComPtr<IXMLDOMDocument> document = loaded(kDescription);
        CComPtr<IXMLDOMNode> text = select(select(document, u"textstyle"), u"text");
        ASSERT_TRUE(text);
        ASSERT_EQ(S_OK, text->selectNodes(CComBSTR(u"param"), &keptList));
        kept = select(text, u"param");

        VARIANT_BOOL success = VARIANT_FALSE;
        ASSERT_EQ(S_OK, loadFile(document, write("other.xml", "<properties/>"), &success));
        EXPECT_TRUE(select(document, u"/properties"));
        EXPECT_FALSE(select(document, u"/textstyle"));
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(u"a", textOf(select(kept, u"@name")));
    EXPECT_EQ(u"inner text", textOf(itemOf(keptList, 1)));
    EXPECT_EQ(u"textstyle", nameOf(select(kept, u"/textstyle")));
}

TEST_F(XmlDomTest, LoadArgumentsAndUnreadablePaths)
{
    CComPtr<IXMLDOMDocument> document = newDocument();
    VARIANT notText;
    VariantInit(&notText);
    notText.vt = VT_I4;
    VARIANT_BOOL success = VARIANT_TRUE;
    // A VARIANT holding neither a string nor a byte array is refused as an invalid argument, and
    // success is set to false even then.
    EXPECT_EQ(E_INVALIDARG, document->load(notText, &success));
    EXPECT_EQ(VARIANT_FALSE, success);
    // A null success pointer is refused even for a readable, well-formed file.
    EXPECT_EQ(E_POINTER, loadFile(document, write("a.xml", "<a/>"), nullptr));

    // Paths that name no readable regular file: a missing file, the directory itself, a fifo with
    // no writer, an empty path and /dev/zero, which never ends. Each must fail with S_FALSE and a
    // false flag rather than an argument error.
    std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string good = write("good.xml", "<a/>");
    for (const std::string& path : {(dir_ / "missing.xml").string(), dir_.string(), fifo, std::string(),
                                    std::string("/dev/zero")}) {
        success = VARIANT_TRUE;
        EXPECT_EQ(S_FALSE, loadFile(document, path, &success)) << path;
        EXPECT_EQ(VARIANT_FALSE, success);
    }

    VARIANT withNul;
    VariantInit(&withNul);
    withNul.vt = VT_BSTR;
    // The BSTR's length covers a NUL and an "x" after a valid path, so a load that stopped reading
    // the string at the NUL would open good.xml; the whole string must be taken as the path and
    // fail.
    std::u16string wide = utf8ToWide(good) + u'\0' + u"x";
    withNul.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    EXPECT_EQ(S_FALSE, document->load(withNul, &success));
    VariantClear(&withNul);
}

// A failed load of an unclosed root drops the tree loaded before rather than keeping it.
TEST_F(XmlDomTest, AFailedLoadLeavesTheDocumentEmpty)
{
    CComPtr<IXMLDOMDocument> document = loaded(kDescription);
    VARIANT_BOOL success = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, loadFile(document, write("bad.xml", "<textstyle>"), &success));
    EXPECT_EQ(VARIANT_FALSE, success);
    EXPECT_FALSE(select(document, u"textstyle"));
    EXPECT_EQ(0, lengthOf(childrenOf(document)));
}

TEST_F(XmlDomTest, LoadsUpToTheSizeLimitAndNoFurther)
{
    const std::string open = "<a>";
    const std::string close = "</a>";
    // filler is sized so the file is exactly kMaxXmlDocumentBytes: the limit less the 3 bytes of
    // "<a>" and the 4 of "</a>". One "y" more puts it a byte over, which must fail.
    std::string filler(kMaxXmlDocumentBytes - open.size() - close.size(), 'x');
    CComPtr<IXMLDOMDocument> document = newDocument();
    VARIANT_BOOL success = VARIANT_FALSE;
    EXPECT_EQ(S_OK, loadFile(document, write("limit.xml", open + filler + close), &success));
    EXPECT_EQ(VARIANT_TRUE, success);
    EXPECT_EQ(S_FALSE, loadFile(document, write("over.xml", open + filler + "y" + close), &success));
    EXPECT_EQ(VARIANT_FALSE, success);
}

// The bytes go into a zero-based one-dimensional VT_UI1 array, copied in while its data is locked;
// VariantClear destroys the array after load. An empty string gives an array of zero elements.
HRESULT loadBytes(IXMLDOMDocument* document, const std::string& bytes, VARIANT_BOOL* success)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(source.parray, &data));
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    SafeArrayUnaccessData(source.parray);
    HRESULT hr = document->load(source, success);
    VariantClear(&source);
    return hr;
}

// The bytes of a file load as the file does: the declared encoding, the limit.
TEST_F(XmlDomTest, LoadsTheBytesOfAFileAsTheFile)
{
    CComPtr<IXMLDOMDocument> document = newDocument();
    VARIANT_BOOL success = VARIANT_FALSE;
    EXPECT_EQ(S_OK, loadBytes(document, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xFC\xDF</a>", &success));
    EXPECT_EQ(VARIANT_TRUE, success);
    EXPECT_EQ(u"\u00FC\u00DF", textOf(document));
    // 7 is the length of "<a>" plus "</a>", so the next document sits exactly at the limit. In the
    // loop, one byte over, zero bytes and an unclosed root each fail and leave no children, so the
    // tree loaded just before does not survive.
    const std::string filler(kMaxXmlDocumentBytes - 7, 'x');
    EXPECT_EQ(S_OK, loadBytes(document, "<a>" + filler + "</a>", &success));
    EXPECT_EQ(VARIANT_TRUE, success);
    for (const std::string& bytes : {"<a>" + filler + "y</a>", std::string(), std::string("<a>")}) {
        success = VARIANT_TRUE;
        EXPECT_EQ(S_FALSE, loadBytes(document, bytes, &success)) << bytes.size();
        EXPECT_EQ(VARIANT_FALSE, success);
        EXPECT_EQ(0, lengthOf(childrenOf(document)));
    }
    // A byte-array VARIANT whose parray is null is reported as a failed load, S_FALSE, not as an
    // invalid argument.
    VARIANT noArray;
    VariantInit(&noArray);
    noArray.vt = VT_ARRAY | VT_UI1;
    EXPECT_EQ(S_FALSE, document->load(noArray, &success));
}

// nested(2) yields "<n><n>deep</n></n>".
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    text += "deep";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

// lol0 is "lol" and each later entity is ten references to the one before, so lol9 expands to 10^9
// copies of "lol" from under a kilobyte. Only the document type is returned; callers add a root
// that references lol9.
std::string billionLaughs()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            text += "&lol" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text + "]>";
}

// 100 references of five characters each; with big at 100,000 characters they expand to
// 10,000,000.
std::string hundredBigReferences()
{
    std::string references;
    for (int i = 0; i < 100; ++i)
        references += "&big;";
    return references;
}

// The root after a document type declaring an entity of 100,000 characters and
// one of 100 references to it.
std::string withBigEntity(const std::string& root)
{
    // all expands to the same 10,000,000 characters as the hundred references, so a single short
    // reference in the root is enough to reach them.
    return "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'a') + "\"><!ENTITY all \"" +
           hundredBigReferences() + "\">]>" + root;
}

// e0 is "end" and each later entity refers to the one before, so entityChain(3) declares e0, e1
// "&e0;" and e2 "&e1;" and the root holds &e2;. The expansion is always just "end"; only the depth
// grows.
std::string entityChain(int length)
{
    std::string text = "<!DOCTYPE r [<!ENTITY e0 \"end\">";
    for (int i = 1; i < length; ++i)
        text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
    return text + "]><r>&e" + std::to_string(length - 1) + ";</r>";
}

// The fixed seed and multiply-add step give the same 4096 bytes on every run, each taken from the
// top eight bits of the state.
std::string binaryNoise()
{
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// A comment of "--" pairs between `open` and `close`, the whole file
// kMaxXmlDocumentBytes.
std::string dashesUpToTheSizeLimit(const std::string& open, const std::string& close)
{
    std::string text = open + "<!--";
    // A pair is added only while room stays for it, the closing "-->" and close, so with short
    // open and close the result stays within the limit. XML forbids "--" inside a comment, so the
    // text is malformed from its first pair on.
    while (text.size() + 2 + 3 + close.size() <= kMaxXmlDocumentBytes)
        text += "--";
    return text + "-->" + close;
}

// `count` attributes a0='value' a1='value' ..., each after a space.
std::string attributes(size_t count, const std::string& equals = "=", const std::string& value = "")
{
    // attributes(2) yields " a0='' a1=''"; passing "&#61;" as equals writes each '=' as a
    // character reference.
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + equals + "'" + value + "'";
    return text;
}

// One element with as many attributes as the size limit leaves room for.
std::string attributesUpToTheSizeLimit()
{
    std::string text = "<r";
    for (size_t i = 0;; ++i) {
        const std::string attribute = " a" + std::to_string(i) + "=''";
        // The 2 keeps room for the closing "/>"; names gain a digit at 10, 100 and so on, so each
        // attribute grows as i does.
        if (text.size() + attribute.size() + 2 > kMaxXmlDocumentBytes)
            return text + "/>";
        text += attribute;
    }
}

// Elements nested `levels` deep, each declaring `each` namespaces, around an
// element in the outermost one.
std::string namespacesInScope(size_t levels, size_t each)
{
    // namespacesInScope(2, 1) yields "<e xmlns:n0_0='urn:0'><e
    // xmlns:n1_0='urn:0'><n0_0:inner/></e></e>"; at the inner element levels times each
    // declarations are in force.
    std::string open;
    std::string close;
    for (size_t level = 0; level < levels; ++level) {
        open += "<e";
        for (size_t i = 0; i < each; ++i)
            open += " xmlns:n" + std::to_string(level) + "_" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
        open += ">";
        close += "</e>";
    }
    return open + "<n0_0:inner/>" + close;
}

// The text in UTF-16, little-endian after a byte-order mark; each '#' becomes
// U+3C3C, whose two bytes are those of '<'.
std::string utf16(const std::string& ascii)
{
    // utf16("<r") yields the bytes FF FE 3C 00 72 00: after the byte-order mark each ASCII
    // character is followed by a zero byte.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii)
        bytes += c == '#' ? std::string("\x3C\x3C") : std::string(1, c) + '\0';
    return bytes;
}

std::string repeated(const std::string& unit, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

enum class Outcome { Loads, Fails };

// name labels the case in failure messages, text is written to the file verbatim, and outcome
// picks which checks apply.
struct HostileFile {
    const char* name;
    std::string text;
    Outcome outcome;
};

// No hostile document may bring the content of this file into the tree.
const char* const kSecretText = "TOPSECRET";

TEST_F(XmlDomTest, HostileFilesLoadOrFailCleanly)
{
    // The text file and a DTD declaring leak with its content sit in the test directory, so both
    // absolute and relative references can reach them.
    std::string secret = write("secret.txt", kSecretText);
    std::string secretDtd = write("secret.dtd", std::string("<!ENTITY leak \"") + kSecretText + "\">");
    // Read together, the cases expect any internal subset to fail, even an empty one or a lone
    // comment, while a document type of a name alone or with an external identifier loads without
    // that subset being read. Limits are probed at and one past each constant, with variants that
    // must still be counted or must not be: values holding '<' or '>', UTF-16 characters whose
    // bytes match '<', and '=' in values or text.
    const HostileFile files[] = {
        {"empty", "", Outcome::Fails},
        {"declaration only", "<?xml version=\"1.0\"?>", Outcome::Fails},
        {"truncated", "<?xml version=\"1.0\"?><a><b>text</b", Outcome::Fails},
        {"truncated in a tag", "<a><b x=\"1", Outcome::Fails},
        {"mismatched tags", "<a><b></a></b>", Outcome::Fails},
        {"two roots", "<a/><b/>", Outcome::Fails},
        {"binary", binaryNoise(), Outcome::Fails},
        {"a comment full of -- up to the size limit", dashesUpToTheSizeLimit("<r>", "</r>"), Outcome::Fails},
        {"an entity's comment full of -- up to the size limit",
         dashesUpToTheSizeLimit("<!DOCTYPE r [<!ENTITY e \"", "\">]><r>&e;</r>"), Outcome::Fails},
        {"one -- in a comment", "<r><!-- a -- b --></r>", Outcome::Fails},
        {"an undeclared prefix, well-formed all the same", "<r><p:q/></r>", Outcome::Loads},
        {"nul inside", std::string("<a>x\0y</a>", 10), Outcome::Fails},
        {"bad utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xFF\xFE</a>", Outcome::Fails},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><a/>", Outcome::Fails},
        {"undeclared entity", "<a>&nothing;</a>", Outcome::Fails},
        {"nested 200 deep", nested(200), Outcome::Loads},
        {"nested 100000 deep", nested(100000), Outcome::Fails},
        {"billion laughs in text", billionLaughs() + "<r>&lol9;</r>", Outcome::Fails},
        {"billion laughs in an attribute", billionLaughs() + "<r a=\"&lol9;\"/>", Outcome::Fails},
        {"quadratic blowup in text", withBigEntity("<r>" + hundredBigReferences() + "</r>"), Outcome::Fails},
        {"quadratic blowup in an attribute", withBigEntity("<r a=\"" + hundredBigReferences() + "\"/>"),
         Outcome::Fails},
        {"quadratic blowup through an entity", withBigEntity("<r>&all;</r>"), Outcome::Fails},
        {"one big entity", withBigEntity("<r>&big;</r>"), Outcome::Fails},
        {"entity loop", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>", Outcome::Fails},
        {"entity chain 5 long", entityChain(5), Outcome::Fails},
        {"entity chain 5000 long", entityChain(5000), Outcome::Fails},
        {"external entity of a local file",
         "<!DOCTYPE r [<!ENTITY leak SYSTEM \"file://" + secret + "\">]><r>&leak;</r>", Outcome::Fails},
        {"external entity by relative path", "<!DOCTYPE r [<!ENTITY leak SYSTEM \"secret.txt\">]><r>&leak;</r>",
         Outcome::Fails},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretDtd + "\"> %p;]><r>&leak;</r>", Outcome::Fails},
        {"external DTD of a local file", "<!DOCTYPE r SYSTEM \"" + secretDtd + "\"><r>&leak;</r>", Outcome::Loads},
        {"DTD with a network reference", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>ok</r>",
         Outcome::Loads},
        {"parameter entity with a network reference",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/p.dtd\"> %p;]><r>ok</r>", Outcome::Fails},
        {"as many attributes as a start tag may have", "<r" + attributes(kMaxXmlAttributes) + "/>", Outcome::Loads},
        {"one attribute more", "<r" + attributes(kMaxXmlAttributes + 1) + "/>", Outcome::Fails},
        {"one element with as many attributes as fit in the size limit", attributesUpToTheSizeLimit(), Outcome::Fails},
        {"one attribute more, each value holding a '>'", "<r" + attributes(kMaxXmlAttributes + 1, "=", ">") + "/>",
         Outcome::Fails},
        {"one attribute more, each value holding a '<'", "<r" + attributes(kMaxXmlAttributes + 1, "=", "<") + "/>",
         Outcome::Fails},
        {"one attribute more in UTF-16, each value a character of two '<' bytes",
         utf16("<r" + attributes(kMaxXmlAttributes + 1, "=", "#") + "/>"), Outcome::Fails},
        {"as many attributes as a start tag may have in UTF-16", utf16("<r" + attributes(kMaxXmlAttributes, "=", "#") + "/>"),
         Outcome::Loads},
        {"an '=' in a value is no attribute", "<r" + attributes(kMaxXmlAttributes, "=", "a=b") + "/>", Outcome::Loads},
        {"an '=' in text is no attribute", "<r>" + std::string(2 * kMaxXmlAttributes, '=') + "</r>", Outcome::Loads},
        {"an entity's start tag with one attribute more",
         "<!DOCTYPE r [<!ENTITY e \"<e" + attributes(kMaxXmlAttributes + 1) + "/>\">]><r>&e;</r>", Outcome::Fails},
        {"an entity's start tag with one attribute more, written with character references",
         "<!DOCTYPE r [<!ENTITY e \"&#60;e" + attributes(kMaxXmlAttributes + 1, "&#61;") + "/>\">]><r/>",
         Outcome::Fails},
        {"an attribute default", "<!DOCTYPE r [<!ATTLIST r d CDATA 'v'>]><r/>", Outcome::Fails},
        {"entities expanding to nothing",
         "<!DOCTYPE r [<!ENTITY e \"\"><!ENTITY n \"&e;&e;&e;\">]><r a=\"&n;&n;\">&n;&n;</r>", Outcome::Fails},
        {"attributes of type ID", "<!DOCTYPE r [<!ATTLIST r a ID #IMPLIED><!ATTLIST r b ID #IMPLIED>]><r a='x'/>",
         Outcome::Fails},
        {"an enumerated attribute type", "<!DOCTYPE r [<!ATTLIST r a (x|y|z) #IMPLIED>]><r a='x'/>", Outcome::Fails},
        {"a NOTATION attribute type", "<!DOCTYPE r [<!ATTLIST r a NOTATION (x|y) #IMPLIED>]><r/>", Outcome::Fails},
        {"an element declaration", "<!DOCTYPE r [<!ELEMENT r (a|b)*>]><r/>", Outcome::Fails},
        {"a notation declaration", "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\">]><r/>", Outcome::Fails},
        {"a parameter entity declaring an entity", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r>&e;</r>",
         Outcome::Fails},
        {"declarations in UTF-16", utf16("<!DOCTYPE r [<!ENTITY e 'x'><!ELEMENT r ANY>]><r>&e;</r>"), Outcome::Fails},
        {"declarations after an external identifier", "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ELEMENT r ANY>]><r/>",
         Outcome::Fails},
        {"declarations after white space", "<!DOCTYPE r \n\t [<!ELEMENT r ANY>]><r/>", Outcome::Fails},
        {"an empty internal subset", "<!DOCTYPE r []><r/>", Outcome::Fails},
        {"an internal subset of a comment alone", "<!DOCTYPE r [<!-- c -->]><r/>", Outcome::Fails},
        {"a document type of a name alone", "<!DOCTYPE r><r>ok</r>", Outcome::Loads},
        {"a document type of a name alone in UTF-16", utf16("<!DOCTYPE r ><r>ok</r>"), Outcome::Loads},
        {"a document type with a public identifier", "<!DOCTYPE r PUBLIC \"-//x//r\" \"r.dtd\"><r>ok</r>",
         Outcome::Loads},
        {"as many namespace declarations in force as allowed", namespacesInScope(4, kMaxXmlNamespacesInScope / 4),
         Outcome::Loads},
        {"one namespace declaration in force more", namespacesInScope(kMaxXmlNamespacesInScope + 1, 1), Outcome::Fails},
        {"a namespace declared on each of many siblings",
         "<r>" + repeated("<s xmlns='urn:s'/>", 4 * kMaxXmlNamespacesInScope) + "</r>", Outcome::Loads},
        {"xinclude", "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secret +
                         "\" parse=\"text\"/></r>",
         Outcome::Loads},
    };
    // Each case loads into a new document from the same file name, rewritten each time;
    // SCOPED_TRACE tags any failure with the case's name.
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.name);
        CComPtr<IXMLDOMDocument> document = newDocument();
        VARIANT_BOOL success = VARIANT_FALSE;
        HRESULT hr = loadFile(document, write("hostile.xml", file.text), &success);
        // A failing case must report S_FALSE with a false flag and leave the document without
        // children; a loading one only has to succeed.
        if (file.outcome == Outcome::Fails) {
            EXPECT_EQ(S_FALSE, hr);
            EXPECT_EQ(VARIANT_FALSE, success);
            EXPECT_EQ(0, lengthOf(childrenOf(document)));
        } else {
            EXPECT_EQ(S_OK, hr);
            EXPECT_EQ(VARIANT_TRUE, success);
        }
        // Failed loads leave empty text, so this search matters for the cases that load, such as
        // the external DTD and XInclude ones.
        EXPECT_EQ(std::string::npos, wideToUtf8(textOf(document)).find(kSecretText));
    }
}

// Documents about which libxml2 has something to say outside the parser's own
// checks: bytes its decoder refuses, declarations its validity checks dislike.
std::vector<std::string> documentsLibxmlComplainsAbout()
{
    // substr(2) drops the byte-order mark the second utf16 call adds, so only one mark leads; the
    // two raw bytes sit between the UTF-16 "<r>" and "x</r>".
    return {
        utf16("<r>") + std::string("\x00\xD8", 2) + utf16("x</r>").substr(2),
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x81</r>",
        "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r>\x8E\xFF\xFF</r>",
        "<!DOCTYPE r [<!ATTLIST r a ID #IMPLIED><!ATTLIST r b ID #IMPLIED><!ATTLIST r c ID #IMPLIED>]><r/>",
    };
}

// What the process writes to its standard error (the descriptor) while `run`
// runs, caught in the file at `path`.
std::string standardErrorDuring(const std::string& path, const std::function<void()>& run)
{
    // The stdio buffer is flushed first so earlier output stays out of the file. dup keeps the
    // original descriptor 2, dup2 points descriptor 2 at the file and the extra descriptor is
    // closed; after run the buffer is flushed again and the original restored, so writes through
    // the stderr stream and straight to the descriptor are both caught.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int caught = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_LE(0, saved);
    EXPECT_LE(0, caught);
    dup2(caught, STDERR_FILENO);
    close(caught);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(XmlDomTest, LibxmlWritesNothingToStandardError)
{
    // Every noisy document must fail to load, and the captured output must be empty.
    const std::string written = standardErrorDuring((dir_ / "stderr.txt").string(), [&] {
        for (const std::string& text : documentsLibxmlComplainsAbout()) {
            VARIANT_BOOL success = VARIANT_TRUE;
            EXPECT_EQ(S_FALSE, loadFile(newDocument(), write("noisy.xml", text), &success));
        }
    });
    EXPECT_EQ("", written);
}

// The context pointer is the counter the test installed with the handler; the error record is
// ignored.
void countError(void* count, xmlErrorPtr)
{
    ++*static_cast<int*>(count);
}

// The format and its arguments are ignored; only the call is counted.
void countMessage(void* count, const char*, ...)
{
    ++*static_cast<int*>(count);
}

// The thread's libxml2 structured and generic handlers are set to counters before the loads.
// Afterwards neither counter may have moved, and the same handlers with the same contexts must
// still be installed, so a load neither reports to them nor leaves them replaced.
TEST_F(XmlDomTest, TheThreadsLibxmlHandlersHearNothingOfALoadAndStay)
{
    int errors = 0;
    int messages = 0;
    xmlSetStructuredErrorFunc(&errors, countError);
    xmlSetGenericErrorFunc(&messages, countMessage);
    for (const std::string& text : documentsLibxmlComplainsAbout()) {
        VARIANT_BOOL success = VARIANT_TRUE;
        EXPECT_EQ(S_FALSE, loadFile(newDocument(), write("noisy.xml", text), &success));
    }
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0, messages);
    EXPECT_TRUE(xmlStructuredError == countError && xmlStructuredErrorContext == &errors);
    EXPECT_TRUE(xmlGenericError == countMessage && xmlGenericErrorContext == &messages);
    // Removing the handlers keeps later code on this thread from calling into counters that live
    // on this test's stack.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

} // namespace
