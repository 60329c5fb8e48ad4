// The limits the DOM document keeps over libxml2 while it loads, so that no
// document up to kMaxXmlDocumentBytes costs more than time in proportion to its
// size. libxml2 spends time quadratic in the attributes of one start tag (it
// checks each against every one before it, and appends each at the end of the
// element's list), in the attribute defaults a document type declares (merged
// into every element the same way) and in the namespace declarations in force
// at an element (searched for every name in a namespace). The bounds are
// kMaxXmlAttributes, kMaxXmlAttributeDefaults and kMaxXmlNamespacesInScope
// (platform/xmldom.h). Internal to the platform layer.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

// Watches one parse. Start tags are counted in the text before libxml2 parses
// any, as it decodes it (so an encoding cannot hide a '<', '=' or quote), and
// in every entity the document declares: the attributes of a tag are the '='
// outside quoted values between its '<' and the next '>' outside them. A
// comment, declaration or processing instruction is counted as a tag would be,
// which only ever gives more. A document beyond a bound, or in an encoding
// that cannot be decoded to count it, stops the parser before the tree sees the
// element or declaration, and counts as not well-formed.
class XmlLoadLimits {
public:
    // Takes the parser's document, declaration and element calls and its
    // private data for the life of the object. `document` is the text the
    // parser is given; it must outlive the object.
    XmlLoadLimits(_xmlParserCtxt* parser, std::string_view document);
    XmlLoadLimits(const XmlLoadLimits&) = delete;
    XmlLoadLimits& operator=(const XmlLoadLimits&) = delete;

    // A bound was passed and the parse stopped: its document must be refused.
    bool exceeded() const { return exceeded_; }

private:
    friend struct XmlLoadLimitsCalls;

    std::string_view document_;
    bool exceeded_ = false;
    size_t attributeDefaults_ = 0;
    size_t namespacesInScope_ = 0;
    // The namespace declarations of each element open, innermost last.
    std::vector<size_t> namespacesOpened_;
};
