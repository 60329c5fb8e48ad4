#include "platform/xmldom.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"
#include "platform/xmlloadlimits.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// libxml2 numbers its node kinds as the DOM does.
static_assert(static_cast<int>(XML_ELEMENT_NODE) == NODE_ELEMENT, "node kinds must agree");
static_assert(static_cast<int>(XML_COMMENT_NODE) == NODE_COMMENT, "node kinds must agree");
static_assert(static_cast<int>(XML_NOTATION_NODE) == NODE_NOTATION, "node kinds must agree");

// Never NOENT, DTDLOAD, DTDVALID or HUGE: entities stay references, no outside
// resource is read, and libxml2 keeps its depth and size limits.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// A parsed document, shared by the document object and every node and list
// taken from it.
using XmlTree = std::shared_ptr<xmlDoc>;

// One node of a tree, holding the tree alive.
struct DomPosition {
    XmlTree tree;
    xmlNode* node;
};

XmlTree emptyTree()
{
    return XmlTree(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
}

// The document, its declarations and entities start as a node does.
xmlNode* asNode(xmlDoc* doc)
{
    return reinterpret_cast<xmlNode*>(doc);
}

// The first of the node's children as the DOM lists them: a document type
// declaration holds nothing.
xmlNode* firstChild(const xmlNode* node)
{
    return node->type == XML_DTD_NODE ? nullptr : node->children;
}

// Visits every node below `parent` in document order, iteratively so depth costs
// no stack.
template <class Visit>
void forEachDescendant(const xmlNode* parent, Visit visit)
{
    std::vector<xmlNode*> resume;
    xmlNode* node = firstChild(parent);
    while (node || !resume.empty()) {
        if (!node) {
            node = resume.back();
            resume.pop_back();
            continue;
        }
        visit(node);
        if (node->type == XML_ELEMENT_NODE && node->children) {
            resume.push_back(node->next);
            node = node->children;
        } else {
            node = node->next;
        }
    }
}

bool isTextNode(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string contentOf(const xmlNode* node)
{
    return node->content ? reinterpret_cast<const char*>(node->content) : std::string();
}

// Drops every text node of white space alone, except where xml:space="preserve"
// is in force.
void dropBlankText(xmlDoc* doc)
{
    std::vector<xmlNode*> blanks;
    forEachDescendant(asNode(doc), [&](xmlNode* node) {
        if (node->type != XML_TEXT_NODE || xmlNodeGetSpacePreserve(node->parent) == 1)
            return;
        std::string text = contentOf(node);
        if (std::all_of(text.begin(), text.end(), isXmlSpace))
            blanks.push_back(node);
    });
    for (xmlNode* blank : blanks) {
        xmlUnlinkNode(blank);
        xmlFreeNode(blank);
    }
}

// The whole of a BSTR, embedded NULs included; a null BSTR is empty.
std::u16string wideText(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// Reads a regular file of at most kMaxXmlDocumentBytes; a pipe or device
// named by the path fails instead of hanging the load.
bool readLimitedFile(const std::string& path, std::string& bytes)
{
    RegularFile file(path);
    bytes.clear();
    return file.isOpen() && file.size() <= kMaxXmlDocumentBytes && file.readRest(bytes, kMaxXmlDocumentBytes);
}

// A document that is not well-formed never loads, so its first fatal error ends
// the parse: left to go on, libxml2 reports and copies an error for every later
// fault, and some faults repeated (a comment full of "--") cost time quadratic
// in the file's size. Errors that leave a document well-formed go on. Stopping
// records itself as the parser's error, so the real one is put back.
void stopAtFatalError(void* parserContext, xmlErrorPtr error)
{
    if (!error || error->level != XML_ERR_FATAL)
        return;
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(parserContext);
    xmlStopParser(parser);
    parser->errNo = error->code;
}

void ignoreMessage(void*, const char*, ...) {}

void ignoreError(void*, xmlErrorPtr) {}

// What libxml2 finds outside the parser's own checks (a byte sequence its
// decoder refuses, a declaration its validity checks dislike) goes to the
// thread's handlers, which print to standard error unless replaced. While the
// object lives they take it in silence, whatever the thread had installed: the
// parser fails a document that such a fault breaks on its own account.
class ThreadMessagesTaken {
public:
    ThreadMessagesTaken()
        : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext), structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreMessage);
        xmlSetStructuredErrorFunc(nullptr, ignoreError);
    }
    ~ThreadMessagesTaken()
    {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    ThreadMessagesTaken(const ThreadMessagesTaken&) = delete;
    ThreadMessagesTaken& operator=(const ThreadMessagesTaken&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

using ParserContext = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

XmlTree parseText(const std::string& bytes)
{
    ThreadMessagesTaken messages;
    ParserContext parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!parser)
        return nullptr;
    // The handler is given the parser's user data, which is the parser itself.
    parser->sax->serror = stopAtFatalError;
    XmlLoadLimits limits(parser.get(), bytes);
    XmlTree tree(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   kParseOptions),
                 xmlFreeDoc);
    if (!tree || limits.refused() || !xmlDocGetRootElement(tree.get()))
        return nullptr;
    dropBlankText(tree.get());
    return tree;
}

XmlTree parseFile(BSTR path)
{
    std::string bytes;
    if (!readLimitedFile(utf8FilePath(wideText(path)), bytes))
        return nullptr;
    return parseText(bytes);
}

XmlTree parseByteArray(SAFEARRAY* array)
{
    void* data = nullptr;
    if (!array || array->cDims != 1 || array->rgsabound[0].cElements > kMaxXmlDocumentBytes ||
        FAILED(SafeArrayAccessData(array, &data)))
        return nullptr;
    const std::string bytes(static_cast<const char*>(data), array->rgsabound[0].cElements);
    SafeArrayUnaccessData(array);
    return parseText(bytes);
}

std::string qualifiedName(const xmlNode* node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns && node->ns->prefix)
        return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return name;
}

std::string nodeName(const xmlNode* node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return qualifiedName(node);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
        return "#document";
    default:
        return node->name ? reinterpret_cast<const char*>(node->name) : "";
    }
}

DOMNodeType nodeType(const xmlNode* node)
{
    if (node->type == XML_DTD_NODE)
        return NODE_DOCUMENT_TYPE;
    if (node->type >= XML_ELEMENT_NODE && node->type <= XML_NOTATION_NODE)
        return static_cast<DOMNodeType>(node->type);
    return NODE_INVALID;
}

// Text and CDATA below the parent in document order.
void appendTextBelow(const xmlNode* parent, std::string& text)
{
    forEachDescendant(parent, [&](xmlNode* node) {
        if (isTextNode(node))
            text += contentOf(node);
    });
}

std::string trimmed(const std::string& text)
{
    auto first = std::find_if_not(text.begin(), text.end(), isXmlSpace);
    auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), isXmlSpace);
    return std::string(first, last.base());
}

std::string nodeText(const xmlNode* node)
{
    std::string text;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        text = contentOf(node);
        break;
    default:
        appendTextBelow(node, text);
    }
    return trimmed(text);
}

HRESULT returnString(const std::string& utf8, BSTR* out)
{
    if (!out)
        return E_POINTER;
    std::u16string wide = utf8ToWide(utf8);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The three pattern forms: "name" (child elements), "@name" (an attribute of the
// node) and "/name" (the document element).
struct Pattern {
    enum Kind { ChildElement, Attribute, DocumentElement } kind;
    std::string name;
};

bool parsePattern(BSTR text, Pattern& pattern)
{
    std::string utf8 = wideToUtf8(wideText(text));
    pattern.kind = Pattern::ChildElement;
    if (!utf8.empty() && utf8[0] == '@')
        pattern.kind = Pattern::Attribute;
    else if (!utf8.empty() && utf8[0] == '/')
        pattern.kind = Pattern::DocumentElement;
    pattern.name = utf8.substr(pattern.kind == Pattern::ChildElement ? 0 : 1);
    return !pattern.name.empty() && pattern.name.find('\0') == std::string::npos &&
           xmlValidateQName(BAD_CAST pattern.name.c_str(), 0) == 0;
}

std::vector<xmlNode*> matchingNodes(const DomPosition& from, const Pattern& pattern)
{
    std::vector<xmlNode*> found;
    auto collect = [&](xmlNode* node) {
        if (qualifiedName(node) == pattern.name)
            found.push_back(node);
    };
    switch (pattern.kind) {
    case Pattern::ChildElement:
        for (xmlNode* child = firstChild(from.node); child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                collect(child);
        break;
    case Pattern::Attribute:
        if (from.node->type == XML_ELEMENT_NODE)
            for (xmlAttr* attribute = from.node->properties; attribute; attribute = attribute->next)
                collect(reinterpret_cast<xmlNode*>(attribute));
        break;
    case Pattern::DocumentElement:
        if (xmlNode* root = xmlDocGetRootElement(from.tree.get()))
            collect(root);
        break;
    }
    return found;
}

// Reference counting and QueryInterface for an object answering `Interface` and
// the interfaces it derives from, listed in `Bases`.
template <class Derived, class Interface, class... Bases>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!answers<Interface, Bases..., IUnknown>(riid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

private:
    template <class... Answered>
    static bool answers(REFIID riid)
    {
        return ((riid == uuidof<Answered>()) || ...);
    }

    std::atomic<ULONG> references_{0};
};

template <class Object, class Interface>
HRESULT handOut(Object* object, Interface** out)
{
    object->AddRef();
    *out = object;
    return S_OK;
}

class DomNodeList final : public ComObject<DomNodeList, IXMLDOMNodeList> {
public:
    DomNodeList(XmlTree tree, std::vector<xmlNode*> nodes) : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

    HRESULT get_item(LONG index, IXMLDOMNode** node) override;
    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(nodes_.size());
        return S_OK;
    }

private:
    XmlTree tree_;
    std::vector<xmlNode*> nodes_;
};

HRESULT returnList(const DomPosition& from, std::vector<xmlNode*> nodes, IXMLDOMNodeList** out)
{
    return handOut(new DomNodeList(from.tree, std::move(nodes)), out);
}

// The node calls, shared by the document and its nodes; `Derived::position`
// names the node.
template <class Derived, class Interface, class... Bases>
class DomNodeCalls : public ComObject<Derived, Interface, Bases...> {
public:
    HRESULT get_nodeName(BSTR* name) override { return returnString(nodeName(here().node), name); }
    HRESULT get_nodeType(DOMNodeType* type) override
    {
        if (!type)
            return E_POINTER;
        *type = nodeType(here().node);
        return S_OK;
    }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override
    {
        if (!children)
            return E_POINTER;
        std::vector<xmlNode*> nodes;
        for (xmlNode* child = firstChild(here().node); child; child = child->next)
            nodes.push_back(child);
        return returnList(here(), std::move(nodes), children);
    }
    HRESULT get_text(BSTR* text) override { return returnString(nodeText(here().node), text); }
    HRESULT selectNodes(BSTR pattern, IXMLDOMNodeList** nodes) override
    {
        if (!nodes)
            return E_POINTER;
        *nodes = nullptr;
        Pattern parsed;
        if (!parsePattern(pattern, parsed))
            return E_INVALIDARG;
        return returnList(here(), matchingNodes(here(), parsed), nodes);
    }
    HRESULT selectSingleNode(BSTR pattern, IXMLDOMNode** node) override;

private:
    DomPosition here() { return static_cast<Derived*>(this)->position(); }
};

class DomNode final : public DomNodeCalls<DomNode, IXMLDOMNode> {
public:
    explicit DomNode(DomPosition position) : position_(std::move(position)) {}
    const DomPosition& position() const { return position_; }

private:
    DomPosition position_;
};

HRESULT returnNode(const XmlTree& tree, xmlNode* node, IXMLDOMNode** out)
{
    return handOut(new DomNode({tree, node}), out);
}

HRESULT DomNodeList::get_item(LONG index, IXMLDOMNode** node)
{
    if (!node)
        return E_POINTER;
    *node = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size())
        return S_FALSE;
    return returnNode(tree_, nodes_[static_cast<size_t>(index)], node);
}

template <class Derived, class Interface, class... Bases>
HRESULT DomNodeCalls<Derived, Interface, Bases...>::selectSingleNode(BSTR pattern, IXMLDOMNode** node)
{
    if (!node)
        return E_POINTER;
    *node = nullptr;
    Pattern parsed;
    if (!parsePattern(pattern, parsed))
        return E_INVALIDARG;
    std::vector<xmlNode*> found = matchingNodes(here(), parsed);
    if (found.empty())
        return S_FALSE;
    return returnNode(here().tree, found.front(), node);
}

HRESULT acceptOnlyFalse(VARIANT_BOOL value)
{
    return value == VARIANT_FALSE ? S_OK : E_NOTIMPL;
}

class DomDocument final : public DomNodeCalls<DomDocument, IXMLDOMDocument, IXMLDOMNode> {
public:
    DomPosition position() const { return {tree_, asNode(tree_.get())}; }

    HRESULT load(VARIANT source, VARIANT_BOOL* success) override
    {
        if (!success)
            return E_POINTER;
        *success = VARIANT_FALSE;
        if (source.vt != VT_BSTR && source.vt != (VT_ARRAY | VT_UI1))
            return E_INVALIDARG;
        tree_ = emptyTree();
        XmlTree loaded = source.vt == VT_BSTR ? parseFile(source.bstrVal) : parseByteArray(source.parray);
        if (!loaded)
            return S_FALSE;
        tree_ = std::move(loaded);
        *success = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT put_async(VARIANT_BOOL async) override { return acceptOnlyFalse(async); }
    HRESULT put_validateOnParse(VARIANT_BOOL validate) override { return acceptOnlyFalse(validate); }
    HRESULT put_resolveExternals(VARIANT_BOOL resolve) override { return acceptOnlyFalse(resolve); }

private:
    XmlTree tree_ = emptyTree();
};

} // namespace

HRESULT createDomDocument(IUnknown* outer, REFIID riid, void** object)
{
    return createComObject<DomDocument>(outer, riid, object);
}
