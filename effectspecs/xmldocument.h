// Read access to XML description files: XmlDocument loads one file, plain or
// scrambled (effectspecs/scrambledxml.h), and selects its root element; XmlNode
// stands for one node of it.
//
// Every value is read with a caller's default: a missing node gives the default, a
// present node its own text or number, also when that text is empty (0, 0.0 or
// an empty text). Names compare exactly, case included. A missing, unreadable or
// malformed file reads like a file that sets nothing: its root is empty, and so is
// every node selected below it.
#pragma once

#include "effectspecs/scrambledxml.h"
#include "platform/comptr.h"
#include "platform/xmldom.h"

#include <string>

// A value over one DOM node. Copies share the node, and every copy keeps the whole
// parsed document alive, also after its XmlDocument is gone.
class XmlNode {
public:
    XmlNode() = default;
    // Holds its own reference to the node, which may be null.
    explicit XmlNode(IXMLDOMNode* domNode);

    // There is a node.
    bool valid() const;
    // There is no node, or the node is a comment.
    bool isEmpty() const;
    // The node is an element (not text, a comment or an attribute).
    bool isElement() const;
    // The DOM node name (an element's tag name); empty text without a node.
    std::u16string name() const;

    // The first node the pattern selects from this one; empty when this node is
    // empty, the pattern is not understood or nothing matches. Patterns: a child
    // element name, "@" and an attribute name, or "/" and the root element's name.
    XmlNode select(const OLECHAR* pattern) const;
    // The pattern in the process code page.
    XmlNode select(const char* pattern) const;

    // The list that childCount and child walk is either the node's child nodes,
    // fetched on first use, or the last selectNodes result.
    // On a non-empty node, makes the nodes the pattern selects the list.
    XmlNode& selectNodes(const OLECHAR* pattern);
    // On a non-empty node, makes the node's child nodes (elements, text and
    // comments alike) the list.
    void fetchChildren();
    // 0 for an empty node.
    int childCount();
    // Empty for an empty node and an index outside the list.
    XmlNode child(int index);

    // The DOM text of the node and its descendants, trimmed. Without a node: the
    // default, or empty text for a null default.
    std::u16string text(const OLECHAR* defaultText = nullptr) const;
    // The text narrowed character by character (as "%S" does: characters above
    // U+00FF become '?'), as many characters as the wide text. Without a node: the
    // default, or empty text for a null default.
    std::string textA(const char* defaultText = nullptr) const;
    // As textA(); without a node, the wide default narrowed the same way to at
    // most kMaxNarrowedDefault characters.
    std::string textA(const OLECHAR* defaultText) const;
    static constexpr size_t kMaxNarrowedDefault = 255;

    // wideToDouble of the text; the default without a node.
    double toDouble(double defaultValue) const;
    float toFloat(float defaultValue) const;
    // A text beginning with '#' is read as hexadecimal after it (0 without digits),
    // any other as a decimal number (_wtol); the default without a node.
    LONG toLong(LONG defaultValue) const;
    int toInt(int defaultValue) const;

private:
    std::u16string domText() const;
    IXMLDOMNodeList* nodeList();

    // Released in reverse order: the list, then the node.
    CComPtr<IXMLDOMNode> node_;
    CComPtr<IXMLDOMNodeList> list_;
};

// One file loaded for one read. The nodes taken from it may outlive it.
class XmlDocument {
public:
    // Runs load; its result is not kept, users test root.
    explicit XmlDocument(const std::u16string& file, const OLECHAR* rootPath = nullptr);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Loads the file, plain or scrambled, and selects the root (rootPath null:
    // "/properties"). A scrambled file is descrambled in memory: no temporary
    // file is made. False, with root empty, when the document cannot be made or
    // loaded or the root is not found.
    bool load(const std::u16string& file, const OLECHAR* rootPath);
    // Makes the element the pattern selects from the document (null: "/properties")
    // the root; false, with root empty, when there is none.
    bool selectRoot(const OLECHAR* path);

    XmlNode root;

private:
    bool createDocument();
    bool loadPath(const std::u16string& file);
    bool loadBytes(const ByteBuffer& text);
    bool loadSource(VARIANT& source);

    // Released before root.
    CComPtr<IXMLDOMDocument> document_;
};

// The number at the start of the text, converted to the C runtime's multibyte code
// page and read as strtod reads it in the "C" locale, whatever the process locale:
// description files write numbers with a decimal point. 0.0 for a null or empty
// text, for one without a number, and for one that needs more than
// kMaxNumberTextBytes bytes in that code page.
constexpr size_t kMaxNumberTextBytes = 255;
double wideToDouble(const OLECHAR* text);
