/*
 * Checks a timeline by walking it with CheckVisitor, which keeps a stack of Frames, one per open
 * node. enterNode names the node by appending its type and index to the parent frame's path. It
 * then runs the checks that compare the node against that parent frame, and only then pushes its
 * own frame. leaveNode runs the overlap check on a track's collected clips before popping, and
 * each problem becomes one "path: text" line in the caller's vector.
 */
#include "platform/timelinecheck.h"

#include "platform/timelinewalk.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string secondsAt(REFERENCE_TIME time)
{
    return secondsText(time) + " s";
}

std::string spanText(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    return secondsText(start) + "-" + secondsText(stop) + " s";
}

struct ClipSpan {
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    // The clip's node index, used to name both clips of an overlap.
    LONG index;
};

// What the check keeps of a node while it visits the node's children.
struct Frame {
    std::string path;
    TIMELINE_MAJOR_TYPE type;
    REFERENCE_TIME length;
    // Clips among this node's direct children, filled by checkClip; only a track's list is ever
    // examined.
    std::vector<ClipSpan> clips;
};

class CheckVisitor final : public TimelineVisitor {
public:
    explicit CheckVisitor(std::vector<std::string>& problems) : problems_(problems) {}

    void visitTimeline(double) override {}

    void enterNode(const TimelineNodeRecord& node) override
    {
        std::string path = (frames_.empty() ? std::string() : frames_.back().path + "/") +
                           nodeTypeName(node.type) + " " + std::to_string(node.index);
        bool timed = node.type == TIMELINE_MAJOR_TYPE_SOURCE || node.type == TIMELINE_MAJOR_TYPE_EFFECT ||
                     node.type == TIMELINE_MAJOR_TYPE_TRANSITION;
        if (timed && node.stop <= node.start)
            report(path, "stops at " + secondsAt(node.stop) + ", not after its start at " + secondsAt(node.start));
        if (node.type == TIMELINE_MAJOR_TYPE_SOURCE)
            checkClip(node, path);
        if (node.type == TIMELINE_MAJOR_TYPE_EFFECT || node.type == TIMELINE_MAJOR_TYPE_TRANSITION)
            checkWithinParent(node, path);
        checkValues(node, path);
        // Pushed last, so the checks above see the parent's frame at frames_.back(), not this
        // node's own.
        frames_.push_back({path, node.type, node.stop - node.start, {}});
    }

    void leaveNode(const TimelineNodeRecord& node) override
    {
        if (node.type == TIMELINE_MAJOR_TYPE_TRACK)
            checkOverlaps(frames_.back());
        frames_.pop_back();
    }

private:
    void report(const std::string& path, const std::string& problem) { problems_.push_back(path + ": " + problem); }

    void checkClip(const TimelineNodeRecord& node, const std::string& path)
    {
        if (node.mediaStop < node.mediaStart)
            report(path, "media stops at " + secondsAt(node.mediaStop) + ", before it starts at " +
                             secondsAt(node.mediaStart));
        // Clips of no length are left out, having been reported already, so they never count as
        // overlapping.
        if (!frames_.empty() && node.stop > node.start)
            frames_.back().clips.push_back({node.start, node.stop, node.index});
    }

    void checkWithinParent(const TimelineNodeRecord& node, const std::string& path)
    {
        // Skips a node at the top of the walk and any parent of zero or negative length.
        if (frames_.empty() || frames_.back().length <= 0)
            return;
        REFERENCE_TIME length = frames_.back().length;
        // Times are relative to the parent: under a 10 s clip, an effect at 8-12 s is reported and
        // one at 0-10 s is not.
        if (node.start < 0 || node.stop > length)
            report(path, "lies at " + spanText(node.start, node.stop) + ", outside its parent's " +
                             spanText(0, length));
    }

    void checkValues(const TimelineNodeRecord& node, const std::string& path)
    {
        for (const TimelinePropertyRecord& property : node.properties)
            for (const TimelineKeyRecord& key : property.keys)
                if (!isFiniteNumber(key))
                    report(path, property.name + " at " + secondsAt(key.time) + " is " + key.value);
    }

    // Numbers are read back from their text, the only form the walk hands out.
    static bool isFiniteNumber(const TimelineKeyRecord& key)
    {
        return (key.type != VT_R4 && key.type != VT_R8) || readsAsFiniteNumber(key.value);
    }

    // In order of start, each clip must start at or after the latest stop so far.
    void checkOverlaps(Frame& track)
    {
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const ClipSpan& a, const ClipSpan& b) { return a.start < b.start; });
        const ClipSpan* latest = nullptr;
        for (const ClipSpan& clip : track.clips) {
            // Example with clips 0-10, 5-8 and 9-12: the second overlaps the first at 5-8, and
            // latest stays the first since 8 < 10. The third then overlaps the first at 9-10 and
            // becomes latest.
            if (latest && clip.start < latest->stop)
                report(track.path, "clips " + std::to_string(latest->index) + " and " + std::to_string(clip.index) +
                                       " overlap at " + spanText(clip.start, std::min(clip.stop, latest->stop)));
            if (!latest || clip.stop > latest->stop)
                latest = &clip;
        }
    }

    std::vector<std::string>& problems_;
    std::vector<Frame> frames_;
};

} // namespace

HRESULT checkTimeline(IAMTimeline* timeline, std::vector<std::string>& problems)
{
    // Cleared first, so the vector holds only this timeline's problems; on a failing walk it keeps
    // those found before the failure.
    problems.clear();
    CheckVisitor visitor(problems);
    return walkTimeline(timeline, visitor);
}

bool readsAsFiniteNumber(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading space or plus sign and reports a value beyond a double's range
    // as an error; "nan" and "inf" do parse and are refused by isfinite.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}
