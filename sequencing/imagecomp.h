// The pan-and-zoom compositor for pictures: every picture of a production gets
// its own picture effect, so that it is shown with a slow pan or zoom rather
// than frozen. The motion is the user's key rectangles (motion mode 3), a
// motion around the user's region (mode 0 with a region), or otherwise a
// random pan or zoom. The randomness comes from the C runtime generator,
// seeded for every slot from the host's seed plus the slot's index, so a
// production repeats for a host seed.
#pragma once

#include "sequencing/compositors.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MPEffectParam;

namespace effects {

// Picture coordinates: 0..1 across the picture's width and height.
struct KeyRect {
    float left;
    float top;
    float right;
    float bottom;
};

// The two zoom levels of the random motions.
constexpr float zoomSmall = 1.0f + 0.1f;
constexpr float zoomLarge = zoomSmall * 1.25f;

class ImageComp : public Compositor {
public:
    // (start code, end code). A code's bits 0-1 choose the zoom (zoomSmall,
    // zoomLarge, 1, 1), bits 2-3 the horizontal position of a landscape
    // picture and bits 4-5 the vertical position of a portrait one (centre,
    // one side, the other side, no key).
    using Motion = std::pair<int, int>;

    ImageComp();

    // Every slot is treated as a picture slot.
    void setAllSlots(bool all) { allSlots = all; }

    // Probes every picture afresh, then appends one effect per picture slot with
    // the slot's (start, end) and index.
    void compose(IKXAppInfo* appInfo, WorkLists& lists) override;

    // The region motion. The region first has its top raised and is fitted to
    // medium m's picture (at least a third of it, 4:3); the path then gives the
    // start and the end rectangle of the slot's motion, drawing once from the
    // C runtime generator. Medium m's size must be known and the region must
    // have some width and height.
    static void raiseRectTop(KeyRect& rect);
    void fitRectToPicture(KeyRect& rect, int m) const;
    void regionMotionPath(float left, float top, float right, float bottom, std::vector<KeyRect>& path,
                          bool portrait, int m, float slotLength) const;
    // Moves the rectangle into the picture and cuts it back to its own aspect.
    static void fitRect(KeyRect& rect);
    // Shrinks the start when it is the end, so that the motion shows.
    static void separateRects(KeyRect& start, const KeyRect& end);

protected:
    // For the picture of medium m; each false or 0 for media of no known size.
    bool hasKnownSize(int m) const;
    bool isPortrait(int m) const;
    double rotationOf(int m) const;

    bool allSlots = false;
    std::array<Motion, 5> landscapeMotions;
    std::array<Motion, 2> portraitMotions;
    // Per medium index, as shown (after the user's rotation): pixels for a
    // picture, 0 for one that cannot be read, -1 for other media.
    std::vector<int> pictureWidths;
    std::vector<int> pictureHeights;
    // Per medium index, for one compose call.
    std::vector<bool> portraitFlags;
    std::vector<double> rotations;

private:
    // Stored pixel sizes by picture file, for one compose call.
    using StoredSizes = std::map<std::u16string, std::pair<int, int>>;

    void probePictures(ISourceList* sources);
    void probePicture(IKXMediaSource* source, size_t i, StoredSizes& storedSizes);
    boost::shared_ptr<MPEffectParam> slotEffect(ISourceList* sources, VideoDataRef& videoData,
                                                const std::vector<TimeSlot>& cutSegments, size_t h,
                                                const TimeSlot& selection) const;
    // The key rectangles the picture's motion mode gives; empty when a random
    // motion is due.
    std::vector<KeyRect> motionRects(IPictureMotion* motion, const std::vector<TimeSlot>& cutSegments, size_t h,
                                     int m) const;
    std::vector<KeyRect> regionMotion(const KeyRect& region, int m, float slotLength) const;
    boost::shared_ptr<MPEffectParam> keyRectEffect(const std::vector<KeyRect>& rects, int m,
                                                   VideoDataRef& videoData) const;
    boost::shared_ptr<MPEffectParam> staticEffect(const TimeSlot& selection, VideoDataRef& videoData) const;
    void applyRandomMotion(MPEffectParam& effect, int m, float slotLength) const;
};

// The value times 1000, truncated toward zero, times 0.001.
void roundToMillis(float& value);

} // namespace effects
