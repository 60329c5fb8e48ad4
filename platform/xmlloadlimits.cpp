#include "platform/xmlloadlimits.h"

#include "platform/codepage.h"
#include "platform/xmldom.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <algorithm>
#include <string>

namespace {

// The most attributes of one start tag in the text, which is UTF-8.
size_t mostAttributesOfAStartTag(std::string_view text)
{
    size_t most = 0;
    size_t attributes = 0;
    bool inTag = false;
    char quote = 0;
    for (char c : text) {
        if (c == '<') {
            inTag = true;
            quote = 0;
            attributes = 0;
        } else if (!inTag) {
            continue;
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            most = std::max(most, ++attributes);
        } else if (c == '>') {
            inTag = false;
        }
    }
    return most;
}

// The document as the parser reads it: its bytes, or their conversion to UTF-8
// when the parser decodes them from the encoding of the byte-order mark or the
// XML declaration, which it has settled by the time the document starts.
// Nothing past a byte sequence that does not decode is read. False when the
// encoding is not one iconv knows.
bool decodedAsParsed(const xmlParserCtxt& parser, std::string_view document, std::string& decoded)
{
    const xmlCharEncodingHandler* encoder = parser.input->buf ? parser.input->buf->encoder : nullptr;
    if (!encoder) {
        decoded = document;
        return true;
    }
    return charsetToUtf8(encoder->name, document, decoded);
}

} // namespace

// The parser's calls that the limits take over; each hands on to libxml2's own
// tree building.
struct XmlLoadLimitsCalls {
    static XmlLoadLimits& limitsOf(void* parserContext)
    {
        return *static_cast<XmlLoadLimits*>(static_cast<xmlParserCtxtPtr>(parserContext)->_private);
    }

    static void refuse(void* parserContext)
    {
        limitsOf(parserContext).refused_ = true;
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(parserContext);
        parser->wellFormed = 0;
        xmlStopParser(parser);
    }

    static void startDocument(void* parserContext)
    {
        xmlSAX2StartDocument(parserContext);
        std::string text;
        if (!decodedAsParsed(*static_cast<xmlParserCtxtPtr>(parserContext), limitsOf(parserContext).document_, text) ||
            mostAttributesOfAStartTag(text) > kMaxXmlAttributes)
            refuse(parserContext);
    }

    // libxml2 calls this with the input past the document type's name, external
    // identifiers and the white space after them, and opens an internal subset
    // next if the input stands at a '[' (decoded, whatever the document's
    // encoding).
    static void internalSubset(void* parserContext, const xmlChar* name, const xmlChar* publicId,
                               const xmlChar* systemId)
    {
        const xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(parserContext);
        if (*parser->input->cur == '[') {
            refuse(parserContext);
            return;
        }
        xmlSAX2InternalSubset(parserContext, name, publicId, systemId);
    }

    static void startElementNs(void* parserContext, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                               int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                               const xmlChar** attributes)
    {
        XmlLoadLimits& limits = limitsOf(parserContext);
        const size_t declared = static_cast<size_t>(namespaceCount);
        if (limits.namespacesInScope_ + declared > kMaxXmlNamespacesInScope) {
            refuse(parserContext);
            return;
        }
        limits.namespacesInScope_ += declared;
        limits.namespacesOpened_.push_back(declared);
        xmlSAX2StartElementNs(parserContext, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaultedCount, attributes);
    }

    static void endElementNs(void* parserContext, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
    {
        xmlSAX2EndElementNs(parserContext, name, prefix, uri);
        XmlLoadLimits& limits = limitsOf(parserContext);
        limits.namespacesInScope_ -= limits.namespacesOpened_.back();
        limits.namespacesOpened_.pop_back();
    }
};

XmlLoadLimits::XmlLoadLimits(xmlParserCtxt* parser, std::string_view document) : document_(document)
{
    parser->_private = this;
    parser->sax->startDocument = XmlLoadLimitsCalls::startDocument;
    parser->sax->internalSubset = XmlLoadLimitsCalls::internalSubset;
    parser->sax->startElementNs = XmlLoadLimitsCalls::startElementNs;
    parser->sax->endElementNs = XmlLoadLimitsCalls::endElementNs;
}
