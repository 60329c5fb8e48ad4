#include "sequencing/imagecomp.h"

#include "platform/bstr.h"
#include "platform/codepage.h"
#include "platform/crand.h"
#include "platform/imaging.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"
#include "timeline/mpeffectparam.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using effects::KeyRect;

constexpr LONG kVideosAndPictures = KX_SOURCE_TYPE_VIDEO | KX_SOURCE_TYPE_IMAGE;
constexpr LONG kRegionMode = 0;
constexpr LONG kKeyRectMode = 3;
// No user sets more key rectangles; a larger count is no answer.
constexpr LONG kMaxKeyRects = 1000;
// Edges closer than this are the same edge.
constexpr float kSameEdge = 0.001f;
// Rows per key rectangle after the first: the scales follow the moving edges.
constexpr int kStepsPerRect = 20;

// The picture effect's properties, as the effect parameters name them.
const std::string kQuality = narrowUnits(hostfx::kQuality);
const std::string kFlushCoordinates = narrowUnits(hostfx::kFlushCoordinates);
const std::string kResizeMode = narrowUnits(hostfx::kResizeMode);
const std::string kAnchorX = narrowUnits(hostfx::kAnchorX);
const std::string kAnchorY = narrowUnits(hostfx::kAnchorY);
const std::string kScaleX = narrowUnits(hostfx::kScaleX);
const std::string kScaleY = narrowUnits(hostfx::kScaleY);
const std::string kPosX = narrowUnits(hostfx::kPosX);
const std::string kPosY = narrowUnits(hostfx::kPosY);
const std::string kRotationDegrees = narrowUnits(hostfx::kRotationDegrees);
const std::string kPictureFile = narrowUnits(hostfx::kPictureFile);

// Bitmaps can be made while the session lasts.
class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

// 0 when the host has none to give.
UINT queryHostSeed(IKXAppInfo* appInfo)
{
    CComQIPtr<IUserPrefs> prefs(appInfo);
    UINT seed = 0;
    if (!prefs || FAILED(prefs->getRandomSeed(&seed)))
        return 0;
    return seed;
}

CComPtr<IKXMediaSource> sourceAt(ISourceList* sources, int index)
{
    CComPtr<IKXMediaSource> source;
    if (!sources || index < 0 || FAILED(sources->getSource(kVideosAndPictures, index, &source)))
        return nullptr;
    return source;
}

// The stored pixel size of the source's picture file; 0 x 0 when it cannot be
// read. A file already in `known` is not read again.
std::pair<int, int> pictureSize(IKXMediaSource* source, std::map<std::u16string, std::pair<int, int>>& known)
{
    CComBSTR path;
    if (FAILED(source->GetName(&path, nullptr)) || path.Length() == 0)
        return {0, 0};
    auto [entry, added] = known.try_emplace(std::u16string(path.m_str, path.Length()));
    if (added) {
        Gdiplus::Bitmap bitmap(path.m_str, FALSE);
        entry->second = {static_cast<int>(bitmap.GetWidth()), static_cast<int>(bitmap.GetHeight())};
    }
    return entry->second;
}

// Turned by 90 or 270 degrees, counting a turn from 45 degrees on.
bool isQuarterTurn(double degrees)
{
    return std::fmod(std::trunc((degrees + 45.0) * (1.0 / 90.0)), 2.0) != 0.0;
}

float slotLength(const TimeSlot& cut)
{
    return std::max(cut.end - cut.start, 0.0f);
}

// ---- Key rectangles ------------------------------------------------------------

// Finite, with some width and height.
bool isUsable(const KeyRect& rect)
{
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    return std::isfinite(width) && std::isfinite(height) && width > 0.0f && height > 0.0f;
}

bool allUsable(const std::vector<KeyRect>& rects)
{
    return std::all_of(rects.begin(), rects.end(), isUsable);
}

bool isWholePicture(const KeyRect& rect)
{
    return std::fabs(rect.left) < kSameEdge && std::fabs(rect.top) < kSameEdge &&
           std::fabs(rect.right - 1.0f) < kSameEdge && std::fabs(rect.bottom - 1.0f) < kSameEdge;
}

// The rectangles of the mode, or none when the host cannot tell them all.
std::vector<KeyRect> readKeyRects(IPictureMotion* motion, LONG mode)
{
    LONG count = 0;
    if (FAILED(motion->getKeyRectCount(&count, mode)) || count < 0 || count > kMaxKeyRects)
        return {};
    std::vector<KeyRect> rects;
    for (LONG i = 0; i < count; ++i) {
        KeyRect rect{};
        LONGLONG keyTime = 0;
        if (FAILED(motion->getKeyRect(i, &rect.left, &rect.top, &rect.right, &rect.bottom, &keyTime, mode)))
            return {};
        rects.push_back(rect);
    }
    return rects;
}

// The parts of the slot that the transitions from the previous segment and
// into the next cover, as fractions of the slot; none for a slot of no length.
struct SlotLeads {
    float in;
    float out;
};

SlotLeads slotLeads(const std::vector<TimeSlot>& cuts, size_t h)
{
    const float u = cuts[h].start;
    const float w = cuts[h].end;
    if (!(w - u > 0.0f))
        return {0.0f, 0.0f};
    const bool first = h == 0;
    const bool last = h + 1 == cuts.size();
    float leadInEnd = first ? std::min(u + 1.0f, w) : cuts[h - 1].end;
    if (first && !last)
        leadInEnd = std::min(leadInEnd, cuts[h + 1].start);
    float leadOutStart = last ? std::max(w - 1.0f, u) : cuts[h + 1].start;
    if (last && !first)
        leadOutStart = std::max(leadOutStart, cuts[h - 1].end);
    return {(leadInEnd - u) / (w - u), (w - leadOutStart) / (w - u)};
}

// Limits t so that an edge moving from a to b stays within the picture, unless
// it lies outside at either end already.
void limitToPicture(float a, float b, float& t)
{
    if (std::fabs(b - a) <= kSameEdge)
        return;
    const float value = (1.0f - t) * a + t * b;
    if (value < 0.0f && a + kSameEdge > 0.0f && b + kSameEdge > 0.0f)
        t = (0.0f - a) / (b - a);
    else if (value > 1.0f && a < 1.0f + kSameEdge && b < 1.0f + kSameEdge)
        t = (1.0f - a) / (b - a);
}

// The rectangle at t on the way from a to b, t limited edge by edge so that the
// rectangle keeps its shape.
KeyRect interpolatedRect(const KeyRect& a, const KeyRect& b, float t)
{
    limitToPicture(a.left, b.left, t);
    limitToPicture(a.right, b.right, t);
    limitToPicture(a.top, b.top, t);
    limitToPicture(a.bottom, b.bottom, t);
    return {a.left + (b.left - a.left) * t, a.top + (b.top - a.top) * t, a.right + (b.right - a.right) * t,
            a.bottom + (b.bottom - a.bottom) * t};
}

// The host's rectangles cover the visible part of the slot, from the middle of
// the incoming transition to the middle of the outgoing one; the effect spans
// the whole slot, so the motion of the first two is carried on backward and
// forward at its own speed. Left as they are when the slot is all transition
// or the carried motion would turn a rectangle inside out.
void extendKeyRects(std::vector<KeyRect>& rects, const SlotLeads& leads)
{
    const float a = leads.in / 2.0f;
    const float b = leads.out / 2.0f;
    const float visible = 1.0f - a - b;
    if (!(visible > 0.0f))
        return;
    const KeyRect first = interpolatedRect(rects[0], rects[1], -a / visible);
    const KeyRect second = interpolatedRect(rects[0], rects[1], 1.0f + b / visible);
    if (isUsable(first) && isUsable(second)) {
        rects[0] = first;
        rects[1] = second;
    }
}

void addRectRow(KeyframeTable& table, float time, const KeyRect& rect, bool interpolate)
{
    const float anchorX = (rect.left + rect.right) / 2.0f;
    const float anchorY = (rect.top + rect.bottom) / 2.0f;
    const float scaleX = 1.0f / (rect.right - rect.left);
    const float scaleY = 1.0f / (rect.bottom - rect.top);
    if (interpolate)
        table.addInterpolatedRow(time, {anchorX, anchorY, scaleX, scaleY});
    else
        table.addJumpRow(time, {anchorX, anchorY, scaleX, scaleY});
}

// The edges move linearly from rectangle to rectangle; the scales follow from
// them, so each stretch is sampled in steps rather than as two rows.
KeyframeTable keyRectTable(const std::vector<KeyRect>& rects)
{
    KeyframeTable table('f', {kAnchorX.c_str(), kAnchorY.c_str(), kScaleX.c_str(), kScaleY.c_str()});
    addRectRow(table, 0.0f, rects[0], false);
    const float stretches = static_cast<float>(rects.size() - 1);
    for (size_t j = 1; j < rects.size(); ++j) {
        const KeyRect& from = rects[j - 1];
        const KeyRect& to = rects[j];
        for (int i = 1; i <= kStepsPerRect; ++i) {
            const float step = static_cast<float>(i);
            const KeyRect rect{from.left + (to.left - from.left) / kStepsPerRect * step,
                               from.top + (to.top - from.top) / kStepsPerRect * step,
                               from.right + (to.right - from.right) / kStepsPerRect * step,
                               from.bottom + (to.bottom - from.bottom) / kStepsPerRect * step};
            addRectRow(table, (static_cast<float>(j - 1) + step / kStepsPerRect) / stretches, rect, true);
        }
    }
    return table;
}

// ---- Random motions -------------------------------------------------------------

float zoomOf(int code)
{
    switch (code & 3) {
    case 0:
        return effects::zoomSmall;
    case 1:
        return effects::zoomLarge;
    default:
        return 1.0f;
    }
}

std::optional<float> landscapePosition(int code)
{
    const int bits = (code >> 2) & 3;
    const float shift = (0.99f * zoomOf(code) - 1.0f) / 2.0f;
    switch (bits) {
    case 0:
        return 0.5f;
    case 1:
        return 0.5f + shift;
    case 2:
        return 0.5f - shift;
    default:
        return std::nullopt;
    }
}

// How far a portrait picture pans: further in longer slots, up to its limits.
struct PanRange {
    float lower;
    float upper;
};

PanRange portraitPanRange(float slotLength, float aspect)
{
    const bool nearlySquare = aspect > 0.75f && aspect <= 1.0f;
    const float high = nearlySquare ? 0.75f : 0.97f;
    const float low = nearlySquare ? 0.25f : 0.03f;
    const float mid = nearlySquare ? 0.66f : 0.8f;
    const float reach = (high - mid) * slotLength / 2.0f;
    return {std::max(mid - reach, low), std::min(mid + reach, high)};
}

std::optional<float> portraitPosition(int code, const PanRange& range)
{
    switch ((code >> 4) & 3) {
    case 0:
        return 0.5f;
    case 1:
        return range.lower;
    case 2:
        return range.upper;
    default:
        return std::nullopt;
    }
}

// The position jumps to its start and glides to its end; a code may place no
// key at either.
KeyframeTable positionTable(const char* column, std::optional<float> start, std::optional<float> end)
{
    KeyframeTable table('f', {column});
    if (start)
        table.addJumpRow(0.0f, {*start});
    if (end)
        table.addInterpolatedRow(1.0f, {*end});
    return table;
}

void addRandomMotion(MPEffectParam& effect, const KeyframeTable& position, const effects::ImageComp::Motion& motion)
{
    KeyframeTable scale('f', {kScaleX.c_str(), kScaleY.c_str()});
    scale.addJumpRow(0.0f, {zoomOf(motion.first), zoomOf(motion.first)});
    scale.addInterpolatedRow(1.0f, {zoomOf(motion.second), zoomOf(motion.second)});
    effect.setLong(kQuality, 1);
    effect.setString(kFlushCoordinates, "none");
    effect.setString(kResizeMode, "zoomfill");
    effect.setFloat(kAnchorX, 0.5f);
    effect.setFloat(kAnchorY, 0.5f);
    effect.addKeyframeTable(position);
    effect.addKeyframeTable(scale);
}

void landscapeMotion(MPEffectParam& effect, const effects::ImageComp::Motion& motion)
{
    addRandomMotion(effect, positionTable(kPosX.c_str(), landscapePosition(motion.first), landscapePosition(motion.second)),
                    motion);
}

void portraitMotion(MPEffectParam& effect, const effects::ImageComp::Motion& motion, float slotLength, float aspect)
{
    const PanRange range = portraitPanRange(slotLength, aspect);
    addRandomMotion(effect,
                    positionTable(kPosY.c_str(), portraitPosition(motion.first, range), portraitPosition(motion.second, range)),
                    motion);
}

boost::shared_ptr<MPEffectParam> newPictureEffect()
{
    return boost::shared_ptr<MPEffectParam>(new MPEffectParam(CLSID_PictureEffect, false, false, false));
}

} // namespace

namespace effects {

ImageComp::ImageComp()
    : landscapeMotions{{{9, 5}, {5, 8}, {8, 1}, {0, 1}, {4, 9}}}, portraitMotions{{{32, 16}, {16, 32}}}
{
}

void ImageComp::compose(IKXAppInfo* appInfo, WorkLists& lists)
{
    const std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    const std::vector<TimeSlot>& sourceSelections = lists.sourceSelections;
    if (!appInfo || cutSegments.empty())
        return;
    VideoDataRef videoData = wrapHostObject(appInfo);
    CComQIPtr<ISourceList> sources(appInfo);
    probePictures(sources);
    const UINT seed = queryHostSeed(appInfo);
    for (size_t h = 0; h < cutSegments.size(); ++h) {
        // Every slot draws from its own seed, whatever the slots before it did.
        crt::srand(seed + static_cast<UINT>(h));
        crt::rand();
        if (h >= sourceSelections.size() || !(sourceSelections[h].isPicture || allSlots))
            continue;
        appendEffect(lists, slotEffect(sources, videoData, cutSegments, h, sourceSelections[h]), cutSegments[h].start,
                     cutSegments[h].end, static_cast<int>(h));
    }
}

// ---- Pictures -------------------------------------------------------------------

void ImageComp::probePictures(ISourceList* sources)
{
    GdiplusSession gdiplus;
    LONG count = 0;
    if (!sources || FAILED(sources->getSourceCount(kVideosAndPictures, &count)) || count < 0 ||
        count > kMaxHostListLength)
        count = 0;
    const size_t media = static_cast<size_t>(count);
    portraitFlags.assign(media, false);
    rotations.assign(media, 0.0);
    pictureWidths.assign(media, -1);
    pictureHeights.assign(media, -1);
    // Media that show one file read it once.
    StoredSizes storedSizes;
    for (size_t i = 0; i < media; ++i) {
        CComPtr<IKXMediaSource> source = sourceAt(sources, static_cast<int>(i));
        _KX_SOURCE_TYPE type = KX_SOURCE_TYPE_UNKNOWN;
        if (source && SUCCEEDED(source->GetType(&type)) && type == KX_SOURCE_TYPE_IMAGE)
            probePicture(source, i, storedSizes);
    }
}

// The size as shown: a picture turned by 90 or 270 degrees is measured turned.
void ImageComp::probePicture(IKXMediaSource* source, size_t i, StoredSizes& storedSizes)
{
    CComQIPtr<IMediaSourceEx> extended(source);
    double degrees = 0.0;
    if (extended && SUCCEEDED(extended->getRotation(&degrees)) && std::isfinite(degrees))
        rotations[i] = degrees;
    auto [width, height] = pictureSize(source, storedSizes);
    bool portrait = height > width;
    if (isQuarterTurn(rotations[i])) {
        portrait = !portrait;
        std::swap(width, height);
    }
    // A picture that cannot be read has no shape: it is shown as a landscape one.
    portraitFlags[i] = portrait && width > 0 && height > 0;
    pictureWidths[i] = width;
    pictureHeights[i] = height;
}

bool ImageComp::hasKnownSize(int m) const
{
    return m >= 0 && static_cast<size_t>(m) < pictureWidths.size() && pictureWidths[static_cast<size_t>(m)] > 0 &&
           pictureHeights[static_cast<size_t>(m)] > 0;
}

bool ImageComp::isPortrait(int m) const
{
    return hasKnownSize(m) && portraitFlags[static_cast<size_t>(m)];
}

double ImageComp::rotationOf(int m) const
{
    return m >= 0 && static_cast<size_t>(m) < rotations.size() ? rotations[static_cast<size_t>(m)] : 0.0;
}

// ---- One slot ---------------------------------------------------------------------

boost::shared_ptr<MPEffectParam> ImageComp::slotEffect(ISourceList* sources, VideoDataRef& videoData,
                                                       const std::vector<TimeSlot>& cutSegments, size_t h,
                                                       const TimeSlot& selection) const
{
    const int m = selection.sourceIndex;
    CComQIPtr<IPictureMotion> motion(sourceAt(sources, m));
    if (motion && selection.isPicture) {
        const std::vector<KeyRect> rects = motionRects(motion, cutSegments, h, m);
        if (!rects.empty())
            return keyRectEffect(rects, m, videoData);
    }
    boost::shared_ptr<MPEffectParam> effect = staticEffect(selection, videoData);
    applyRandomMotion(*effect, m, slotLength(cutSegments[h]));
    return effect;
}

// Mode 3 plays the user's rectangles (two at least), mode 0 moves around the
// user's region when it is not the whole picture and the picture's size is
// known. Rectangles the host cannot tell, or that have no width or height,
// leave the picture to a random motion.
std::vector<KeyRect> ImageComp::motionRects(IPictureMotion* motion, const std::vector<TimeSlot>& cutSegments,
                                            size_t h, int m) const
{
    LONG mode = 0;
    if (FAILED(motion->getMotionMode(&mode)))
        return {};
    const std::vector<KeyRect> keyRects = readKeyRects(motion, mode);
    std::vector<KeyRect> rects;
    if (mode == kKeyRectMode && keyRects.size() >= 2 && allUsable(keyRects))
        rects = keyRects;
    else if (mode == kRegionMode && !keyRects.empty() && isUsable(keyRects[0]) && !isWholePicture(keyRects[0]) &&
             hasKnownSize(m))
        rects = regionMotion(keyRects[0], m, slotLength(cutSegments[h]));
    else
        return {};
    extendKeyRects(rects, slotLeads(cutSegments, h));
    return allUsable(rects) ? rects : std::vector<KeyRect>{};
}

std::vector<KeyRect> ImageComp::regionMotion(const KeyRect& region, int m, float length) const
{
    KeyRect framed = region;
    raiseRectTop(framed);
    fitRectToPicture(framed, m);
    std::vector<KeyRect> path;
    regionMotionPath(framed.left, framed.top, framed.right, framed.bottom, path, isPortrait(m), m, length);
    return path;
}

boost::shared_ptr<MPEffectParam> ImageComp::keyRectEffect(const std::vector<KeyRect>& rects, int m,
                                                          VideoDataRef& videoData) const
{
    boost::shared_ptr<MPEffectParam> effect = newPictureEffect();
    effect->setString(kResizeMode, "stretchfit");
    effect->setString(kFlushCoordinates, "none");
    effect->setFloat(kPosX, 0.5f);
    effect->setFloat(kPosY, 0.5f);
    effect->addKeyframeTable(keyRectTable(rects));
    effect->setDouble(kRotationDegrees, rotationOf(m));
    videoData.selectSource(m);
    effect->setString(kPictureFile, videoData.sourceName());
    return effect;
}

// The writer names the picture file from the effect's file path.
boost::shared_ptr<MPEffectParam> ImageComp::staticEffect(const TimeSlot& selection, VideoDataRef& videoData) const
{
    boost::shared_ptr<MPEffectParam> effect = newPictureEffect();
    const int m = selection.sourceIndex;
    if (selection.isPicture) {
        videoData.selectSource(m);
        effect->setFilePath(codePageToWide(CP_ACP, videoData.sourceName()));
    }
    const double rotation = rotationOf(m);
    if (rotation != 0.0)
        effect->setDouble(kRotationDegrees, rotation);
    return effect;
}

void ImageComp::applyRandomMotion(MPEffectParam& effect, int m, float length) const
{
    if (isPortrait(m)) {
        const Motion& motion = portraitMotions[static_cast<size_t>(crt::rand()) % portraitMotions.size()];
        const float aspect = static_cast<float>(pictureWidths[static_cast<size_t>(m)]) /
                             static_cast<float>(pictureHeights[static_cast<size_t>(m)]);
        portraitMotion(effect, motion, length, aspect);
    } else {
        landscapeMotion(effect, landscapeMotions[static_cast<size_t>(crt::rand()) % landscapeMotions.size()]);
    }
}

} // namespace effects
