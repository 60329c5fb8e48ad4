/*
 * Turns a timeline into XML text by walking it with an XmlVisitor that appends to one string.
 * visitTimeline opens the timeline element, each enterNode opens an element for its node and
 * writes the node's properties as param children, and each leaveNode closes that element, so child
 * nodes nest in between. Every attribute value passes through appendXmlText. saveTimelineXml
 * closes the timeline element only after the walk succeeds, and saveTimelineFile hands the
 * finished text to an OutputFile and turns its errno into an HRESULT.
 */
#include "platform/timelinexml.h"

#include "platform/guid.h"
#include "platform/outputfile.h"
#include "platform/timelinewalk.h"

#include <cerrno>

namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// These are checked before the control-character rule in appendSpecial, so tab, line feed and
// carriage return keep their values as references instead of becoming U+FFFD.
const std::pair<char, const char*> kEscapes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"},
};

// Appends the character at text[i] that needs care; returns the position after it.
size_t appendSpecial(std::string& out, const std::string& text, size_t i)
{
    for (const auto& [c, escape] : kEscapes)
        if (text[i] == c) {
            out += escape;
            return i + 1;
        }
    if (static_cast<unsigned char>(text[i]) < 0x20) {
        out += kReplacement;
        return i + 1;
    }
    // 0xEF leads U+F000-U+FFFF; of those only U+FFFE and U+FFFF are not characters.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        out += kReplacement;
        return i + 3;
    }
    // An 0xEF that does not start U+FFFE or U+FFFF, or that has fewer than two bytes after it, is
    // copied alone, and appendXmlText then copies its continuation bytes as plain text.
    out += text[i];
    return i + 1;
}

// 0xEF is listed only so that appendSpecial can look for U+FFFE and U+FFFF; every other byte at or
// above 0x80 passes as plain, so other multibyte sequences are copied unchanged.
bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == 0xEF;
}

class XmlVisitor final : public TimelineVisitor {
public:
    std::string text;

    void visitTimeline(double defaultFps) override
    {
        text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<timeline";
        attribute("framerate", numberText(defaultFps));
        text += ">\n";
    }

    void enterNode(const TimelineNodeRecord& node) override
    {
        // depth_ counts the elements open below timeline, so a group sits at depth 1 and is
        // indented two spaces, and its layers four.
        ++depth_;
        indent();
        text += '<';
        text += nodeTypeName(node.type);
        nodeAttributes(node);
        // A node with no properties and no children is written self-closed; leaveNode makes the
        // same test on the record it receives, so it writes no end tag for that node.
        if (isLeaf(node)) {
            text += "/>\n";
            return;
        }
        text += ">\n";
        for (const TimelinePropertyRecord& property : node.properties)
            writeProperty(property);
    }

    void leaveNode(const TimelineNodeRecord& node) override
    {
        if (!isLeaf(node)) {
            indent();
            text += "</";
            text += nodeTypeName(node.type);
            text += ">\n";
        }
        --depth_;
    }

    void finish() { text += "</timeline>\n"; }

private:
    static bool isLeaf(const TimelineNodeRecord& node) { return node.properties.empty() && node.childCount() == 0; }

    void indent() { text.append(2 * static_cast<size_t>(depth_), ' '); }

    void attribute(const char* name, const std::string& value)
    {
        text += ' ';
        text += name;
        text += "=\"";
        appendXmlText(text, value);
        text += '"';
    }

    void nodeAttributes(const TimelineNodeRecord& node)
    {
        // Only sources, effects and transitions carry times; other node types get no start or stop
        // attribute.
        bool timed = node.type == TIMELINE_MAJOR_TYPE_SOURCE || node.type == TIMELINE_MAJOR_TYPE_EFFECT ||
                     node.type == TIMELINE_MAJOR_TYPE_TRANSITION;
        if (timed) {
            attribute("start", secondsText(node.start));
            attribute("stop", secondsText(node.stop));
        }
        if (node.type == TIMELINE_MAJOR_TYPE_SOURCE) {
            attribute("src", node.mediaName);
            attribute("mstart", secondsText(node.mediaStart));
            attribute("mstop", secondsText(node.mediaStop));
        }
        if (node.subObject != GUID_NULL)
            attribute("clsid", guidToText(node.subObject));
        if (node.userId != 0)
            attribute("userid", std::to_string(node.userId));
        if (node.type == TIMELINE_MAJOR_TYPE_EFFECT)
            attribute("priority", std::to_string(node.priority));
        if (node.swapInputs)
            attribute("swapinputs", "1");
        if (node.type == TIMELINE_MAJOR_TYPE_GROUP)
            groupAttributes(node);
    }

    void groupAttributes(const TimelineNodeRecord& node)
    {
        const TimelineMediaTypeRecord& type = node.mediaType;
        attribute("type", mediaGuidName(type.majortype));
        attribute("subtype", mediaGuidName(type.subtype));
        attribute("format", mediaGuidName(type.formattype));
        attribute("formatsize", std::to_string(type.formatSize));
        // The video and audio fields appear only when the group's format block was a full
        // VIDEOINFOHEADER or WAVEFORMATEX; formatsize is written either way.
        if (type.hasVideoInfo) {
            attribute("width", std::to_string(type.width));
            attribute("height", std::to_string(type.height));
            attribute("bitdepth", std::to_string(type.bitCount));
            attribute("frameduration", secondsText(type.frameDuration));
        }
        if (type.hasWaveFormat) {
            attribute("samplingrate", std::to_string(type.samplesPerSecond));
            attribute("channels", std::to_string(type.channels));
            attribute("bitspersample", std::to_string(type.bitsPerSample));
        }
        attribute("framerate", numberText(node.outputFps));
        attribute("previewmode", std::to_string(node.previewMode));
        attribute("buffering", std::to_string(node.buffering));
    }

    // The first key sits on the element itself; each further key is an `at`
    // (jump) or `linear` (interpolation) child, typed only where its type differs.
    void writeProperty(const TimelinePropertyRecord& property)
    {
        // The param sits one level below its node; each early return undoes this step so that
        // depth_ is back where it was for leaveNode.
        ++depth_;
        indent();
        text += "<param";
        attribute("name", property.name);
        if (property.dispID != 0)
            attribute("dispid", std::to_string(property.dispID));
        if (property.keys.empty()) {
            text += "/>\n";
            --depth_;
            return;
        }
        // Keys {I4 "5" at 0, jump; I4 "7" at 10000000, interpolate} give a param carrying the
        // first key's type and value with no time attribute, since that time is 0, and then one
        // <linear time="1" value="7"/> child with no type, since its type matches the first key's.
        const TimelineKeyRecord& first = property.keys.front();
        attribute("type", variantTypeName(first.type));
        attribute("value", first.value);
        if (first.time != 0)
            attribute("time", secondsText(first.time));
        if (first.interp == DEXTERF_INTERPOLATE)
            attribute("interp", "linear");
        if (property.keys.size() == 1) {
            text += "/>\n";
            --depth_;
            return;
        }
        text += ">\n";
        ++depth_;
        for (size_t i = 1; i < property.keys.size(); ++i)
            writeKey(property.keys[i], first.type);
        --depth_;
        indent();
        text += "</param>\n";
        --depth_;
    }

    void writeKey(const TimelineKeyRecord& key, VARTYPE propertyType)
    {
        indent();
        text += key.interp == DEXTERF_INTERPOLATE ? "<linear" : "<at";
        attribute("time", secondsText(key.time));
        if (key.type != propertyType)
            attribute("type", variantTypeName(key.type));
        attribute("value", key.value);
        text += "/>\n";
    }

    int depth_ = 0;
};

// The HRESULT of a file write that failed with the errno `error`.
HRESULT timelineFileError(int error)
{
    // A missing path and a refused write map to the two HRESULTs the header names; every other
    // errno, zero included, becomes a write fault.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return E_ACCESSDENIED;
    default:
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

} // namespace

void appendXmlText(std::string& out, const std::string& text)
{
    // Each pass copies the longest run of bytes that need no care in one append, then hands the
    // byte that ended the run to appendSpecial, which may consume up to three bytes. For "a<b",
    // "a" is copied, "<" becomes "&lt;", and the next pass copies "b".
    size_t i = 0;
    while (i < text.size()) {
        size_t plain = i;
        while (plain < text.size() && !needsEscape(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text, i, plain - i);
        if (plain == text.size())
            return;
        i = appendSpecial(out, text, plain);
    }
}

HRESULT saveTimelineXml(IAMTimeline* timeline, std::string& xml)
{
    XmlVisitor visitor;
    // On a failed walk the partial text is dropped and `xml` is left as the caller passed it.
    if (HRESULT hr = walkTimeline(timeline, visitor); FAILED(hr))
        return hr;
    visitor.finish();
    xml = std::move(visitor.text);
    return S_OK;
}

HRESULT saveTimelineFile(IAMTimeline* timeline, const std::string& path)
{
    std::string xml;
    if (HRESULT hr = saveTimelineXml(timeline, xml); FAILED(hr))
        return hr;
    OutputFile file(path);
    // commit runs only after a full write; on either failure, the errno that OutputFile keeps
    // picks the HRESULT.
    if (file.write(xml) && file.commit())
        return S_OK;
    return timelineFileError(file.error());
}
