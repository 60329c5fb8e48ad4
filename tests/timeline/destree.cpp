/*
 * Turns a timeline into text for tests. walkTimeline drives a TimelineVisitor over the nodes.
 * Outliner writes one line per node, indented two spaces per depth, with its type, times, media,
 * priority and sub-object, followed by a ".name keys" line for each property. PropertyCollector
 * joins only the property lines, separated by "; ". subtree and linesStartingWith cut parts out of
 * that text for tests to compare.
 */
#include "destree.h"

#include "platform/guid.h"
#include "platform/timelinewalk.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string keyText(const TimelineKeyRecord& key)
{
    std::string value;
    switch (key.type) {
    case VT_I4:
        value = "i" + key.value;
        break;
    case VT_R4:
        value = "f" + key.value;
        break;
    case VT_R8:
        value = "d" + key.value;
        break;
    case VT_BSTR:
        value = "s\"" + key.value + "\"";
        break;
    default:
        value = variantTypeName(key.type);
    }
    return value + "@" + secondsText(key.time) + (key.interp == DEXTERF_INTERPOLATE ? "~" : "");
}

std::string propertyLine(const TimelinePropertyRecord& property)
{
    std::string line = property.name;
    for (const TimelineKeyRecord& key : property.keys)
        line += " " + keyText(key);
    return line;
}

// Any major type other than video or audio prints as "other".
std::string majorTypeName(const GUID& type)
{
    if (type == MEDIATYPE_Video)
        return "video";
    return type == MEDIATYPE_Audio ? "audio" : "other";
}

class Outliner final : public TimelineVisitor {
public:
    // Stored so that each group line entered after this call can show the timeline's default frame
    // rate.
    void visitTimeline(double fps) override { defaultFps = fps; }

    // Property lines sit two spaces deeper than their node. depth rises only after the node's own
    // lines are written, so its children indent one step further, and leaveNode steps back.
    void enterNode(const TimelineNodeRecord& node) override
    {
        std::string indent(2 * depth, ' ');
        text << indent << nodeTypeName(node.type);
        if (node.type == TIMELINE_MAJOR_TYPE_GROUP)
            text << " " << majorTypeName(node.mediaType.majortype) << " fps=" << numberText(node.outputFps)
                 << " preview=" << node.previewMode << " buffering=" << node.buffering
                 << " default-fps=" << numberText(defaultFps);
        if (hasTimes(node.type))
            text << " " << secondsText(node.start) << "-" << secondsText(node.stop);
        // A user id of 0 is left out, as are an empty media name and a null sub-object.
        if (node.userId != 0)
            text << " user=" << node.userId;
        if (!node.mediaName.empty())
            text << " \"" << node.mediaName << "\" media=" << secondsText(node.mediaStart) << "-"
                 << secondsText(node.mediaStop);
        if (node.type == TIMELINE_MAJOR_TYPE_EFFECT)
            text << " priority=" << node.priority;
        if (node.swapInputs)
            text << " swap";
        if (node.subObject != GUID_NULL)
            text << " " << guidToText(node.subObject);
        text << "\n";
        for (const TimelinePropertyRecord& property : node.properties)
            text << indent << "  ." << propertyLine(property) << "\n";
        ++depth;
    }

    void leaveNode(const TimelineNodeRecord&) override { --depth; }

    std::string str() const { return text.str(); }

private:
    static bool hasTimes(TIMELINE_MAJOR_TYPE type)
    {
        return type == TIMELINE_MAJOR_TYPE_SOURCE || type == TIMELINE_MAJOR_TYPE_EFFECT ||
               type == TIMELINE_MAJOR_TYPE_TRANSITION;
    }

    std::ostringstream text;
    size_t depth = 0;
    double defaultFps = 0;
};

class PropertyCollector final : public TimelineVisitor {
public:
    void visitTimeline(double) override {}
    void enterNode(const TimelineNodeRecord& node) override
    {
        for (const TimelinePropertyRecord& property : node.properties)
            text += (text.empty() ? "" : "; ") + propertyLine(property);
    }
    void leaveNode(const TimelineNodeRecord&) override {}

    std::string text;
};

} // namespace

// EXPECT rather than ASSERT, so a failed walk is reported and whatever text was written is still
// returned.
std::string outline(IAMTimeline* timeline)
{
    Outliner outliner;
    EXPECT_EQ(S_OK, walkTimeline(timeline, outliner));
    return outliner.str();
}

std::string propertyText(IAMTimeline* timeline)
{
    PropertyCollector collector;
    EXPECT_EQ(S_OK, walkTimeline(timeline, collector));
    return collector.text;
}

// Finds the first line whose text after its indentation begins with type. It keeps that line and
// every deeper line after it, removing the first line's indent, and stops at the next line at the
// same or a shallower depth. For "group\n  track\n    effect 0-10\n      .Vol d0@0\n  track\n" and
// "effect", it returns "effect 0-10\n  .Vol d0@0\n". It returns empty when no line matches.
std::string subtree(const std::string& text, const std::string& type)
{
    std::string lines;
    size_t indent = std::string::npos;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end - begin);
        begin = end == std::string::npos ? text.size() : end + 1;
        size_t depth = line.find_first_not_of(' ');
        if (indent == std::string::npos) {
            if (line.compare(depth, type.size(), type) == 0)
                indent = depth;
            else
                continue;
        } else if (depth <= indent) {
            break;
        }
        lines += line.substr(indent) + "\n";
    }
    return lines;
}

// The prefix is compared from column 0, so an indented line matches only if the prefix includes
// its spaces.
std::string linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::string lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end - begin);
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines += line + "\n";
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}
