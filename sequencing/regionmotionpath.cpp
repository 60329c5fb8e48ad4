// The motion around a region the user marked on a picture: the region is
// raised, widened and framed to the 4:3 output, classified by its size and
// place, and one of a few motions between two rectangles is drawn for it.
#include "sequencing/imagecomp.h"

#include "platform/crand.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using effects::ImageComp;
using effects::KeyRect;

// The shape of the output picture.
constexpr float kFourThirds = 1.3333334f;
constexpr float kThreeQuarters = 0.75f;
constexpr float kSameEdge = 0.001f;
// Each side of a start that equals its end moves in by this share.
constexpr float kSeparation = 0.15f;

using RectPair = std::pair<KeyRect, KeyRect>;

// The slot's length over 1.5 s, from 1 (slots up to 1.5 s, and slots of no
// length) up to `cap`.
float lengthRatio(float slotLength, float cap)
{
    return std::min(slotLength > 1.5f ? slotLength / 1.5f : 1.0f, cap);
}

KeyRect fitted(KeyRect rect)
{
    ImageComp::fitRect(rect);
    return rect;
}

KeyRect moved(const KeyRect& rect, float dx, float dy)
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Grows the edges apart by `grow` each; what the low border stops goes to the
// high edge, which stops at its own border.
void growEdges(float& low, float& high, float grow)
{
    if (low - grow >= 0.0f) {
        low -= grow;
    } else {
        low = 0.0f;
        grow *= 2.0f;
    }
    high = std::min(high + grow, 1.0f);
}

// Grows the rectangle to 4:3 in the picture's pixels, then corrects what the
// picture's borders stopped: narrower about the centre, or shorter from the bottom.
void growToFourThirds(KeyRect& rect, float width, float height)
{
    const float shownWidth = width * (rect.right - rect.left);
    const float shownHeight = height * (rect.bottom - rect.top);
    const float ratio = shownWidth / shownHeight;
    float growX = 0.0f;
    float growY = 0.0f;
    if (ratio < kFourThirds)
        growX = (shownHeight * kFourThirds - shownWidth) * 0.5f / width;
    else if (ratio > kFourThirds)
        growY = (shownWidth * kThreeQuarters - shownHeight) * 0.5f / height;
    growEdges(rect.left, rect.right, growX);
    growEdges(rect.top, rect.bottom, growY);

    const float grownWidth = width * (rect.right - rect.left);
    const float grownHeight = height * (rect.bottom - rect.top);
    if (grownWidth / grownHeight >= kFourThirds) {
        const float excess = (grownWidth - grownHeight * kFourThirds) * 0.5f / width;
        rect.left += excess;
        rect.right -= excess;
    } else {
        rect.bottom -= (grownHeight - kThreeQuarters * grownWidth) / height;
    }
}

// Moves an edge that lies outside the picture onto its border, the other edge
// `length` from it.
void moveInside(float& low, float& high, float length)
{
    if (low < 0.0f) {
        low = 0.0f;
        high = length;
    }
    if (high > 1.0f) {
        high = 1.0f;
        low = 1.0f - length;
    }
}

bool drawsOne()
{
    return crt::rand() % 2 == 1;
}

// The margins from the region to the nearer picture edges, grown to 4:3.
struct Margins {
    float x;
    float y;
};

// The region grown to 4:3 within its margins, led by the smaller margin in pixels.
Margins grownMargins(const KeyRect& region, float width, float height)
{
    const float aspect = width / height;
    Margins margins{std::min(region.left, 1.0f - region.right), std::min(region.top, 1.0f - region.bottom)};
    const float regionWidth = region.right - region.left;
    const float regionHeight = region.bottom - region.top;
    if (height * margins.y >= width * margins.x)
        margins.y = margins.x <= 0.0f
                        ? 0.0f
                        : ((regionWidth + 2.0f * margins.x) * kThreeQuarters * aspect - regionHeight) * 0.5f;
    else
        margins.x = margins.y <= 0.0f
                        ? 0.0f
                        : (regionHeight + 2.0f * margins.y) / (kThreeQuarters * aspect) * 0.5f - regionWidth * 0.5f;
    return margins;
}

// Zooms between the region and a view of `view`: `zoomIn` starts at the view.
RectPair zoomBetween(const KeyRect& region, const KeyRect& view, bool zoomIn)
{
    return zoomIn ? RectPair{fitted(view), region} : RectPair{region, fitted(view)};
}

RectPair landscapePath(const KeyRect& region, const Margins& margins, float aspect, float slotLength)
{
    const float dx = 2.0f * margins.x;
    const float dy = 2.0f * margins.y;
    const float width = region.right - region.left;
    const float height = region.bottom - region.top;
    // The grown region's area, and the picture's, over the region's.
    const float grownShare = ((width + dx) * (height + dy)) / (width * height);
    const float pictureShare = 1.0f / (width * height);

    if (pictureShare < 2.0f) {
        // A large region: zoom between it and the full-height view around it.
        const float centre = (region.left + region.right) / 2.0f;
        const KeyRect frame{centre - 0.6666667f / aspect, 0.0f, centre + 0.6666667f / aspect, 1.0f};
        return zoomBetween(region, frame, drawsOne());
    }
    if (pictureShare <= 4.0f) {
        const float offsetX = (region.left + region.right - 1.0f) / 2.0f;
        const float offsetY = (region.top + region.bottom - 1.0f) / 2.0f;
        if (offsetX > -0.2f && offsetX < 0.2f && offsetY > -0.2f && offsetY < 0.2f) {
            // Near the centre: pan across it.
            const float px = dx / grownShare;
            const float py = dy / grownShare;
            switch (crt::rand() % 4) {
            case 0:
                return {fitted(moved(region, -px, 0.0f)), fitted(moved(region, px, 0.0f))};
            case 1:
                return {fitted(moved(region, px, 0.0f)), fitted(moved(region, -px, 0.0f))};
            case 2:
                return {fitted(moved(region, 0.0f, -py)), fitted(moved(region, 0.0f, py))};
            default:
                return {fitted(moved(region, 0.0f, py)), fitted(moved(region, 0.0f, -py))};
            }
        }
        // Off the centre: zoom between it and a 4:3 view of the picture's middle.
        const float x0 = (1.0f - 0.8f / aspect) * 0.5f;
        return zoomBetween(region, KeyRect{x0, 0.2f, 1.0f - x0, 0.8f}, drawsOne());
    }
    // A small region: zoom between the full picture and the picture moved
    // toward the region, the further the longer the slot.
    const float k = lengthRatio(slotLength, 5.0f) * 0.2f;
    const float g = (grownShare - 4.0f) / 5.0f <= 0.75f ? 0.85f : 0.6f;
    const float gk = g * k;
    const KeyRect full{0.0f, 0.0f, 1.0f, 1.0f};
    const KeyRect toward{gk * region.left, gk * region.top, 1.0f - gk * (1.0f - region.right),
                         1.0f - gk * (1.0f - region.bottom)};
    return drawsOne() ? RectPair{fitted(toward), fitted(full)} : RectPair{fitted(full), fitted(toward)};
}

// The full-width 4:3 strip at the top or the bottom of a portrait picture.
RectPair bandZoom(const KeyRect& region, float aspect, float slotLength)
{
    const float bandHeight = kThreeQuarters * aspect;
    const KeyRect band = (region.top + region.bottom) / 2.0f < 0.5f ? KeyRect{0.0f, 0.03f, 1.0f, 0.03f + bandHeight}
                                                                     : KeyRect{0.0f, 0.97f - bandHeight, 1.0f, 0.97f};
    const float inward = 0.2f * (lengthRatio(slotLength, 4.0f) * 0.25f);
    const float sideX = inward * (band.right - band.left);
    const float sideY = inward * (band.bottom - band.top);
    const KeyRect shrunk{band.left + sideX, band.top + sideY, band.right - sideX, band.bottom - sideY};
    return drawsOne() ? RectPair{fitted(shrunk), fitted(band)} : RectPair{fitted(band), fitted(shrunk)};
}

RectPair portraitPath(const KeyRect& region, const Margins& margins, float aspect, float slotLength)
{
    if ((region.top < 0.2f && region.bottom > 0.8f) || margins.y < 0.05f)
        return bandZoom(region, aspect, slotLength);
    if ((region.left < 0.2f && region.right > 0.8f) || margins.x < 0.05f)
        return bandZoom(region, aspect, slotLength);
    // Pan along the region; the full pan from slots of 2 s on.
    const float q = slotLength / std::max(slotLength, 2.0f);
    const KeyRect lower{region.left - q * margins.x, region.top, region.right + q * margins.x,
                        region.bottom + 2.0f * q * margins.y};
    const KeyRect upper{region.left - q * margins.x, region.top - 2.0f * q * margins.y, region.right + q * margins.x,
                        region.bottom};
    return drawsOne() ? RectPair{fitted(lower), fitted(upper)} : RectPair{fitted(upper), fitted(lower)};
}

} // namespace

namespace effects {

void roundToMillis(float& value)
{
    value = static_cast<float>(std::trunc(value * 1000.0f) * 0.001);
}

void ImageComp::raiseRectTop(KeyRect& rect)
{
    rect.top = std::max(rect.top - 0.2f * (rect.bottom - rect.top), 0.0f);
}

void ImageComp::fitRect(KeyRect& rect)
{
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    if (!(width > 0.0f && height > 0.0f))
        return;
    const float aspect = width / height;
    moveInside(rect.left, rect.right, std::min(width, 1.0f));
    moveInside(rect.top, rect.bottom, std::min(height, 1.0f));
    // Cut back to the aspect, keeping the edge nearer its border.
    const float ratio = (rect.right - rect.left) / (rect.bottom - rect.top);
    if (ratio > aspect) {
        const float cutWidth = (rect.bottom - rect.top) * aspect;
        if (rect.left < 1.0f - rect.right)
            rect.right = rect.left + cutWidth;
        else
            rect.left = rect.right - cutWidth;
    } else if (ratio < aspect) {
        const float cutHeight = (rect.right - rect.left) / aspect;
        if (rect.top < 1.0f - rect.bottom)
            rect.bottom = rect.top + cutHeight;
        else
            rect.top = rect.bottom - cutHeight;
    }
}

// At least a third of the picture each way, then 4:3 in the picture's pixels.
void ImageComp::fitRectToPicture(KeyRect& rect, int m) const
{
    const float width = static_cast<float>(pictureWidths[static_cast<size_t>(m)]);
    const float height = static_cast<float>(pictureHeights[static_cast<size_t>(m)]);
    if (width * (rect.right - rect.left) < width / 3.0f && height * (rect.bottom - rect.top) < height / 3.0f) {
        const float dx = (std::trunc(width / 3.0f) - width * (rect.right - rect.left)) * 0.5f / width;
        const float dy = (std::trunc(height / 3.0f) - height * (rect.bottom - rect.top)) * 0.5f / height;
        rect = {rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
        fitRect(rect);
    }
    growToFourThirds(rect, width, height);
    roundToMillis(rect.left);
    roundToMillis(rect.top);
    roundToMillis(rect.right);
    roundToMillis(rect.bottom);
}

void ImageComp::separateRects(KeyRect& start, const KeyRect& end)
{
    const bool same = std::fabs(start.left - end.left) < kSameEdge && std::fabs(start.top - end.top) < kSameEdge &&
                      std::fabs(start.right - end.right) < kSameEdge &&
                      std::fabs(start.bottom - end.bottom) < kSameEdge;
    if (!same)
        return;
    // The far edges move by the share of the already narrowed size.
    start.left += kSeparation * (start.right - start.left);
    start.right -= kSeparation * (start.right - start.left);
    start.top += kSeparation * (start.bottom - start.top);
    start.bottom -= kSeparation * (start.bottom - start.top);
}

void ImageComp::regionMotionPath(float left, float top, float right, float bottom, std::vector<KeyRect>& path,
                                 bool portrait, int m, float slotLength) const
{
    const float width = static_cast<float>(pictureWidths[static_cast<size_t>(m)]);
    const float height = static_cast<float>(pictureHeights[static_cast<size_t>(m)]);
    const float aspect = width / height;
    const KeyRect region{left, top, right, bottom};
    const Margins margins = grownMargins(region, width, height);
    RectPair motion = portrait ? portraitPath(region, margins, aspect, slotLength)
                               : landscapePath(region, margins, aspect, slotLength);
    separateRects(motion.first, motion.second);
    path.push_back(motion.first);
    path.push_back(motion.second);
}

} // namespace effects
