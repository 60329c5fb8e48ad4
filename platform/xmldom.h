// The XML document object model: a read-only DOM document created by class
// identifier, over libxml2.
//
// What the document does, whatever its properties say:
// - It loads local files (or their bytes) only, synchronously, never
//   validates, and never reads anything but that file: no network, no external
//   DTD or entity. A reference to an entity nothing declares stays in the tree
//   as a node without content.
// - A document type with an internal subset fails the load, whatever the
//   subset holds: declarations of entities, attribute lists, elements and
//   notations each cost libxml2 more than their size, and no description or
//   effect spec declares any. A document type of a name alone, or with an
//   external identifier (never read), loads.
// - A file larger than kMaxXmlDocumentBytes, nesting deeper than libxml2's limit
//   of 256 elements, or malformed, truncated or non-XML content fails the load:
//   load gives S_FALSE and VARIANT_FALSE, and the document is empty again.
// - So does a start tag with more than kMaxXmlAttributes attributes (namespace
//   declarations included) and an element with more than
//   kMaxXmlNamespacesInScope namespace declarations in force (its own and its
//   ancestors'). Parsing and building the tree cost time quadratic in each of
//   these counts; within them, any document loads or fails in time in
//   proportion to its size, save a document of many distinct names, which
//   kMaxXmlDocumentBytes bounds.
// - libxml2 writes nothing to the process's streams: its messages go to the
//   load, and the thread's own libxml2 error handlers are back after it.
// - White space: a text node holding only white space (space, tab, CR, LF) is
//   dropped from the tree unless xml:space="preserve" is in force; CDATA
//   sections are kept. get_text concatenates the text and CDATA of the node and
//   its descendants in document order (comments and processing instructions
//   left out) and trims white space from both ends of the result; an
//   attribute's text is its trimmed value, and a text, CDATA, comment or
//   processing-instruction node's text is its own trimmed content.
//
// Selection understands three pattern forms, as the engine uses them: a child
// element name ("param"), an attribute of the node ("@value") and the document
// element by name ("/properties"). Names compare exactly, prefix included.
// Any other pattern fails with E_INVALIDARG. Nothing matching gives S_FALSE and
// a null node, or an empty list.
//
// Nodes and lists keep the parsed tree alive after the document object is gone
// or has loaded another file.
#pragma once

#include "platform/unknown.h"
#include "platform/variant.h"

// The largest file the document loads. The descriptions are under a kilobyte.
// libxml2 keeps every name it reads (of elements, attributes, namespaces, and
// short runs of white space) in a table that stops growing at a few thousand
// slots, so a document of distinct names costs time quadratic in their count:
// in a Release build, 4 MiB of element names took twelve seconds to load on a
// busy machine; half a mebibyte takes a tenth of one on a quiet one
// (benchmarks/xmldom_bench.cpp).
constexpr size_t kMaxXmlDocumentBytes = 512 * 1024;

// The descriptions and effect specs declare no document type, no namespace,
// and at most nine attributes on one element; the bounds leave a wide margin.
constexpr size_t kMaxXmlAttributes = 256;
constexpr size_t kMaxXmlNamespacesInScope = 64;

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12
};

struct IXMLDOMNodeList;

struct IXMLDOMNode : IUnknown {
    // Tag or attribute name; "#text", "#cdata-section", "#comment", "#document";
    // a processing instruction's target, an entity reference's entity name.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    // Every child node in document order: elements, text, CDATA, comments,
    // processing instructions, entity references.
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT selectNodes(BSTR pattern, IXMLDOMNodeList** nodes) = 0;
    virtual HRESULT selectSingleNode(BSTR pattern, IXMLDOMNode** node) = 0;
};
KX_DEFINE_IID(IXMLDOMNode, 0x2A0C8193, 0xC967, 0x4E7C, 0xB5, 0xCB, 0x2D, 0xB5, 0x6E, 0x08, 0x28, 0xEC);

struct IXMLDOMNodeList : IUnknown {
    // S_FALSE and a null node for an index outside the list.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
};
KX_DEFINE_IID(IXMLDOMNodeList, 0xE3A5BCBC, 0x92EF, 0x4559, 0x8D, 0xFC, 0x76, 0x98, 0xFC, 0xA3, 0xE1, 0x7D);

struct IXMLDOMDocument : IXMLDOMNode {
    // Loads the file named by a VT_BSTR variant, or the bytes of a VT_ARRAY |
    // VT_UI1 variant (a one-dimensional byte array, as the file's bytes would
    // be): S_OK and VARIANT_TRUE when it parsed, S_FALSE and VARIANT_FALSE when
    // it could not be read or parsed. Any other variant is E_INVALIDARG.
    virtual HRESULT load(VARIANT source, VARIANT_BOOL* success) = 0;
    // The document only loads synchronously, without validation and without
    // external resources: VARIANT_FALSE is accepted, anything else is E_NOTIMPL.
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;
    virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
    virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
};
KX_DEFINE_IID(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);

inline constexpr CLSID CLSID_DOMDocument{0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// The class creator of CLSID_DOMDocument for the platform's class table.
HRESULT createDomDocument(IUnknown* outer, REFIID riid, void** object);
