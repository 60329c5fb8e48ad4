/*
 * Renders a timeline as indented text by walking it with DumpVisitor. visitTimeline writes the
 * header line, enterNode writes the node's line at the current depth and its property lines one
 * level deeper, and leaveNode steps back out. The text builds up inside the visitor and is
 * returned only when the whole walk succeeds.
 */
#include "platform/timelinedump.h"

#include "platform/guid.h"
#include "platform/timelinewalk.h"

#include <cstdio>

namespace {

std::string mediaTypeText(const TimelineMediaTypeRecord& type)
{
    // The first of video info, wave format or another format block that the record has decides the
    // suffix; each branch returns, so only one of them shows.
    std::string text = mediaGuidName(type.majortype) + "/" + mediaGuidName(type.subtype);
    if (type.hasVideoInfo)
        return text + " " + std::to_string(type.width) + "x" + std::to_string(type.height) + "x" +
               std::to_string(type.bitCount) + " frame=" + std::to_string(type.frameDuration);
    if (type.hasWaveFormat)
        return text + " " + std::to_string(type.samplesPerSecond) + "Hz " + std::to_string(type.channels) + "ch " +
               std::to_string(type.bitsPerSample) + "-bit";
    if (type.formattype != GUID_NULL)
        return text + " format=" + mediaGuidName(type.formattype) + "(" + std::to_string(type.formatSize) + " bytes)";
    return text;
}

std::string keyText(const TimelineKeyRecord& key)
{
    // String values are quoted so an empty or spaced string stays visible; any other value with
    // empty text shows just its type name.
    std::string value = key.type == VT_BSTR ? "\"" + key.value + "\"" : key.value;
    std::string text = variantTypeName(key.type);
    if (!value.empty())
        text += " " + value;
    // For example, an r8 key of 1 interpolated to time 10000000 reads "r8 1 linear 10000000".
    return text + (key.interp == DEXTERF_INTERPOLATE ? " linear " : " at ") + std::to_string(key.time);
}

class DumpVisitor final : public TimelineVisitor {
public:
    std::string text;

    void visitTimeline(double defaultFps) override { text += "timeline fps=" + numberText(defaultFps) + "\n"; }

    void enterNode(const TimelineNodeRecord& node) override
    {
        line(nodeLine(node));
        // Raised before the properties, so they and the node's children indent one level under it;
        // leaveNode lowers it again.
        ++depth_;
        if (node.hasPropertySetter && node.properties.empty())
            line("setter (no properties)");
        for (const TimelinePropertyRecord& property : node.properties)
            line(propertyLine(property));
    }

    void leaveNode(const TimelineNodeRecord&) override { --depth_; }

private:
    void line(const std::string& content)
    {
        // Two spaces per level; depth starts at 1, so the walk's top-level nodes sit two spaces
        // under the unindented timeline line.
        text.append(2 * static_cast<size_t>(depth_), ' ');
        text += content;
        text += '\n';
    }

    static std::string nodeLine(const TimelineNodeRecord& node)
    {
        std::string out = nodeTypeName(node.type);
        bool timed = node.type == TIMELINE_MAJOR_TYPE_SOURCE || node.type == TIMELINE_MAJOR_TYPE_EFFECT ||
                     node.type == TIMELINE_MAJOR_TYPE_TRANSITION;
        if (timed)
            out += " " + std::to_string(node.start) + "-" + std::to_string(node.stop);
        if (node.type == TIMELINE_MAJOR_TYPE_EFFECT)
            out += " priority=" + std::to_string(node.priority);
        if (node.swapInputs)
            out += " swap";
        if (node.userId != 0)
            out += " user=" + std::to_string(node.userId);
        if (node.subObject != GUID_NULL)
            out += " clsid=" + guidToText(node.subObject);
        if (node.type == TIMELINE_MAJOR_TYPE_GROUP)
            out += " fps=" + numberText(node.outputFps) + " preview=" + std::to_string(node.previewMode) +
                   " buffering=" + std::to_string(node.buffering) + " media=" + mediaTypeText(node.mediaType);
        if (node.type == TIMELINE_MAJOR_TYPE_SOURCE)
            out += " media=\"" + node.mediaName + "\" " + std::to_string(node.mediaStart) + "-" +
                   std::to_string(node.mediaStop);
        return out;
    }

    static std::string propertyLine(const TimelinePropertyRecord& property)
    {
        std::string out = "param " + property.name;
        if (property.dispID != 0)
            out += "#" + std::to_string(property.dispID);
        out += " =";
        for (size_t i = 0; i < property.keys.size(); ++i)
            out += (i == 0 ? " " : ", ") + keyText(property.keys[i]);
        return out;
    }

    int depth_ = 1;
};

} // namespace

std::string dumpTimeline(IAMTimeline* timeline)
{
    DumpVisitor visitor;
    HRESULT hr = walkTimeline(timeline, visitor);
    // On failure, the partial text is dropped and only the HRESULT shows.
    if (FAILED(hr)) {
        char code[16];
        // The 16-byte buffer holds "0x", eight hex digits and the terminator.
        std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(hr));
        return std::string("unreadable timeline: ") + code;
    }
    return visitor.text;
}
