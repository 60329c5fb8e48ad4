#include "sequencing/videovirtualsrc.h"

#include "sequencing/intervalreach.h"
#include "sequencing/localshuffle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace constr {

namespace {

// A piece of 0.11 s or less never becomes a shot.
constexpr double kMinPieceLength = 0.11;
// Host cut points are widened by this on either side: the 0.1 s beside a cut
// is never shown.
constexpr double kCutMargin = 0.1;
// Protected ranges shrink by the cut margin and this more before they drop cuts.
constexpr double kProtectedTolerance = 0.0001;
// Neighbouring pieces of one medium closer than this are one stretch.
constexpr double kContiguity = 0.0001;

// Drops every cut strictly inside one of the intervals.
void dropCutsInside(std::vector<float>& cuts, std::vector<std::pair<double, double>> intervals)
{
    const IntervalReach reach(std::move(intervals));
    cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](float cut) { return reach.reachBefore(cut) > cut; }),
               cuts.end());
}

// Drops a cut strictly inside a usable range.
void dropCutsInUsableRanges(std::vector<float>& cuts, const std::vector<FloatPair>& usable)
{
    std::vector<std::pair<double, double>> intervals;
    for (const FloatPair& range : usable)
        intervals.emplace_back(range.first, range.second);
    dropCutsInside(cuts, std::move(intervals));
}

// Drops a cut inside a protected range shrunk by 0.1001 s at both ends, so a
// host cut there goes with its two widened points.
void dropCutsInProtectedRanges(std::vector<float>& cuts, const std::vector<FloatPair>& highlights)
{
    std::vector<std::pair<double, double>> intervals;
    for (const FloatPair& range : highlights)
        intervals.emplace_back(range.first + kCutMargin + kProtectedTolerance,
                               range.second - kCutMargin - kProtectedTolerance);
    dropCutsInside(cuts, std::move(intervals));
}

// Host points that are not numbers cut nothing; the rest ascend.
void sortPoints(std::vector<float>& points)
{
    points.erase(std::remove_if(points.begin(), points.end(), [](float p) { return std::isnan(p); }),
                 points.end());
    std::sort(points.begin(), points.end());
}

void widenCuts(std::vector<float>& cuts)
{
    std::vector<float> widened;
    widened.reserve(cuts.size() * 3);
    for (float cut : cuts) {
        widened.push_back(static_cast<float>(cut - kCutMargin));
        widened.push_back(cut);
        widened.push_back(static_cast<float>(cut + kCutMargin));
    }
    sortPoints(widened);
    cuts.swap(widened);
}

// Bounds the cut points by the medium's start and end and cuts every gap longer
// than twice maxShotLength into equal pieces, each at least maxShotLength long.
// The last point is not kept.
void splitLongGaps(std::vector<float>& cuts, float mediumStart, float mediumEnd, float maxShotLength)
{
    if (cuts.empty() || cuts.front() != mediumStart)
        cuts.insert(cuts.begin(), mediumStart);
    if (cuts.back() != mediumEnd)
        cuts.push_back(mediumEnd);
    std::vector<float> split;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const float a = cuts[k];
        const float gap = cuts[k + 1] - a;
        split.push_back(a);
        const int pieces = wholePieces(gap, maxShotLength);
        const float piece = pieces > 0 ? gap / static_cast<float>(pieces) : gap;
        for (int j = 1; j < pieces; ++j)
            split.push_back(a + static_cast<float>(j) * piece);
    }
    sortPoints(split);
    cuts.swap(split);
}

// (n - reserved) x shuffle² / passes + 0.5, truncated, at least 1.
int shuffleRadius(size_t count, int reserved, float shuffle, int passes)
{
    const float spread = static_cast<float>(static_cast<int>(count) - reserved) * shuffle * shuffle /
                         static_cast<float>(passes);
    const int radius = static_cast<int>(spread + 0.5);
    return radius < 1 ? 1 : radius;
}

// Where picture i of n stands among `slots` places: the first picture opens
// when the user's first item is a picture, the last closes when the last item
// is, otherwise the pictures stand strictly inside.
int64_t picturePlace(int64_t i, int64_t n, int64_t slots, bool firstIsPicture, bool lastIsPicture)
{
    if (firstIsPicture && lastIsPicture)
        return i == 0 ? 0 : i * (slots - 1) / (n - 1);
    if (firstIsPicture)
        return i * slots / n;
    if (lastIsPicture)
        return slots - 1 - i * slots / n;
    return (i + 1) * slots / (n + 1);
}

VideoShots makeShot(int medium, int id, float start, float length, bool picture, float virtualStart)
{
    VideoShots shot;
    shot.setSourceIndex(medium);
    shot.setSourceId(id);
    shot.setSourceRange(start, length, picture);
    shot.setVirtualRange(virtualStart, length);
    return shot;
}

} // namespace

int wholePieces(float length, float pieceLength)
{
    if (!(pieceLength > 0.0f))
        return 0;
    const float pieces = std::floor(length / pieceLength);
    if (!(pieces >= 1.0f))
        return 0;
    return pieces >= static_cast<float>(kMaxHostListLength) ? kMaxHostListLength : static_cast<int>(pieces);
}

void VideoVirtualSrc::build(const VideoDataRef& video, std::vector<int>& pictures, const BuildOptions& options)
{
    const float shuffle = options.shuffle;
    const float pictureDuration = options.pictureDuration;
    const int passes = options.passes;
    const bool interleave = options.interleave;
    videoData_ = video;
    shots_.clear();
    const int mediaCount = videoData_.sourceCount();
    if (mediaCount <= 0)
        throw NoMaterialError("no media");
    const bool firstIsPicture = !videoData_.isVideoSource(0);
    const bool lastIsPicture = !videoData_.isVideoSource(mediaCount - 1);

    // The showings of each picture, in list order, and how many are used.
    std::unordered_map<int, std::vector<size_t>> showings;
    for (size_t k = 0; k < pictures.size(); ++k)
        showings[pictures[k]].push_back(k);
    std::unordered_map<int, size_t> shown;

    float virtualTime = 0.0f;
    for (int pass = 0; pass < passes; ++pass) {
        for (int medium = 0; medium < mediaCount; ++medium) {
            videoData_.selectSource(medium);
            if (videoData_.isVideoSource(medium)) {
                appendVideoShots(medium, options.maxShotLength, options.dropInnerCuts, virtualTime);
            } else if (!interleave) {
                auto listed = showings.find(medium);
                size_t& used = shown[medium];
                if (listed != showings.end() && used < listed->second.size()) {
                    ++used;
                    appendShot(medium, videoData_.sourceId(), 0.0f, pictureDuration, true, virtualTime);
                }
            }
        }
    }

    shuffleShots(shuffle, passes);
    if (!pictures.empty() && interleave)
        interleavePictures(pictures, pictureDuration, shuffle, passes, firstIsPicture, lastIsPicture);
    layOut();
    mergeContiguousShots();
    if (shots_.empty())
        throw NoMaterialError("no usable video and no picture");
    buildTimedData();
}

// The pieces of every usable range between the medium's remaining cut points.
void VideoVirtualSrc::appendVideoShots(int medium, float maxShotLength, bool dropInnerCuts, float& virtualTime)
{
    const std::vector<FloatPair> usable = videoData_.usableRanges();
    const std::vector<FloatPair> highlights = videoData_.highlights();
    std::vector<float> cuts = videoData_.shotBoundaries();
    if (dropInnerCuts)
        dropCutsInUsableRanges(cuts, usable);
    widenCuts(cuts);
    splitLongGaps(cuts, videoData_.sourceStart(), videoData_.sourceEnd(), maxShotLength);
    dropCutsInProtectedRanges(cuts, highlights);

    const int id = videoData_.sourceId();
    for (const FloatPair& range : usable) {
        float a = range.first;
        auto cut = std::upper_bound(cuts.begin(), cuts.end(), range.first);
        for (;;) {
            const bool inside = cut != cuts.end() && *cut < range.second;
            const float b = inside ? *cut : range.second;
            const float length = b - a;
            if (length > kMinPieceLength)
                appendShot(medium, id, a, length, false, virtualTime);
            if (!inside)
                break;
            a = b;
            ++cut;
        }
    }
}

void VideoVirtualSrc::appendShot(int medium, int id, float start, float length, bool picture, float& virtualTime)
{
    shots_.push_back(makeShot(medium, id, start, length, picture, virtualTime));
    virtualTime = virtualTime + length;
}

// A picture at either end of the list keeps its place.
void VideoVirtualSrc::shuffleShots(float shuffle, int passes)
{
    const size_t n = shots_.size();
    if (shuffle == 0.0f || n <= 2)
        return;
    const int radius = shuffleRadius(n, 1, shuffle, passes);
    const int first = shots_.front().getIsPicture() ? 1 : 0;
    const int last = static_cast<int>(n) - (shots_.back().getIsPicture() ? 2 : 1);
    localShuffle(shots_, radius, first, last);
}

// Spreads the pictures evenly among the video shots; the first and the last
// picture keep their places in a shuffle of the pictures.
void VideoVirtualSrc::interleavePictures(std::vector<int>& pictures, float pictureDuration, float shuffle, int passes,
                                         bool firstIsPicture, bool lastIsPicture)
{
    const size_t n = pictures.size();
    if (shuffle != 0.0f && n > 3)
        localShuffle(pictures, shuffleRadius(n, 3, shuffle, passes), 1, static_cast<int>(n) - 2);

    const int64_t slots = static_cast<int64_t>(shots_.size() + n);
    std::vector<int64_t> places(n);
    for (size_t i = 0; i < n; ++i)
        places[i] = picturePlace(static_cast<int64_t>(i), static_cast<int64_t>(n), slots, firstIsPicture,
                                 lastIsPicture);
    std::sort(places.begin(), places.end());

    std::vector<VideoShots> mixed;
    mixed.reserve(static_cast<size_t>(slots));
    size_t nextPicture = 0;
    size_t nextVideo = 0;
    for (int64_t place = 0; place < slots; ++place) {
        if (nextPicture < n && place == places[nextPicture]) {
            const int medium = pictures[nextPicture++];
            videoData_.selectSource(medium);
            mixed.push_back(makeShot(medium, videoData_.sourceId(), 0.0f, pictureDuration, true, 0.0f));
        } else {
            mixed.push_back(shots_[nextVideo++]);
        }
    }
    shots_.swap(mixed);
}

void VideoVirtualSrc::layOut()
{
    float virtualTime = 0.0f;
    for (VideoShots& shot : shots_) {
        shot.setVirtualRange(virtualTime, shot.getDuration());
        virtualTime = virtualTime + shot.getDuration();
    }
}

// Joins neighbours that show one continuous stretch of a medium, and showings
// of one picture that stand next to each other.
void VideoVirtualSrc::mergeContiguousShots()
{
    auto joins = [this](const VideoShots& a, const VideoShots& b) {
        return a.getSourceIndex() == b.getSourceIndex() &&
               (!videoData_.isVideoSource(a.getSourceIndex()) ||
                std::fabs(a.getSourceEnd() - b.getSourceStart()) < kContiguity);
    };
    std::vector<VideoShots> merged;
    merged.reserve(shots_.size());
    for (size_t k = 0; k < shots_.size(); ++k) {
        VideoShots run = shots_[k];
        float total = run.getDuration();
        while (k + 1 < shots_.size() && joins(shots_[k], shots_[k + 1])) {
            ++k;
            run.setVirtualEnd(shots_[k].getVirtualEnd());
            run.setSourceEnd(shots_[k].getSourceEnd());
            total = total + shots_[k].getDuration();
        }
        run.setDuration(total);
        merged.push_back(run);
    }
    shots_.swap(merged);
}

// ---------------------------------------------------------------------------
// Queries

void VideoVirtualSrc::getShotRanges(std::vector<FloatPair>& ranges) const
{
    ranges.reserve(ranges.size() + shots_.size());
    for (const VideoShots& shot : shots_)
        ranges.emplace_back(shot.getVirtualStart(), shot.getVirtualEnd());
}

float VideoVirtualSrc::getLength() const
{
    return shots_.empty() ? 0.0f : shots_.back().getVirtualEnd();
}

void VideoVirtualSrc::getShotEnds(std::vector<float>& ends) const
{
    ends.resize(shots_.empty() ? 0 : shots_.size() - 1);
    for (size_t k = 0; k < ends.size(); ++k)
        ends[k] = shots_[k].getVirtualEnd();
}

int VideoVirtualSrc::shotIndexAt(float t) const
{
    if (shots_.empty())
        return -1;
    auto after = std::upper_bound(shots_.begin(), shots_.end(), t,
                                  [](float time, const VideoShots& shot) { return time < shot.getVirtualEnd(); });
    if (after == shots_.end())
        return static_cast<int>(shots_.size()) - 1;
    return static_cast<int>(after - shots_.begin());
}

float VideoVirtualSrc::getShotEndAt(float t) const
{
    const int shot = shotIndexAt(t);
    return shot < 0 ? 0.0f : shots_[static_cast<size_t>(shot)].getVirtualEnd();
}

void VideoVirtualSrc::mapToSource(TimeSlot& slot) const
{
    const int index = shotIndexAt(slot.start);
    if (index < 0)
        return;
    const VideoShots& shot = shots_[static_cast<size_t>(index)];
    if (shot.getIsPicture()) {
        slot.isPicture = true;
        slot.start = 0.0f;
        slot.end = 0.0f;
    } else {
        slot.isPicture = false;
        const float offset = shot.getSourceStart() - shot.getVirtualStart();
        slot.start = slot.start + offset;
        slot.end = slot.end + offset;
    }
    slot.sourceIndex = shot.getSourceIndex();
    slot.sourceId = shot.getSourceId();
}

bool VideoVirtualSrc::isInPicture(float t)
{
    const int index = shotIndexAt(t);
    if (index < 0)
        return false;
    const VideoShots& shot = shots_[static_cast<size_t>(index)];
    return shot.getVirtualStart() < t && t < shot.getVirtualEnd() && !videoData_.isVideoSource(shot.getSourceIndex());
}

float VideoVirtualSrc::sourceToVirtual(float t, int shot) const
{
    const VideoShots& s = shots_[static_cast<size_t>(shot)];
    return (s.getVirtualStart() - s.getSourceStart()) + t;
}

bool VideoVirtualSrc::mapRangeToVirtual(const FloatPair& source, FloatPair& out, int medium) const
{
    const double middle = (source.first + source.second) * 0.5;
    for (const VideoShots& shot : shots_) {
        if (shot.getSourceIndex() == medium && shot.getSourceStart() <= middle && middle <= shot.getSourceEnd()) {
            const float offset = shot.getVirtualStart() - shot.getSourceStart();
            out = FloatPair(source.first + offset, source.second + offset);
            return true;
        }
    }
    return false;
}

} // namespace constr
