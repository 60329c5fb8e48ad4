// Layout of a description before it is written: clips that overlap their
// predecessor (joined by a transition) are moved, run by run, onto alternating
// tracks, since one track of the editing services plays one source at a time;
// then every track records where its clips begin and end, and each transition
// learns from those edit points which way it runs.
#include "timeline/description.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Boundaries closer than this are one point.
constexpr double kEditPointTolerance = static_cast<double>(0.001f);

// The overlap scan runs over several calls of nextOverlappingClip and keeps its
// position here, for the whole module. A scan ends when it reaches the end of
// the clips; every scan gets a new number, so that positions remembered by
// tracks during an earlier scan are not taken up again.
struct OverlapScan {
    int lastOrder = -1;
    float lastStop = -0.1f;
    unsigned number = 1;
};

OverlapScan scan;

void finishScan()
{
    scan.lastOrder = -1;
    scan.lastStop = -0.1f;
    if (++scan.number == 0)
        scan.number = 1;
}

// Ends the scan when a layout pass is left, also through an exception, so that
// the module's next scan starts from the beginning.
class ScanGuard {
public:
    ScanGuard() = default;
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;
    ~ScanGuard() { finishScan(); }
};

} // namespace

namespace destl {

int TimeLine::prepare()
{
    if (!isVideoEmpty())
        for (Composition& composition : videoCompositions_)
            composition.prepare();
    if (!isAudioEmpty())
        for (Composition& composition : audioCompositions_)
            composition.prepare();
    return 0;
}

bool TimeLine::isVideoEmpty() const
{
    return std::all_of(videoCompositions_.begin(), videoCompositions_.end(),
                       [](const Composition& composition) { return composition.isEmpty(); });
}

bool TimeLine::isAudioEmpty() const
{
    return std::all_of(audioCompositions_.begin(), audioCompositions_.end(),
                       [](const Composition& composition) { return composition.isEmpty(); });
}

int Composition::prepare()
{
    arrangeTracks();
    for (Track& track : tracks_)
        track.computeEditPoints();
    return 0;
}

bool Composition::isEmpty() const
{
    if (!effects_.empty())
        return false;
    return std::all_of(tracks_.begin(), tracks_.end(), [](const Track& track) { return track.isEmpty(); });
}

// The A/B rule: the clips of the first and last tracks are gathered on the
// first; runs of clips that overlap their predecessor go alternately to the
// last track, and deeper overlaps to two new tracks.
void Composition::arrangeTracks()
{
    if (tracks_.empty() || tracks_.front().getKind() == kSoundEffectTrack)
        return;
    if (tracks_.size() == 1) {
        int kind = tracks_.front().getKind();
        if (kind != kSyncAudioTrack && kind != kMusicTrack)
            return;
        addTrackOfKind(kind);
    }

    Track& a = tracks_.front();
    Track& b = tracks_.back();
    for (const SrcClip& clip : b.clips_)
        a.addClip(clip);
    b.clearClips();

    Track c;
    c.setKind(a.getKind());
    Track d;
    d.setKind(a.getKind());
    a.moveOverlapRuns(b);
    a.moveOverlapRuns(c);
    b.moveOverlapRuns(d);
    if (!c.isEmpty())
        addTrack(c);
    if (!d.isEmpty())
        addTrack(d);
}

void Track::moveOverlapRuns(Track& to)
{
    ScanGuard guard;
    auto moveSetAside = [this, &to] {
        for (const auto& entry : setAside_)
            to.addClip(entry.second);
    };
    bool keep = false;
    for (auto found = nextOverlappingClip(keep); found.first; found = nextOverlappingClip(keep)) {
        keep = !keep;
        if (keep)
            to.addClip(found.second);
        else
            moveSetAside();
    }
    if (keep)
        moveSetAside();
}

void Track::sortClips()
{
    if (clipsSorted_)
        return;
    clips_.sort();
    clipsSorted_ = true;
    scanNumber_ = 0;
}

// Visits the clips in list order, passing over every clip whose order is not
// above the last visited one (the clips of earlier calls of the same scan). A
// visited clip that starts more than the tolerance before the previous visited
// clip stops is returned, and taken out of the list unless `keep` is set; with
// `keep` set, the visited clips that do not overlap are taken out and set aside.
std::pair<bool, SrcClip> Track::nextOverlappingClip(bool keep)
{
    setAside_.clear();
    sortClips();
    auto it = scanNumber_ == scan.number ? std::next(scanResume_) : clips_.begin();
    while (it != clips_.end()) {
        if (it->getOrder() <= scan.lastOrder) {
            ++it;
            continue;
        }
        scan.lastOrder = it->getOrder();
        float previousStop = scan.lastStop;
        scan.lastStop = it->getStop();
        if (previousStop - it->getStart() > destl::kLayoutOverlapTolerance) {
            std::pair<bool, SrcClip> found(true, *it);
            if (!keep)
                it = clips_.erase(it);
            else
                ++it;
            // Every clip before `it` is passed over by the next call of this scan.
            scanNumber_ = it == clips_.begin() ? 0 : scan.number;
            if (scanNumber_)
                scanResume_ = std::prev(it);
            return found;
        }
        if (keep) {
            setAside_.emplace_back(false, std::move(*it));
            it = clips_.erase(it);
        } else {
            ++it;
        }
    }
    finishScan();
    scanNumber_ = 0;
    return {false, SrcClip()};
}

int Track::computeEditPoints()
{
    for (const SrcClip& clip : clips_) {
        editPoints_.push_back(EditPoint{clip.getStart()});
        editPoints_.push_back(EditPoint{clip.getStop()});
    }
    mergeEditPoints();
    std::stable_sort(effects_.begin(), effects_.end());
    for (VideoEffect& effect : effects_) {
        bool swap = false;
        if (matchEditPoint(effect.getStart(), effect.getStop(), swap))
            effect.setSwapInputs(swap);
    }
    return 0;
}

// Two boundaries that meet (a cut between two clips of the track) cancel out;
// what remains is where a clip begins or ends without a neighbour on the track.
void Track::mergeEditPoints()
{
    std::stable_sort(editPoints_.begin(), editPoints_.end());
    std::vector<EditPoint> kept;
    kept.reserve(editPoints_.size());
    size_t i = 0;
    while (i < editPoints_.size()) {
        bool meetsNext = i + 1 < editPoints_.size() &&
                         static_cast<double>(editPoints_[i + 1].time) - editPoints_[i].time < kEditPointTolerance;
        if (meetsNext) {
            i += 2;
            continue;
        }
        kept.push_back(editPoints_[i]);
        ++i;
    }
    editPoints_.swap(kept);
}

// A transition that begins where a clip of its track begins runs from the layers
// below into the track; one that ends where a clip ends runs back out of it.
// The first point in time order that matches either end decides; a point that
// matches both counts as the start.
bool Track::matchEditPoint(float start, float stop, bool& swap) const
{
    size_t atStart = firstPointNear(start);
    size_t atStop = firstPointNear(stop);
    if (atStart == editPoints_.size() && atStop == editPoints_.size())
        return false;
    swap = atStop < atStart;
    return true;
}

// The first edit point within the tolerance of the time; the count when none
// is. The points are in time order, so only those around the time are looked at.
size_t Track::firstPointNear(float time) const
{
    auto nearby = std::lower_bound(editPoints_.begin(), editPoints_.end(), time - 2 * kEditPointTolerance,
                                   [](const EditPoint& point, double t) { return point.time < t; });
    for (; nearby != editPoints_.end() && nearby->time <= time + 2 * kEditPointTolerance; ++nearby)
        if (std::fabs(static_cast<double>(time) - nearby->time) < kEditPointTolerance)
            return static_cast<size_t>(nearby - editPoints_.begin());
    return editPoints_.size();
}

void Composition::distributeClips(const std::vector<SrcClip>& clips, int trackKind)
{
    // The tracks of this call (by index) and the stop of the clip placed last on each.
    std::vector<std::pair<size_t, float>> used;
    for (const SrcClip& clip : clips) {
        auto free = std::find_if(used.begin(), used.end(), [&clip](const std::pair<size_t, float>& entry) {
            return entry.second < clip.getStart();
        });
        if (free == used.end()) {
            addTrackOfKind(trackKind);
            used.emplace_back(tracks_.size() - 1, 0.0f);
            free = std::prev(used.end());
        }
        free->second = clip.getStop();
        tracks_[free->first].addClip(clip);
    }
}

Track& Composition::addTrackOfKind(int trackKind)
{
    Track track;
    track.setKind(trackKind);
    addTrack(track);
    return tracks_.back();
}

void Composition::removeEmptyTracks()
{
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(), [](const Track& track) { return track.isEmpty(); }),
                 tracks_.end());
}

} // namespace destl
