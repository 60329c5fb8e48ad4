/*
 * Tests XmlDocument and XmlNode: loading plain and scrambled description files, choosing a root,
 * walking children, selecting by pattern, and reading text and numbers. Most tests use the
 * XmlFilesTest fixture, which writes files into a private folder and lists any temporary files
 * left there. ProbedXmlDocuments also registers its own factory for the platform's DOM document
 * class. Each load then goes through a ProbedDocument, which records the path or bytes it is
 * handed and can fail one chosen call. A scrambled file is expected to reach the document as bytes
 * in memory, and a failed load to leave an invalid root and no temporary file.
 */
#include "effectspecs/xmldocument.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comobject.h"
#include "tests/effectspecs/xmlfiles.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

const std::string kProperties = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- about these properties -->
<properties>
  <!-- the colours -->
  <colour red="#ff0000" empty="" half="2.5"/>
  <title>  Hello  </title>
  <empty/>
  <param name="a" value="1"/>
  <param name="b" value="2"/>
  <note>text <b>bold</b> tail</note>
</properties>
)";

const std::string kTextStyle = R"(<?xml version="1.0"?><textstyle><font size="12"/></textstyle>)";

// The node's name, text and children, the way a reader walks them.
std::string dump(XmlNode node)
{
    std::string text = wideToUtf8(node.name()) + "[" + wideToUtf8(node.text()) + "]";
    if (node.isEmpty())
        return text;
    text += "{";
    for (int i = 0; i < node.childCount(); ++i)
        text += dump(node.child(i)) + ",";
    return text + "}";
}

class XmlDocuments : public XmlFilesTest {
protected:
    // Writes kProperties as it stands; the root of that file has seven children: the comment,
    // colour, title, empty, two param elements and note.
    std::u16string properties() const { return write("properties.xml", kProperties); }
};

TEST_F(XmlDocuments, PlainAndScrambledFilesLoadToTheSameTree)
{
    const std::u16string plain = properties();
    std::string error;
    // scrambleXml writes a scrambled copy of the plain file, and its error text is shown if it
    // fails.
    ASSERT_TRUE(scrambleXml(plain, at("scrambled.xml"), error)) << error;
    XmlDocument fromPlain(plain);
    XmlDocument fromScrambled(at("scrambled.xml"));
    ASSERT_TRUE(fromPlain.root.valid());
    // In the expected tree, title's surrounding spaces are dropped from its text, and the root's
    // text joins the texts of all its descendants.
    EXPECT_EQ("properties[Hello  text bold tail]{#comment[the colours],colour[]{},title[Hello]{#text[Hello]{},},"
              "empty[]{},param[]{},param[]{},note[text bold tail]{#text[text]{},b[bold]{#text[bold]{},},"
              "#text[tail]{},},}",
              dump(fromPlain.root));
    EXPECT_EQ(dump(fromPlain.root), dump(fromScrambled.root));
    // select takes the first match, so param gives the one named a, whose value attribute reads 1.
    EXPECT_EQ(u"1", fromScrambled.root.select("param").select(u"@value").text());
    // The folder is also the temporary folder, so an empty list means the load left no temporary
    // file behind.
    EXPECT_TRUE(temporaryFiles().empty());
}

// A scrambled description is read in memory: without a usable temporary
// folder it still loads, never as a description that sets nothing.
TEST_F(XmlDocuments, AScrambledFileLoadsWithoutATemporaryFolder)
{
    const std::u16string plain = properties();
    std::string error;
    ASSERT_TRUE(scrambleXml(plain, at("scrambled.xml"), error)) << error;
    const std::string notAFolder = wideToUtf8(write("file", "not a folder"));
    // Each case points TMPDIR at a path that cannot serve as a folder: one that does not exist,
    // and a regular file.
    const struct {
        const char* name;
        std::string tmpdir;
    } cases[] = {
        {"a folder that does not exist", folder.path() + "missing"},
        {"a file in the folder's place", notAFolder},
    };
    for (const auto& c : cases) {
        // TMPDIR is restored when each iteration ends.
        ScopedEnv tmpdir("TMPDIR", c.tmpdir.c_str());
        XmlDocument fromScrambled(at("scrambled.xml"));
        // The plain file is loaded again in each iteration, so both trees are built under the same
        // TMPDIR.
        EXPECT_EQ(dump(XmlDocument(plain).root), dump(fromScrambled.root)) << c.name;
    }
}

// A document of the platform's class that reports what the loader hands it and
// can fail a chosen call.
struct DocumentProbe {
    // Which call ProbedDocument should fail; None lets every call through. Create is checked by
    // the factory, the others by the document.
    enum class Call { None, Create, Async, Validate, ResolveExternals, Load };
    Call failing = Call::None;
    // The file named, or the bytes handed over.
    std::u16string source;
    std::string bytes;
};

// Forwards each shown member to the real document, except that load records what it receives and
// the chosen call's result is turned into a failure.
class ProbedDocument final : public ComObject<ProbedDocument, IXMLDOMDocument> {
public:
    using AlsoAnswers = InterfaceList<IXMLDOMNode>;

    ProbedDocument(DocumentProbe& probe, CComPtr<IXMLDOMDocument> real) : probe(probe), real(std::move(real)) {}

    HRESULT get_nodeName(BSTR* name) override { return real->get_nodeName(name); }
    HRESULT get_nodeType(DOMNodeType* type) override { return real->get_nodeType(type); }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override { return real->get_childNodes(children); }
    HRESULT get_text(BSTR* text) override { return real->get_text(text); }
    HRESULT selectNodes(BSTR pattern, IXMLDOMNodeList** nodes) override { return real->selectNodes(pattern, nodes); }
    HRESULT selectSingleNode(BSTR pattern, IXMLDOMNode** node) override
    {
        return real->selectSingleNode(pattern, node);
    }
    HRESULT load(VARIANT source, VARIANT_BOOL* success) override
    {
        void* data = nullptr;
        // A path arrives as a BSTR; bytes arrive as a byte SAFEARRAY whose length is the element
        // count of its first bound.
        if (source.vt == VT_BSTR) {
            probe.source = std::u16string(source.bstrVal, SysStringLen(source.bstrVal));
        } else if (source.vt == (VT_ARRAY | VT_UI1) && SUCCEEDED(SafeArrayAccessData(source.parray, &data))) {
            probe.bytes.assign(static_cast<const char*>(data), source.parray->rgsabound[0].cElements);
            // Access is released right after copying, so the array is back in its normal state for
            // the real load.
            SafeArrayUnaccessData(source.parray);
        }
        // A failing load returns E_FAIL without calling the real load, so success is left unset.
        return probe.failing == DocumentProbe::Call::Load ? E_FAIL : real->load(source, success);
    }
    // The real setter runs first even when this is the failing call, so only the result the loader
    // sees changes.
    HRESULT put_async(VARIANT_BOOL async) override { return answer(DocumentProbe::Call::Async, real->put_async(async)); }
    HRESULT put_validateOnParse(VARIANT_BOOL validate) override
    {
        return answer(DocumentProbe::Call::Validate, real->put_validateOnParse(validate));
    }
    HRESULT put_resolveExternals(VARIANT_BOOL resolve) override
    {
        return answer(DocumentProbe::Call::ResolveExternals, real->put_resolveExternals(resolve));
    }

private:
    // Replaces a real result with E_FAIL when call is the one chosen to fail.
    HRESULT answer(DocumentProbe::Call call, HRESULT realResult) const
    {
        return probe.failing == call ? E_FAIL : realResult;
    }

    // The fixture's probe, shared with the factory and the test body.
    DocumentProbe& probe;
    CComPtr<IXMLDOMDocument> real;
};

class ProbedXmlDocuments : public XmlDocuments {
protected:
    // Declared before probedClass, so it is built before the factory can use it and destroyed only
    // after the registration ends.
    DocumentProbe probe;
    // While the fixture lives, creating CLSID_DOMDocument yields a ProbedDocument wrapped around a
    // real document from createDomDocument. A Create failure returns E_OUTOFMEMORY before any real
    // document is made.
    ScopedClassRegistration probedClass{CLSID_DOMDocument, [this](IUnknown* outer, REFIID riid, void** object) {
                                            if (probe.failing == DocumentProbe::Call::Create)
                                                return E_OUTOFMEMORY;
                                            CComPtr<IXMLDOMDocument> real;
                                            HRESULT hr = createDomDocument(outer, IID_IXMLDOMDocument,
                                                                           reinterpret_cast<void**>(&real));
                                            if (FAILED(hr))
                                                return hr;
                                            CComPtr<IXMLDOMDocument> probed(new ProbedDocument(probe, real));
                                            // The caller receives the requested interface from the
                                            // wrapper; the local pointer drops its own reference
                                            // on return.
                                            return probed->QueryInterface(riid, object);
                                        }};
};

TEST_F(ProbedXmlDocuments, APlainFileLoadsByItsOwnPath)
{
    const std::u16string plain = properties();
    XmlDocument document(plain);
    EXPECT_TRUE(document.root.valid());
    // The plain file reaches the document by its own path, not as bytes.
    EXPECT_EQ(plain, probe.source);
}

// The descrambled text never lies on disk, where others could read or swap it.
TEST_F(ProbedXmlDocuments, AScrambledFileReachesTheDocumentAsItsDescrambledBytes)
{
    const std::u16string scrambled = writeScrambled("scrambled.xml", kProperties);
    XmlDocument document(scrambled);
    EXPECT_TRUE(document.root.valid());
    // The descrambled bytes equal the original text byte for byte, and no path is handed over.
    EXPECT_EQ(kProperties, probe.bytes);
    EXPECT_EQ(u"", probe.source);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ProbedXmlDocuments, AFailureOfTheDocumentLeavesTheRootEmptyAndNoCopyBehind)
{
    const std::u16string scrambled = writeScrambled("scrambled.xml", kProperties);
    using Call = DocumentProbe::Call;
    // Each document call in turn: a first load succeeds with nothing failing, then a second load
    // into the same document fails on that call.
    for (Call call : {Call::Create, Call::Async, Call::Validate, Call::ResolveExternals, Call::Load}) {
        // The trace shows the enum's number, from 1 for Create up to 5 for Load.
        SCOPED_TRACE(static_cast<int>(call));
        probe.failing = Call::None;
        XmlDocument document(scrambled);
        ASSERT_TRUE(document.root.valid());
        // Fetches the child list, so the earlier load leaves cached children that the failed load
        // is expected to drop.
        document.root.childCount();
        probe.failing = call;
        EXPECT_FALSE(document.load(scrambled, nullptr));
        EXPECT_FALSE(document.root.valid()) << "nothing of the earlier load stays";
        EXPECT_EQ(0, document.root.childCount());
        // A missing colour node yields the default 7.
        EXPECT_EQ(7, document.root.select("colour").toLong(7));
        // After the failed load, selectRoot has no document to search.
        EXPECT_FALSE(document.selectRoot(nullptr));
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

TEST_F(XmlDocuments, TheRootIsTheElementAskedFor)
{
    const std::u16string style = write("style.xml", kTextStyle);
    // The second argument names the root element.
    XmlDocument textStyle(style, u"textstyle");
    EXPECT_EQ(u"textstyle", textStyle.root.name());
    // selectRoot takes a path with a leading slash, where load takes a bare element name.
    EXPECT_TRUE(textStyle.selectRoot(u"/textstyle"));
    EXPECT_EQ(u"textstyle", textStyle.root.name());
    EXPECT_FALSE(textStyle.selectRoot(nullptr)) << "the default root is /properties";
    // A failed selectRoot leaves the root invalid rather than keeping the earlier one.
    EXPECT_FALSE(textStyle.root.valid());

    // Without a root name, the default properties root is sought, and this file lacks it.
    XmlDocument wrongRoot(style);
    EXPECT_FALSE(wrongRoot.root.valid());
    EXPECT_FALSE(wrongRoot.load(style, u"TextStyle")) << "names match case by case";
    EXPECT_TRUE(wrongRoot.load(style, u"textstyle"));
}

TEST_F(XmlDocuments, ALaterLoadOrRootSelectionStartsFromTheNewRoot)
{
    XmlDocument document(properties());
    ASSERT_EQ(7, document.root.childCount());
    // Loading into the same document replaces the root, and its child list is fetched anew.
    ASSERT_TRUE(document.load(write("other.xml", "<?xml version=\"1.0\"?><properties><a/></properties>"), nullptr));
    EXPECT_EQ(1, document.root.childCount()) << "not the children of the earlier file's root";

    // Narrows the root's list to b elements, of which there are none.
    document.root.selectNodes(u"b");
    ASSERT_EQ(0, document.root.childCount());
    // A fresh root from selectRoot starts without the earlier selection's list.
    ASSERT_TRUE(document.selectRoot(u"/properties"));
    EXPECT_EQ(1, document.root.childCount());
}

TEST_F(XmlDocuments, NumberTexts)
{
    // Each text appears both as an attribute and as an element text. asLong and asDouble are what
    // every reader returns; the -99 default never comes back, since every node here exists.
    struct Case {
        const char* text;
        LONG asLong;
        double asDouble;
    } cases[] = {
        {"#ff0000", 16711680, 0.0},
        {"#FFFFFFFF", -1, 0.0},
        {"#", 0, 0.0},
        {"#xyz", 0, 0.0},
        {"42abc", 42, 42.0},
        {"-7", -7, -7.0},
        {"", 0, 0.0},
        {"2.5", 2, 2.5},
        {"abc", 0, 0.0},
        {"  12  ", 12, 12.0},
        {"+3.25", 3, 3.25},
        {".5", 0, 0.5},
        {"1e3", 1, 1000.0},
        {"2,5", 2, 2.0},
        {"99999999999", 2147483647, 99999999999.0},
    };
    std::string xml = "<?xml version=\"1.0\"?><properties>";
    for (const Case& c : cases)
        xml += std::string("<n v=\"") + c.text + "\">" + c.text + "</n>";
    XmlDocument document(write("numbers.xml", xml + "</properties>"));
    // One n element per case, so child i matches cases[i].
    ASSERT_EQ(static_cast<int>(std::size(cases)), document.root.childCount());
    // Traced results: #ff0000 reads as hex, 16711680; #FFFFFFFF wraps to -1 as a LONG; 42abc and
    // 2,5 stop at the first character that does not fit; 2.5 gives 2 as an integer but 2.5 as a
    // double; 1e3 gives 1 and 1000.0; 99999999999 clamps to 2147483647 as an integer.
    for (int i = 0; i < document.root.childCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        for (const XmlNode& node : {document.root.child(i).select(u"@v"), document.root.child(i)}) {
            EXPECT_EQ(c.asLong, node.toLong(-99));
            EXPECT_EQ(c.asLong, node.toInt(-99));
            EXPECT_EQ(c.asDouble, node.toDouble(-99.0));
            // The float result equals the double result narrowed to float.
            EXPECT_EQ(static_cast<float>(c.asDouble), node.toFloat(-99.0f));
        }
    }
}

TEST_F(XmlDocuments, ANumberTextOverTheByteLimitOfTheCodePageReadsAsZero)
{
    // Exactly kMaxNumberTextBytes ASCII characters, and so as many bytes, which still parse; one
    // more character and the text reads as zero.
    const std::u16string fits = u"2.5" + std::u16string(kMaxNumberTextBytes - 3, u'0');
    EXPECT_EQ(2.5, wideToDouble(fits.c_str()));
    EXPECT_EQ(0.0, wideToDouble((fits + u"0").c_str()));
    // 133 characters: 263 bytes in UTF-8, 133 in code page 1252.
    const std::u16string accented = u"2.5" + std::u16string(130, u'\u00E9');
    // In the default UTF-8 code page, the 263 bytes exceed the limit.
    EXPECT_EQ(0.0, wideToDouble(accented.c_str()));
    {
        // In code page 1252 the same text is 133 bytes and fits.
        ScopedEnv page("KX_CODEPAGE", "1252");
        EXPECT_EQ(2.5, wideToDouble(accented.c_str()));
    }
    // A null text reads as zero.
    EXPECT_EQ(0.0, wideToDouble(nullptr));

    XmlDocument document(
        write("long.xml", "<?xml version=\"1.0\"?><properties a=\"" + wideToUtf8(accented) + "\"/>"));
    // Through a node, the long text reads as 0.0 rather than the default 1.0, while toLong still
    // reads its leading 2.
    EXPECT_EQ(0.0, document.root.select("@a").toDouble(1.0));
    EXPECT_EQ(2, document.root.select("@a").toLong(1));
}

// Makes the process use a locale that writes numbers with a decimal comma for
// the object's lifetime: an installed one, or one compiled into the folder.
class CommaDecimalLocale {
public:
    // Keeps a copy of the current locale name, because later setlocale calls may overwrite the
    // string it returns.
    explicit CommaDecimalLocale(const std::string& folder) : saved(std::setlocale(LC_ALL, nullptr))
    {
        if (use())
            return;
        // No installed locale had a decimal comma, so de_DE is compiled into the folder, with
        // localedef's output silenced.
        const std::string compile = "localedef -i de_DE -f UTF-8 " + folder + "de_DE.UTF-8 >/dev/null 2>&1";
        // -1 means the command could not be run at all. A failing localedef still goes on, and
        // use() then finds nothing.
        if (std::system(compile.c_str()) == -1)
            return;
        // LOCPATH points setlocale at the compiled locale, and the ScopedEnv undoes this when the
        // object goes.
        localePath = std::make_unique<ScopedEnv>("LOCPATH", folder.c_str());
        use();
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    // Restores the saved locale; LOCPATH is restored afterwards, since localePath is destroyed
    // after this body runs.
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved.c_str()); }

    // True when the process's current locale uses a comma as its decimal point.
    bool active() const { return *std::localeconv()->decimal_point == ','; }

private:
    bool use()
    {
        // Tries common German and French locale names; setlocale returns null for a locale that is
        // not installed.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_ALL, name) && active())
                return true;
        return false;
    }

    std::string saved;
    std::unique_ptr<ScopedEnv> localePath;
};

TEST_F(XmlDocuments, NumbersReadTheSameInAnyProcessLocale)
{
    // Loaded before the locale changes; the numbers are read afterwards.
    XmlDocument document(write("half.xml", "<?xml version=\"1.0\"?><properties half=\"2.5\" comma=\"2,5\"/>"));
    CommaDecimalLocale comma(folder.path());
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    // Confirms that the switch took effect: atof now stops at the dot.
    ASSERT_EQ(2.0, std::atof("2.5")) << "the C library now reads a decimal comma";
    EXPECT_EQ(2.5, wideToDouble(u"2.5"));
    EXPECT_EQ(2.5, document.root.select("@half").toDouble(0.0));
    EXPECT_EQ(2.5f, document.root.select("@half").toFloat(0.0f));
    // The comma still ends the number, so parsing does not follow the process locale.
    EXPECT_EQ(2.0, document.root.select("@comma").toDouble(0.0));
}

TEST_F(XmlDocuments, AMissingNodeGivesTheDefaultAndAnEmptyOneItsEmptyValue)
{
    XmlDocument document(properties());
    const XmlNode colour = document.root.select("colour");
    // Three kinds of missing node: an absent attribute, an absent element and a
    // default-constructed node. Each gives the default passed, or empty text when no default is
    // passed.
    for (const XmlNode& missing : {colour.select("@none"), document.root.select("none"), XmlNode()}) {
        EXPECT_FALSE(missing.valid());
        EXPECT_EQ(u"dflt", missing.text(u"dflt"));
        EXPECT_EQ(u"", missing.text());
        EXPECT_EQ("dflt", missing.textA("dflt"));
        EXPECT_EQ("dflt", missing.textA(u"dflt"));
        EXPECT_EQ("", missing.textA());
        // A null wide default gives an empty string.
        EXPECT_EQ("", missing.textA(static_cast<const OLECHAR*>(nullptr)));
        EXPECT_EQ(1.5, missing.toDouble(1.5));
        EXPECT_EQ(1.5f, missing.toFloat(1.5f));
        EXPECT_EQ(7, missing.toLong(7));
        EXPECT_EQ(7, missing.toInt(7));
    }
    // An empty attribute and an empty element both exist, so they read as empty text and zero and
    // never take the default.
    for (const XmlNode& empty : {colour.select("@empty"), document.root.select("empty")}) {
        EXPECT_TRUE(empty.valid());
        EXPECT_EQ(u"", empty.text(u"dflt"));
        EXPECT_EQ("", empty.textA("dflt"));
        EXPECT_EQ("", empty.textA(u"dflt"));
        EXPECT_EQ(0.0, empty.toDouble(1.5));
        EXPECT_EQ(0.0f, empty.toFloat(1.5f));
        EXPECT_EQ(0, empty.toLong(7));
        EXPECT_EQ(0, empty.toInt(7));
    }
    EXPECT_EQ(u"Hello", document.root.select("title").text(u"dflt"));
}

TEST_F(XmlDocuments, NarrowTextKeepsEveryCharacter)
{
    std::u16string longText;
    // 1200 characters: a CJK ideograph, e with acute and a, repeated 400 times.
    for (int i = 0; i < 400; ++i)
        longText += u"\u65E5\u00E9a";
    XmlDocument document(
        write("narrow.xml", "<?xml version=\"1.0\"?><properties><t>" + wideToUtf8(longText) + "</t></properties>"));
    const XmlNode text = document.root.select("t");
    std::string expected;
    // When narrowed, the ideograph has no single byte and becomes ?, the accented letter becomes
    // the byte E9 hex, and none of the 1200 characters is cut off.
    for (int i = 0; i < 400; ++i)
        expected += "?\xE9" "a";
    EXPECT_EQ(expected, text.textA());
    EXPECT_EQ(expected, text.textA(u"dflt"));

    const std::u16string longDefault(300, u'x');
    // A 300-character default is cut to kMaxNarrowedDefault characters when narrowed.
    EXPECT_EQ(std::string(XmlNode::kMaxNarrowedDefault, 'x'), document.root.select("none").textA(longDefault.c_str()));
}

TEST_F(XmlDocuments, NodesKeepTheirDocumentAliveAndCopiesKeepTheirOwnLists)
{
    auto document = std::make_unique<XmlDocument>(properties());
    XmlNode root = document->root;
    XmlNode params = root;
    params.selectNodes(u"param");
    // The document is gone, yet the nodes copied from it still read its tree.
    document.reset();

    EXPECT_EQ(7, root.childCount());
    EXPECT_EQ(2, params.childCount());
    EXPECT_EQ(u"b", params.child(1).select("@name").text());
    XmlNode copy = params;
    // fetchChildren replaces only the copy's list, giving it all seven children; params keeps its
    // two.
    copy.fetchChildren();
    EXPECT_EQ(7, copy.childCount());
    EXPECT_EQ(2, params.childCount());
    copy = root.select("note");
    // Self-assignment keeps the node and its list intact.
    copy = copy;
    EXPECT_EQ(u"text bold tail", copy.text());
    // note has three children: its text, b and the tail text.
    EXPECT_EQ(3, copy.childCount());
}

TEST_F(XmlDocuments, ChildrenAreEveryNodeTheDocumentGives)
{
    XmlDocument document(properties());
    XmlNode& root = document.root;
    // Comments count as children, so the comment before colour is child 0.
    ASSERT_EQ(7, root.childCount());
    const XmlNode comment = root.child(0);
    EXPECT_TRUE(comment.valid());
    EXPECT_TRUE(comment.isEmpty());
    EXPECT_EQ(u"#comment", comment.name());
    EXPECT_EQ(u"the colours", comment.text());
    EXPECT_FALSE(comment.select("colour").valid());
    EXPECT_FALSE(root.child(1).isEmpty());
    // Indexes outside 0 to 6 give an invalid node.
    EXPECT_FALSE(root.child(7).valid());
    EXPECT_FALSE(root.child(-1).valid());
    EXPECT_FALSE(root.select("note").child(0).isEmpty()) << "a text node is not empty";
    EXPECT_FALSE(root.select("colour").select("@red").isEmpty());

    // selectNodes returns the node itself after replacing its child list with the matches.
    EXPECT_EQ(&root, &root.selectNodes(u"param"));
    ASSERT_EQ(2, root.childCount());
    EXPECT_EQ(u"a", root.child(0).select(u"@name").text());
    root.selectNodes(u"none");
    EXPECT_EQ(0, root.childCount());
    root.selectNodes(u"not/understood");
    EXPECT_EQ(7, root.childCount()) << "a failed selection leaves no list, so the children count";
    root.selectNodes(u"param");
    // fetchChildren restores the full child list after a selection.
    root.fetchChildren();
    EXPECT_EQ(7, root.childCount());

    EXPECT_FALSE(root.select("not/understood").valid());
    // A null pattern selects nothing.
    EXPECT_FALSE(root.select(static_cast<const char*>(nullptr)).valid());
    EXPECT_FALSE(root.select("Title").valid()) << "names match case by case";
}

TEST_F(XmlDocuments, AnEmptyNodeHasNothingBelowIt)
{
    XmlNode empty;
    EXPECT_FALSE(empty.valid());
    // A default node counts as empty, and every query on it gives nothing.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(u"", empty.name());
    EXPECT_FALSE(empty.select("a").valid());
    EXPECT_FALSE(empty.select(u"@a").valid());
    // selectNodes still returns the node itself.
    EXPECT_EQ(&empty, &empty.selectNodes(u"a"));
    empty.fetchChildren();
    EXPECT_EQ(0, empty.childCount());
    EXPECT_FALSE(empty.child(0).valid());
}

TEST_F(XmlDocuments, ANarrowPatternIsInTheProcessCodePage)
{
    const std::u16string file =
        write("cafe.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><properties caf\xC3\xA9=\"1\"/>");
    XmlDocument document(file);
    // By default a narrow pattern is read as UTF-8, so the two bytes for e acute match the
    // attribute name.
    EXPECT_EQ(1, document.root.select("@caf\xC3\xA9").toLong(0));
    // With code page 1252 the same letter is the single byte E9; KX_CODEPAGE stays set until the
    // test ends.
    ScopedEnv page("KX_CODEPAGE", "1252");
    EXPECT_EQ(1, document.root.select("@caf\xE9").toLong(0));
}

TEST_F(XmlDocuments, APathOutsideAsciiLoadsTheFileItNames)
{
    // A decoy file with no title element, so a load that reached some file other than the one
    // named would fail the title checks.
    write("-.xml", "<?xml version=\"1.0\"?><properties decoy=\"1\"/>");
    std::string error;
    // The scrambled file has a two-byte UTF-8 name, and so does the plain one below.
    ASSERT_TRUE(scrambleXml(properties(), at("\xC3\xBC.xml"), error)) << error;
    XmlDocument scrambled(at("\xC3\xBC.xml"));
    EXPECT_TRUE(scrambled.root.select("title").valid());
    write("\xC3\xA4.xml", kProperties);
    XmlDocument plain(at("\xC3\xA4.xml"));
    EXPECT_TRUE(plain.root.select("title").valid());
}

// No hostile document may bring the content of this file into the tree.
const char* const kSecretText = "TOPSECRET";

// Builds depth nested n elements inside properties; the test expects 200 levels to load and 100000
// to be refused.
std::string nested(int depth)
{
    std::string text = "<?xml version=\"1.0\"?><properties>";
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text + "</properties>";
}

// Produces repeatable pseudo-random bytes from a 32-bit linear congruential step with a fixed
// seed, so each run gets the same noise. The unsigned arithmetic wraps, and the top byte of the
// state is taken each time.
std::string noise(size_t length)
{
    std::string bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST_F(XmlDocuments, HostileFilesLoadOrFailCleanlyInEitherForm)
{
    // The secret file's path in UTF-8, used in the external entity's URL.
    const std::string secret = wideToUtf8(write("secret.txt", kSecretText));
    // Descrambles to garbage, in either form.
    std::string otherTable = kProperties;
    const auto& table = descrambleTable();
    for (size_t i = 0; i < otherTable.size(); ++i)
        otherTable[i] = static_cast<char>(otherTable[i] ^ table[(i + 1) % table.size()]);
    // The huge case is well formed, but its spaces alone fill kMaxXmlDocumentBytes. The external
    // entity names the secret file by path, and a document carrying it is expected not to load at
    // all.
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"empty", "", false},
        {"declaration only", "<?xml version=\"1.0\"?>", false},
        {"truncated", kProperties.substr(0, kProperties.size() / 2), false},
        {"truncated in the declaration", "<?xml", false},
        {"binary", noise(4096), false},
        {"declaration then binary", "<?xml version=\"1.0\"?>" + noise(4096), false},
        {"nul inside", std::string("<?xml version=\"1.0\"?><properties>\0</properties>", 46), false},
        {"huge", "<?xml version=\"1.0\"?><properties>" + std::string(kMaxXmlDocumentBytes, ' ') + "</properties>",
         false},
        {"nested 200 deep", nested(200), true},
        {"nested 100000 deep", nested(100000), false},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE properties [<!ENTITY leak SYSTEM \"file://" + secret +
             "\">]><properties><n>&leak;</n></properties>",
         false},
        {"scrambled with another table", otherTable, false},
    };
    // Each case is tried plain and scrambled, and loads says whether the root should be valid.
    // Whatever happens, a missing colour gives the default, the tree holds none of the secret
    // file's text, and no temporary file remains.
    for (const Case& c : cases) {
        for (bool scrambled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (scrambled ? ", scrambled" : ", plain"));
            XmlDocument document(scrambled ? writeScrambled("hostile.xml", c.text) : write("hostile.xml", c.text));
            EXPECT_EQ(c.loads, document.root.valid());
            EXPECT_EQ(7, document.root.select("colour").toLong(7));
            EXPECT_EQ(std::string::npos, dump(document.root).find(kSecretText));
            EXPECT_TRUE(temporaryFiles().empty());
        }
    }
}

TEST_F(XmlDocuments, PathsThatNameNoReadableFileLoadNothing)
{
    const std::string fifo = folder.path() + "fifo";
    // A FIFO with no writer: a reader that opens it can wait indefinitely.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The paths are a missing file, the folder itself, the FIFO, an endless device, a proc file,
    // an empty path and a path ending in an unpaired high surrogate.
    for (const std::u16string& path : {at("missing.xml"), utf8ToWide(folder.path()), utf8ToWide(fifo),
                                       std::u16string(u"/dev/zero"), std::u16string(u"/proc/self/status"),
                                       std::u16string(), at("a") + char16_t(0xD800)}) {
        SCOPED_TRACE(wideToUtf8(path));
        XmlDocument document(path);
        EXPECT_FALSE(document.root.valid());
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

} // namespace
