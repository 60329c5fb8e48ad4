// The limits the DOM document keeps over libxml2 while it loads, so that no
// document up to kMaxXmlDocumentBytes costs more than time in proportion to its
// size. libxml2 spends time quadratic in the attributes of one start tag (it
// checks each against every one before it, and appends each at the end of the
// element's list) and in the namespace declarations in force at an element
// (searched for every name in a namespace); the bounds are kMaxXmlAttributes and
// kMaxXmlNamespacesInScope (platform/xmldom.h). A document type's internal
// subset costs more than its size in ways too many to bound one by one (each
// value of an enumerated attribute type is checked against all before it while
// the declaration is read, each ID attribute against every other, every read
// of a text walks its entities' references again), and no description or
// effect spec has one: it is refused whole. Internal to the platform layer.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

// Watches one parse. Start tags are counted in the text before libxml2 parses
// any, as it decodes it (so an encoding cannot hide a '<', '=' or quote): the
// attributes of a tag are the '=' outside quoted values between its '<' and the
// next '>' outside them. A comment, declaration or processing instruction is
// counted as a tag would be, which only ever gives more. A document type is
// judged when libxml2 has read its name and external identifiers and stands
// where an internal subset would open, before it reads any declaration: every
// spelling of a declaration (in any encoding, through a parameter entity) lies
// inside that subset. A document beyond a bound, with an internal subset, or in
// an encoding that cannot be decoded to count it, stops the parser before the
// tree sees the element or declaration, and counts as not well-formed.
class XmlLoadLimits {
public:
    // Takes the parser's document, document type and element calls and its
    // private data for the life of the object. `document` is the text the
    // parser is given; it must outlive the object.
    XmlLoadLimits(_xmlParserCtxt* parser, std::string_view document);
    XmlLoadLimits(const XmlLoadLimits&) = delete;
    XmlLoadLimits& operator=(const XmlLoadLimits&) = delete;

    // The parse was stopped on a bound or a document type: its document must be
    // refused.
    bool refused() const { return refused_; }

private:
    friend struct XmlLoadLimitsCalls;

    std::string_view document_;
    bool refused_ = false;
    size_t namespacesInScope_ = 0;
    // The namespace declarations of each element open, innermost last.
    std::vector<size_t> namespacesOpened_;
};
