/*
 * Implements the DOM-backed XmlNode and XmlDocument. load drops any earlier document, creates a
 * synchronous document that neither validates nor resolves externals, and loads the file. A file
 * isPlainXmlFile calls readable but not plain is descrambled and passed in as a byte array; any
 * other file is passed by path. The root is then selected. An XmlNode pairs a node with a cached
 * node list that childCount and child walk. Each reader returns the caller's default only when
 * there is no node.
 */
#include "effectspecs/xmldocument.h"

#include "effectspecs/scrambledxml.h"
#include "platform/bstr.h"
#include "platform/codepage.h"
#include "platform/combase.h"
#include "platform/widestring.h"
#include "utils/stringutil.h"

#include <locale.h>
#include <stdlib.h>

#include <cstring>

namespace {

constexpr char16_t kDefaultRootPath[] = u"/properties";

locale_t classicLocale()
{
    // Made once per process. A failed newlocale leaves it null, and wideToDouble then returns 0.0
    // for every text.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

} // namespace

XmlNode::XmlNode(IXMLDOMNode* domNode) : node_(domNode) {}

bool XmlNode::valid() const
{
    return node_ != nullptr;
}

bool XmlNode::isEmpty() const
{
    DOMNodeType type = NODE_INVALID;
    // A failed get_nodeType leaves the node counted as non-empty.
    return !node_ || (SUCCEEDED(node_->get_nodeType(&type)) && type == NODE_COMMENT);
}

bool XmlNode::isElement() const
{
    DOMNodeType type = NODE_INVALID;
    return node_ && SUCCEEDED(node_->get_nodeType(&type)) && type == NODE_ELEMENT;
}

std::u16string XmlNode::name() const
{
    CComBSTR domName;
    if (!node_ || FAILED(node_->get_nodeName(&domName)))
        return {};
    return domName.str();
}

XmlNode XmlNode::select(const OLECHAR* pattern) const
{
    CComPtr<IXMLDOMNode> found;
    if (isEmpty() || FAILED(node_->selectSingleNode(CComBSTR(pattern), &found)))
        return XmlNode();
    return XmlNode(found);
}

XmlNode XmlNode::select(const char* pattern) const
{
    if (!pattern)
        return XmlNode();
    // Converted through the process ANSI code page before the DOM sees it.
    return select(codePageToWide(CP_ACP, pattern).c_str());
}

XmlNode& XmlNode::selectNodes(const OLECHAR* pattern)
{
    if (isEmpty())
        return *this;
    // The out parameter needs an empty pointer. After a failed select the list stays empty, so the
    // next nodeList call fetches the child nodes instead.
    list_.Release();
    if (FAILED(node_->selectNodes(CComBSTR(pattern), &list_)))
        list_.Release();
    return *this;
}

void XmlNode::fetchChildren()
{
    if (isEmpty())
        return;
    list_.Release();
    if (FAILED(node_->get_childNodes(&list_)))
        list_.Release();
}

IXMLDOMNodeList* XmlNode::nodeList()
{
    // A list set by selectNodes stays until the next selectNodes or fetchChildren replaces it.
    if (!list_)
        fetchChildren();
    return list_;
}

int XmlNode::childCount()
{
    LONG length = 0;
    if (isEmpty() || !nodeList() || FAILED(list_->get_length(&length)))
        return 0;
    return length;
}

XmlNode XmlNode::child(int index)
{
    CComPtr<IXMLDOMNode> item;
    // An item the list leaves null, as past its end, gives an invalid node.
    if (isEmpty() || !nodeList() || FAILED(list_->get_item(index, &item)))
        return XmlNode();
    return XmlNode(item);
}

std::u16string XmlNode::domText() const
{
    CComBSTR domText;
    // Callers check node_ before calling this.
    if (FAILED(node_->get_text(&domText)))
        return {};
    return domText.str();
}

std::u16string XmlNode::text(const OLECHAR* defaultText) const
{
    if (!node_)
        return defaultText ? defaultText : u"";
    return domText();
}

std::string XmlNode::textA(const char* defaultText) const
{
    if (!node_)
        return defaultText ? defaultText : "";
    return narrowUnits(domText());
}

std::string XmlNode::textA(const OLECHAR* defaultText) const
{
    if (node_)
        return textA();
    // Defaults longer than kMaxNarrowedDefault are cut. A present node is never cut.
    return defaultText ? narrowUnits(defaultText).substr(0, kMaxNarrowedDefault) : std::string();
}

double XmlNode::toDouble(double defaultValue) const
{
    // A present node with empty text gives 0.0, not the default.
    return node_ ? wideToDouble(domText().c_str()) : defaultValue;
}

float XmlNode::toFloat(float defaultValue) const
{
    return static_cast<float>(toDouble(defaultValue));
}

LONG XmlNode::toLong(LONG defaultValue) const
{
    if (!node_)
        return defaultValue;
    const std::u16string number = domText();
    // Example: "#1F" is read by scanHex from "1F" and gives 31.
    if (!number.empty() && number[0] == u'#')
        return static_cast<LONG>(scanHex(number.c_str() + 1));
    return _wtol(number.c_str());
}

int XmlNode::toInt(int defaultValue) const
{
    return toLong(defaultValue);
}

XmlDocument::XmlDocument(const std::u16string& file, const OLECHAR* rootPath)
{
    load(file, rootPath);
}

bool XmlDocument::load(const std::u16string& file, const OLECHAR* rootPath)
{
    // Cleared first, so a failed load leaves no stale document or root.
    document_.Release();
    root = XmlNode();
    if (!createDocument())
        return false;
    // The descrambled text goes to the document in memory: reading a scrambled
    // file needs no temporary folder, and no copy of it is ever on disk.
    const bool loaded = isPlainXmlFile(file) == 0 ? loadBytes(readDescrambled(file)) : loadPath(file);
    // A file isPlainXmlFile cannot open (-1) takes the loadPath branch like a plain one. The root
    // is selected only after a load that succeeded.
    return loaded && selectRoot(rootPath);
}

bool XmlDocument::createDocument()
{
    CComPtr<IXMLDOMDocument> created;
    // With async off, load returns after parsing ends. With externals unresolved, no external
    // entity is fetched.
    if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&created))) ||
        !created || FAILED(created->put_async(VARIANT_FALSE)) || FAILED(created->put_validateOnParse(VARIANT_FALSE)) ||
        FAILED(created->put_resolveExternals(VARIANT_FALSE)))
        return false;
    document_ = created;
    return true;
}

bool XmlDocument::loadPath(const std::u16string& file)
{
    VARIANT path;
    VariantInit(&path);
    path.vt = VT_BSTR;
    // The BSTR is freed by loadSource through VariantClear.
    path.bstrVal = SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
    return loadSource(path);
}

bool XmlDocument::loadBytes(const ByteBuffer& text)
{
    VARIANT bytes;
    VariantInit(&bytes);
    bytes.vt = kByteArray;
    // A zero-length array is still made, and the copy is skipped for empty text.
    bytes.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(text.size()));
    void* data = nullptr;
    if (!bytes.parray || FAILED(SafeArrayAccessData(bytes.parray, &data))) {
        VariantClear(&bytes);
        return false;
    }
    if (!text.empty())
        std::memcpy(data, text.data(), text.size());
    SafeArrayUnaccessData(bytes.parray);
    return loadSource(bytes);
}

// Takes the source over and frees it.
bool XmlDocument::loadSource(VARIANT& source)
{
    VARIANT_BOOL parsed = VARIANT_FALSE;
    const HRESULT hr = document_->load(source, &parsed);
    // Cleared whether or not the load succeeded, so the BSTR or array is freed exactly once.
    VariantClear(&source);
    return SUCCEEDED(hr);
}

bool XmlDocument::selectRoot(const OLECHAR* path)
{
    root = XmlNode();
    CComPtr<IXMLDOMNode> found;
    if (!document_ || FAILED(document_->selectSingleNode(CComBSTR(path ? path : kDefaultRootPath), &found)) || !found)
        return false;
    root = XmlNode(found);
    return true;
}

double wideToDouble(const OLECHAR* text)
{
    // Texts over kMaxNumberTextBytes give 0.0 rather than being truncated into another number.
    const std::string number = StringUtil().toNarrow(text ? text : u"");
    if (number.empty() || number.size() > kMaxNumberTextBytes || !classicLocale())
        return 0.0;
    // The C locale keeps '.' as the decimal point: "2.5" reads as 2.5 even under a process locale
    // that uses a comma.
    return strtod_l(number.c_str(), nullptr, classicLocale());
}
