#include "titles/animreader.h"

#include "platform/folderrule.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"

#include <cstdio>
#include <cstring>

// The bytes of one body, read little-endian from the front. Every read checks
// that its bytes are there.
class AnimReader::Body {
public:
    Body(const unsigned char* begin, size_t size) : position_(begin), end_(begin + size) {}

    size_t left() const { return static_cast<size_t>(end_ - position_); }

    bool read(uint32_t& value)
    {
        unsigned char bytes[4];
        if (!take(bytes, 4))
            return false;
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }
    bool read(int32_t& value)
    {
        uint32_t bits = 0;
        if (!read(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool read(uint8_t& value) { return take(&value, 1); }
    bool read(float& value)
    {
        uint32_t bits = 0;
        if (!read(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool read(double& value)
    {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!read(low) || !read(high))
            return false;
        const uint64_t bits = uint64_t(high) << 32 | low;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

    // The next `size` bytes as a body of their own (at most what is left); this
    // body goes on behind them.
    Body split(size_t size)
    {
        const size_t taken = std::min(size, left());
        Body part(position_, taken);
        position_ += taken;
        return part;
    }

private:
    bool take(unsigned char* out, size_t count)
    {
        if (left() < count)
            return false;
        std::memcpy(out, position_, count);
        position_ += count;
        return true;
    }

    const unsigned char* position_;
    const unsigned char* end_;
};

namespace {

// The least bytes each repeated structure takes, against which its count is
// checked before any of it is read.
constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kKeyframeFixedBytes = 14;
constexpr size_t kMinKeyframeBytes = 8 + kKeyframeFixedBytes;
constexpr size_t kMinTrackBytes = 4 + 8 + 8 + 4 + 4;
constexpr size_t kElementBytes = 4 + 48;

// What a read holds rests on these: a track, keyframe or element takes at most
// 8/7 of its least bytes in the file (a matrix or colour transform less than
// its sub-record), and a list of them, while it doubles, holds its old block
// and its new one, three times its entries; so with the file itself a read
// stays under five times the file. A symbol is kept once, in a map node of
// under three times its least bytes.
static_assert(sizeof(AnimTrack) * 7 <= kMinTrackBytes * 8, "a track grows by at most 8/7");
static_assert(sizeof(AnimKeyframe) * 7 <= kMinKeyframeBytes * 8, "a keyframe grows by at most 8/7");
static_assert(sizeof(AnimElement) * 7 <= kElementBytes * 8, "an element grows by at most 8/7");

bool countFits(int32_t count, size_t bytesLeft, size_t bytesEach)
{
    return count >= 0 && static_cast<uint64_t>(count) <= bytesLeft / bytesEach;
}

// The keyframe's entry in the list, added at its first sub-record of the kind:
// a later one replaces it.
template <class Entry>
Entry& entryOf(std::vector<Entry>& list, uint32_t& index)
{
    if (index == kNoTransform) {
        index = static_cast<uint32_t>(list.size());
        list.emplace_back();
    }
    return list[index];
}

// Nothing when the open file does not lie in the folder.
std::vector<unsigned char> readWholeFile(const std::string& folder, const std::string& path)
{
    RegularFile file(path);
    std::vector<unsigned char> bytes;
    if (!liesInsideFolder(folder, file) || file.size() > kMaxAnimationFileBytes ||
        !file.readRest(bytes, kMaxAnimationFileBytes))
        return {};
    return bytes;
}

} // namespace

// The element pictures of one file: the folder they are in, the pixels still
// allowed, and the placeholder kind each picture looked up gave by element id,
// so that no picture is looked up twice, whatever came of it.
struct AnimReader::ElementPictures {
    ElementPictures(const std::u16string& readFrom, std::u16string pictureFolder)
        : within(utf8FilePath(readFrom)), folder(std::move(pictureFolder))
    {
    }

    // The folder no picture may lead out of.
    std::string within;
    std::u16string folder;
    uint64_t pixelBudget = kMaxElementPixels;
    std::map<int32_t, int> kinds;
};

AnimCanvas::AnimCanvas(UINT width, UINT height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height)
{
}

AnimCanvas::~AnimCanvas()
{
    if (graphics_)
        Gdiplus::GdipDeleteGraphics(graphics_);
    if (bitmap_)
        Gdiplus::GdipDisposeImage(bitmap_);
}

bool AnimCanvas::createBitmap()
{
    const INT stride = static_cast<INT>(width_ * 4);
    return Gdiplus::GdipCreateBitmapFromScan0(static_cast<INT>(width_), static_cast<INT>(height_), stride,
                                              Gdiplus::PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels_.data()),
                                              &bitmap_) == Gdiplus::Ok &&
           Gdiplus::GdipGetImageGraphicsContext(bitmap_, &graphics_) == Gdiplus::Ok;
}

void AnimCanvas::fill(uint32_t value)
{
    std::fill(pixels_.begin(), pixels_.end(), value);
}

bool AnimCanvas::draw(Gdiplus::GpImage* picture)
{
    return graphics_ && Gdiplus::GdipDrawImageI(graphics_, picture, 0, 0) == Gdiplus::Ok;
}

PlaceholderKind classifyPlaceholder(const AnimCanvas& canvas)
{
    constexpr size_t kPixels = 8;
    char text[3 * kPixels + 1] = {};
    const size_t pixels = std::min(kPixels, canvas.pixels().size());
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t pixel = canvas.pixels()[i];
        text[3 * i] = static_cast<char>((pixel >> 16) & 0xFF);
        text[3 * i + 1] = static_cast<char>((pixel >> 8) & 0xFF);
        text[3 * i + 2] = static_cast<char>(pixel & 0xFF);
    }
    static const char* const kNames[] = {"VIDEO - A", "VIDEO - B", "MASKED-VIDEO-A", "MASKED-VIDEO-B"};
    for (int kind = 0; kind < 4; ++kind)
        if (std::strcmp(text, kNames[kind]) == 0)
            return static_cast<PlaceholderKind>(kind);
    return kPlainPicture;
}

std::u16string AnimReader::pictureFolder(const std::u16string& folder, const std::u16string& fileName)
{
    const size_t lastPart = fileName.find_last_of(u"/\\");
    const size_t dot = fileName.find_last_of(u'.');
    const bool dotInName = dot != std::u16string::npos && (lastPart == std::u16string::npos || dot > lastPart);
    return folder + fileName.substr(0, dotInName ? dot : std::u16string::npos) + u"/";
}

std::unique_ptr<Animation> AnimReader::readFile(const std::u16string& folder, const std::u16string& fileName)
{
    const std::vector<unsigned char> bytes = readWholeFile(utf8FilePath(folder), utf8FilePath(folder + fileName));
    Body file(bytes.data(), bytes.size());
    uint32_t signature = 0;
    uint32_t declaredLength = 0;
    if (!file.read(signature) || signature != kAnimationSignature || !file.read(declaredLength))
        return nullptr;
    auto animation = std::make_unique<Animation>();
    ElementPictures pictures(folder, pictureFolder(folder, fileName));
    while (file.left() >= kRecordHeaderBytes) {
        uint32_t id = 0;
        uint32_t length = 0;
        file.read(id);
        file.read(length);
        Body body = file.split(length);
        if (id == kAnimTrackRecord) {
            auto tree = std::make_unique<AnimTrackTree>();
            if (readTrack(body, *tree, 0))
                animation->root = std::move(tree);
        } else if (id == kAnimSymbolRecord) {
            AnimSymbol symbol;
            if (readSymbol(body, symbol, *animation, pictures))
                animation->symbols[symbol.id] = std::move(symbol);
        } else if (id == kAnimValueRecord) {
            uint8_t b[4];
            if (body.read(b[0]) && body.read(b[1]) && body.read(b[2]) && body.read(b[3]))
                animation->value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        }
    }
    return animation;
}

bool AnimReader::readTrack(Body& body, AnimTrackTree& tree, int nesting)
{
    AnimTrack track;
    int32_t keyframeCount = 0;
    track.firstKeyframe = static_cast<uint32_t>(tree.keyframes.size());
    if (nesting > kMaxTrackNesting || !body.read(track.depth) || !body.read(track.begin) || !body.read(track.end) ||
        !body.read(keyframeCount) || !readKeyframes(body, keyframeCount, tree))
        return false;
    track.keyframeCount = static_cast<uint32_t>(keyframeCount);
    int32_t trackCount = 0;
    if (!body.read(trackCount) || !countFits(trackCount, body.left(), kMinTrackBytes))
        return false;
    const size_t at = tree.tracks.size();
    tree.tracks.push_back(track);
    for (int32_t i = 0; i < trackCount; ++i)
        if (!readTrack(body, tree, nesting + 1))
            return false;
    tree.tracks[at].subtreeEnd = static_cast<uint32_t>(tree.tracks.size());
    return true;
}

bool AnimReader::readKeyframes(Body& body, int32_t count, AnimTrackTree& tree)
{
    if (!countFits(count, body.left(), kMinKeyframeBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!readKeyframe(body, tree))
            return false;
    return true;
}

bool AnimReader::readKeyframe(Body& body, AnimTrackTree& tree)
{
    AnimKeyframe keyframe;
    uint32_t tag = 0;
    uint32_t length = 0;
    uint8_t interpolate = 0;
    uint8_t isLast = 0;
    if (!body.read(tag) || !body.read(length) || length < kKeyframeFixedBytes || length > body.left())
        return false;
    Body fields = body.split(length);
    fields.read(keyframe.time);
    fields.read(keyframe.symbolId);
    fields.read(interpolate);
    fields.read(isLast);
    keyframe.interpolate = interpolate != 0;
    keyframe.isLast = isLast != 0;
    while (fields.left() >= kRecordHeaderBytes) {
        uint32_t id = 0;
        uint32_t subLength = 0;
        fields.read(id);
        fields.read(subLength);
        if (subLength > fields.left())
            return false;
        Body sub = fields.split(subLength);
        if (id == kAnimMatrixRecord && !readMatrix(sub, entryOf(tree.matrices, keyframe.matrix)))
            return false;
        if (id == kAnimColorTransformRecord &&
            !readColorTransform(sub, entryOf(tree.colorTransforms, keyframe.colorTransform)))
            return false;
    }
    tree.keyframes.push_back(keyframe);
    return true;
}

bool AnimReader::readMatrix(Body& body, AnimMatrix& matrix)
{
    return body.read(matrix.scaleX) && body.read(matrix.scaleY) && body.read(matrix.rotateSkew0) &&
           body.read(matrix.rotateSkew1) && body.read(matrix.translateX) && body.read(matrix.translateY);
}

bool AnimReader::readColorTransform(Body& body, AnimColorTransform& transform)
{
    for (float& mult : transform.mult)
        if (!body.read(mult))
            return false;
    for (int32_t& add : transform.add)
        if (!body.read(add))
            return false;
    return true;
}

bool AnimReader::readSymbol(Body& body, AnimSymbol& symbol, Animation& animation, ElementPictures& pictures)
{
    int32_t elementCount = 0;
    if (!body.read(symbol.id))
        return false;
    for (double& bound : symbol.bounds)
        if (!body.read(bound))
            return false;
    return body.read(elementCount) && readElements(body, elementCount, symbol, animation, pictures);
}

bool AnimReader::readElements(Body& body, int32_t count, AnimSymbol& symbol, Animation& animation,
                              ElementPictures& pictures)
{
    if (!countFits(count, body.left(), kElementBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        AnimElement element;
        if (!body.read(element.id) || !readMatrix(body, element.matrix))
            return false;
        element.placeholderKind = pictureKind(element.id, animation, pictures);
        symbol.elements.push_back(element);
    }
    return true;
}

int AnimReader::pictureKind(int32_t elementId, Animation& animation, ElementPictures& pictures)
{
    if (pictures.kinds.size() >= kMaxElementPictures && pictures.kinds.count(elementId) == 0)
        return kNoCanvas;
    const auto [known, first] = pictures.kinds.try_emplace(elementId, kNoCanvas);
    if (first) {
        const std::u16string path = pictures.folder + utf8ToWide(std::to_string(elementId)) + u".png";
        // Loaded through a name of the open file judged here, not by its path again.
        const RegularFile picture(utf8FilePath(path));
        if (liesInsideFolder(pictures.within, picture))
            known->second = loadElementPicture(utf8ToWide(descriptorName(picture.descriptor())), elementId, animation,
                                               pictures.pixelBudget);
    }
    return known->second;
}

int AnimReader::loadElementPicture(const std::u16string& path, int32_t elementId, Animation& animation,
                                   uint64_t& pixelBudget)
{
    UINT width = 0;
    UINT height = 0;
    if (Gdiplus::GetPngFileSize(path.c_str(), &width, &height) != Gdiplus::Ok ||
        width == 0 || height == 0 || width > kMaxElementPictureSide || height > kMaxElementPictureSide ||
        uint64_t(width) * height > pixelBudget)
        return kNoCanvas;
    // Charged before decoding, at the size the header claims: a picture that
    // then fails to decode has cost its decoding all the same.
    pixelBudget -= uint64_t(width) * height;
    Gdiplus::GpBitmap* picture = nullptr;
    if (Gdiplus::GdipCreateBitmapFromFile(path.c_str(), &picture) != Gdiplus::Ok)
        return kNoCanvas;
    // A canvas of the size charged; a picture changed since is clipped to it.
    auto canvas = std::make_unique<AnimCanvas>(width, height);
    canvas->fill(0);
    const bool drawn = canvas->createBitmap() && canvas->draw(picture);
    Gdiplus::GdipDisposeImage(picture);
    if (!drawn)
        return kNoCanvas;
    const PlaceholderKind kind = classifyPlaceholder(*canvas);
    animation.canvases[elementId] = std::move(canvas);
    return kind;
}

double measureAnimationLength(const std::u16string& folder, const std::u16string& fileName)
{
    ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    double length = -1.0;
    if (std::unique_ptr<Animation> animation = AnimReader::readFile(folder, fileName))
        if (animation->root) {
            const AnimTrack& root = animation->root->tracks.front();
            length = root.end - root.begin;
        }
    Gdiplus::GdiplusShutdown(token);
    return length;
}
