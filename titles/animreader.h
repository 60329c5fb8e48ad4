// The reader of the animation files a title or credits description may name as
// its background or foreground. The host's animation player plays them; the
// text object reads one only for its length, the length of its root track.
//
// File: little-endian; the signature 0xBABEB00B, a length field (not used), then
// records {uint32 id, uint32 len, len bytes of body} to the end: id 1 a track
// (the last one read is the root), id 5 a symbol, id 6 a big-endian value (the
// last one kept), id 7 two bytes; other ids are skipped. A track holds its depth,
// begin and end, its keyframes (each {tag, len, time, symbol, two flags, then
// sub-records: id 3 a matrix, id 4 a colour transform}) and its child tracks.
// Each element of a symbol has a PNG picture "<id>.png" in the folder named
// after the file without its extension; its first pixels tell whether it stands
// for a video. The file and each picture are read only when the open file
// lies in the folder the file is read from (liesInsideFolder): one reached
// through a link out, or deleted, is not read, and a picture's element then
// gets no canvas.
//
// The files are outside input. Every body is read inside its declared length and
// reading goes on behind it; a body that does not hold what it declares (short,
// counts beyond its bytes, tracks nested deeper than kMaxTrackNesting) is dropped
// whole. Memory grows only with the records read, never with a count a file
// claims: a read holds at most five times the file's bytes at once, the file's
// own included, besides the canvases of its element pictures. So a track record
// is kept flat (AnimTrackTree): a track takes 32 bytes for at least 28 in the
// file, a keyframe 24 for at least 22, and only the keyframes that have a matrix
// or a colour transform hold one, which takes fewer bytes than its sub-record.
// Element pictures larger than kMaxElementPictureSide on a side, or beyond
// kMaxElementPixels for the whole file, get no canvas. Each picture file is
// loaded at most once per read, however many elements name it, and the size its
// header claims counts against kMaxElementPixels once accepted, whether its
// pixels then decode or not. Looking a picture up costs a path resolution and an
// open, found or not: a read looks up at most kMaxElementPictures distinct
// pictures, and an element naming any other gets no canvas.
#pragma once

#include "platform/imaging.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kAnimationSignature = 0xBABEB00B;
constexpr int kMaxTrackNesting = 64;
constexpr UINT kMaxElementPictureSide = 4096;
constexpr uint64_t kMaxElementPixels = uint64_t(1) << 25;
// Far more than an animation needs: the deliverables' name two to four.
constexpr size_t kMaxElementPictures = 1024;
// Larger files are not read at all. A title's animation takes a few kilobytes
// (the deliverables' 1 to 1.5 KB); a read's time grows with the memory it
// fills, and this size keeps it to a fraction of a second.
constexpr uint64_t kMaxAnimationFileBytes = uint64_t(16) << 20;
static_assert(kMaxAnimationFileBytes <= UINT32_MAX, "a file's tracks and keyframes are counted in 32 bits");

// Record ids.
enum AnimRecordId : uint32_t {
    kAnimTrackRecord = 1,
    kAnimSymbolRecord = 5,
    kAnimValueRecord = 6,
    kAnimShortRecord = 7,
    kAnimMatrixRecord = 3,
    kAnimColorTransformRecord = 4,
};

struct AnimMatrix {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotateSkew0 = 0.0;
    double rotateSkew1 = 0.0;
    double translateX = 0.0;
    double translateY = 0.0;
};

struct AnimColorTransform {
    float mult[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t add[4] = {0, 0, 0, 0};
};

// Where a keyframe's matrix or colour transform stands in its tree when it has
// none: the identity matrix, no colour transform.
constexpr uint32_t kNoTransform = UINT32_MAX;

struct AnimKeyframe {
    double time = 0.0;
    int32_t symbolId = 0;
    bool interpolate = false;
    bool isLast = false;
    // In the tree's matrices and colour transforms.
    uint32_t matrix = kNoTransform;
    uint32_t colorTransform = kNoTransform;
};

struct AnimTrack {
    double begin = 0.0;
    double end = 0.0;
    int32_t depth = 0;
    // Its keyframes: keyframeCount of the tree's keyframes from firstKeyframe on.
    uint32_t firstKeyframe = 0;
    uint32_t keyframeCount = 0;
    // Its child tracks follow it in the tree, each before its own descendants;
    // the last of them ends before subtreeEnd.
    uint32_t subtreeEnd = 0;
};

// A track with every track below it, in the file's order: the track itself
// first.
struct AnimTrackTree {
    std::vector<AnimTrack> tracks;
    std::vector<AnimKeyframe> keyframes;
    std::vector<AnimMatrix> matrices;
    std::vector<AnimColorTransform> colorTransforms;
};

// What an element picture stands for.
enum PlaceholderKind {
    kVideoPlaceholderA = 0,
    kVideoPlaceholderB = 1,
    kMaskedVideoPlaceholderA = 2,
    kMaskedVideoPlaceholderB = 3,
    kPlainPicture = 4,
};

// The placeholder kind of an element that has no canvas.
constexpr int kNoCanvas = -1;

struct AnimElement {
    AnimMatrix matrix;
    int32_t id = 0;
    int placeholderKind = kNoCanvas;
};

struct AnimSymbol {
    int32_t id = 0;
    double bounds[4] = {0.0, 0.0, 0.0, 0.0};
    std::vector<AnimElement> elements;
};

// A 32-bit ARGB pixel buffer of its own with a bitmap and a graphics context
// over it.
class AnimCanvas {
public:
    AnimCanvas(UINT width, UINT height);
    ~AnimCanvas();
    AnimCanvas(const AnimCanvas&) = delete;
    AnimCanvas& operator=(const AnimCanvas&) = delete;

    bool createBitmap();
    void fill(uint32_t value);
    // Draws the picture unscaled at the top left corner.
    bool draw(Gdiplus::GpImage* picture);

    UINT width() const { return width_; }
    UINT height() const { return height_; }
    // In pixels.
    UINT stride() const { return width_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    UINT width_;
    UINT height_;
    std::vector<uint32_t> pixels_;
    Gdiplus::GpBitmap* bitmap_ = nullptr;
    Gdiplus::GpGraphics* graphics_ = nullptr;
};

// The red, green and blue bytes of the first eight pixels (fewer on a smaller
// canvas), up to the first zero byte, as text: "VIDEO - A", "VIDEO - B",
// "MASKED-VIDEO-A", "MASKED-VIDEO-B" or anything else, a plain picture.
PlaceholderKind classifyPlaceholder(const AnimCanvas& canvas);

struct Animation {
    // The root track and those below it.
    std::unique_ptr<AnimTrackTree> root;
    std::map<int32_t, AnimSymbol> symbols;
    std::map<int32_t, std::unique_ptr<AnimCanvas>> canvases;
    uint32_t value = 0;
};

class AnimReader {
public:
    // Null when the file cannot be read or does not begin with the signature.
    // The caller starts the imaging layer (GdiplusStartup) first.
    static std::unique_ptr<Animation> readFile(const std::u16string& folder, const std::u16string& fileName);

    // The folder of the file's element pictures: the folder, the file name up to
    // the last '.' of its own last part, then '/'.
    static std::u16string pictureFolder(const std::u16string& folder, const std::u16string& fileName);

private:
    // A bounded view of the bytes of one body (animreader.cpp).
    class Body;
    // The element pictures of one read: their folder, the pixels left and what
    // each picture loaded gave (animreader.cpp).
    struct ElementPictures;
    // Each reads its structure at the body's position, appending each record
    // once it is read; false when the body does not hold it.
    static bool readTrack(Body& body, AnimTrackTree& tree, int nesting);
    static bool readKeyframes(Body& body, int32_t count, AnimTrackTree& tree);
    static bool readKeyframe(Body& body, AnimTrackTree& tree);
    static bool readMatrix(Body& body, AnimMatrix& matrix);
    static bool readColorTransform(Body& body, AnimColorTransform& transform);
    static bool readSymbol(Body& body, AnimSymbol& symbol, Animation& animation, ElementPictures& pictures);
    static bool readElements(Body& body, int32_t count, AnimSymbol& symbol, Animation& animation,
                             ElementPictures& pictures);
    // The placeholder kind of the element's picture, loaded on the first
    // element that names it; kNoCanvas when it has none or is not looked up.
    static int pictureKind(int32_t elementId, Animation& animation, ElementPictures& pictures);
    // Loads the picture into a canvas kept under the element id, charging the
    // budget; its placeholder kind, or kNoCanvas when it gets none.
    static int loadElementPicture(const std::u16string& path, int32_t elementId, Animation& animation,
                                  uint64_t& pixelBudget);
};

// The root track's end minus its begin, in seconds; -1 when the file cannot be
// read, is not an animation file or has no root track.
double measureAnimationLength(const std::u16string& folder, const std::u16string& fileName);
