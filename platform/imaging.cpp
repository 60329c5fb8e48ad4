/*
 * Implements the flat GDI+ calls and the Bitmap class over GpImage rasters. A registry of live
 * start-up tokens gates the calls that create bitmaps. Loading opens a regular file and reads only
 * its header, and the GpImage keeps the file so that havePixels decodes the pixels on the first
 * call that reads or writes them. Thumbnails average boxes of source pixels, and drawing blends
 * source-over, clipped to the target. Calls that allocate run inside guarded, so a bad_alloc comes
 * back as OutOfMemory.
 */
#include "platform/imaging.h"

#include "platform/imagedecode.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Gdiplus {

namespace {

// fclose also closes the descriptor that fdopen wrapped, so a FileHandle owns the whole open file.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

} // namespace

// A 32bppARGB raster, either over its own pixels or over a caller's buffer. A
// picture file's raster knows its size from the file's header and decodes its
// pixels from the file, which it holds open until then, when they are first
// asked for; a decode that fails leaves no pixels and its status for every
// later request.
class GpImage {
public:
    // Keeps the open file and the header's size; scan0_ stays null until havePixels decodes, so
    // pixel() and setPixel() must not run before then.
    GpImage(FileHandle file, const imaging::DecodedImage& header)
        : width_(header.width), height_(header.height), stride_(size_t(header.width) * 4), file_(std::move(file))
    {
    }

    // Fully transparent black.
    GpImage(UINT width, UINT height)
        : width_(width), height_(height), stride_(size_t(width) * 4), ownPixels_(stride_ * height),
          scan0_(ownPixels_.data())
    {
    }

    // Borrows the caller's buffer: ownPixels_ stays empty, so nothing is freed on destruction, and
    // rows lie stride bytes apart, which may exceed width * 4.
    GpImage(UINT width, UINT height, size_t stride, BYTE* scan0)
        : width_(width), height_(height), stride_(stride), scan0_(scan0)
    {
    }

    GpImage(const GpImage&) = delete;
    GpImage& operator=(const GpImage&) = delete;

    UINT width() const { return width_; }
    UINT height() const { return height_; }

    // Negative coordinates are refused before the casts to UINT, so -1 cannot wrap to a huge
    // value.
    bool contains(INT x, INT y) const { return x >= 0 && y >= 0 && UINT(x) < width_ && UINT(y) < height_; }

    // Ok when the pixels are there to read and write, decoding them first if
    // need be; pixel() and setPixel() may be used only then.
    Status havePixels()
    {
        // Decodes at most once: the file is dropped whatever the result, so a failed status stays
        // in pixelStatus_ and later calls return it without reading again.
        if (file_) {
            pixelStatus_ = decodeFile();
            file_.reset();
        }
        return pixelStatus_;
    }

    ARGB pixel(UINT x, UINT y) const
    {
        // y is widened to size_t with stride_, so offsets of large pictures do not overflow 32
        // bits; the bytes B, G, R, A make the value 0xAARRGGBB.
        const BYTE* p = scan0_ + y * stride_ + size_t(x) * 4;
        return ARGB(p[0]) | ARGB(p[1]) << 8 | ARGB(p[2]) << 16 | ARGB(p[3]) << 24;
    }

    void setPixel(UINT x, UINT y, ARGB color)
    {
        BYTE* p = scan0_ + y * stride_ + size_t(x) * 4;
        for (int i = 0; i < 4; ++i)
            p[i] = BYTE(color >> (8 * i));
    }

private:
    Status decodeFile()
    {
        imaging::DecodedImage decoded;
        // decodePicture seeks back to the start itself, so the header read at load time needs no
        // undoing.
        Status status = imaging::decodePicture(file_.get(), imaging::DecodeDepth::Pixels, decoded);
        if (status != Ok)
            return status;
        // The file was measured when it was opened; it has been changed since.
        if (decoded.width != width_ || decoded.height != height_)
            return GenericError;
        // Only a successful decode gives the raster pixels; on any failure scan0_ stays null.
        ownPixels_ = std::move(decoded.pixels);
        scan0_ = ownPixels_.data();
        return Ok;
    }

    UINT width_;
    UINT height_;
    size_t stride_;
    std::vector<BYTE> ownPixels_;
    BYTE* scan0_ = nullptr;
    FileHandle file_;
    // Ok for rasters made with their pixels; for a file raster it is set by its one decode.
    Status pixelStatus_ = Ok;
};

class GpGraphics {
public:
    explicit GpGraphics(GpImage& target) : target_(target) {}
    GpImage& target() const { return target_; }

private:
    GpImage& target_;
};

namespace {

// ---- Start-up -------------------------------------------------------------------

struct Startups {
    std::mutex mutex;
    // Each start-up takes the next value, starting at 1, so zero is never a live token.
    ULONG_PTR lastToken = 0;
    std::set<ULONG_PTR> live;
};

Startups& startups()
{
    static Startups registry;
    return registry;
}

bool started()
{
    Startups& s = startups();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.live.empty();
}

// Flat calls that allocate report a failed allocation as a status.
template <typename Call>
Status guarded(Call call)
{
    try {
        // Only bad_alloc is caught; any other exception passes through to the caller.
        return call();
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

template <typename Object>
Status destroy(Object* object)
{
    if (!object)
        return InvalidParameter;
    delete object;
    return Ok;
}

// ---- Loading --------------------------------------------------------------------

Status statusOfOpenError(int error)
{
    // ENOENT and ENOTDIR mean nothing usable is at the path; any other errno becomes Win32Error.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileNotFound;
    case EACCES:
        return AccessDenied;
    default:
        return Win32Error;
    }
}

// Only regular files (RegularFile); opening does not block.
Status openPicture(const std::string& path, FileHandle& file)
{
    RegularFile picture(path);
    // A path that exists but is not a regular file is reported as FileNotFound.
    if (picture.state() == RegularFile::State::NotRegular)
        return FileNotFound;
    if (!picture.isOpen())
        return statusOfOpenError(picture.error());
    // The descriptor is taken from RegularFile so that the FILE can own it; if fdopen fails it is
    // closed here instead.
    const int fd = picture.release();
    file.reset(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return OutOfMemory;
    }
    return Ok;
}

// Reads the header alone; the raster decodes the rest when it is asked to.
Status loadPicture(const WCHAR* filename, std::unique_ptr<GpImage>& image)
{
    FileHandle file;
    Status status = openPicture(utf8FilePath(filename), file);
    if (status != Ok)
        return status;
    imaging::DecodedImage header;
    // When the header fails, `file` closes as it goes out of scope and `image` stays empty.
    status = imaging::decodePicture(file.get(), imaging::DecodeDepth::Header, header);
    if (status == Ok)
        image = std::make_unique<GpImage>(std::move(file), header);
    return status;
}

// ---- Thumbnails -----------------------------------------------------------------

// The source range [first, last) behind thumbnail position t of `thumb` positions.
std::pair<UINT, UINT> sourceSpan(UINT t, UINT thumb, UINT source)
{
    // 64-bit products keep t * source from overflowing. Shrinking 10 to 4, t = 1 gives [2, 5);
    // enlarging 2 to 5, t = 1 gives first 0 and last 0, widened to [0, 1).
    UINT first = UINT(uint64_t(t) * source / thumb);
    UINT last = UINT(uint64_t(t + 1) * source / thumb);
    // Widening keeps every span non-empty, so boxMean never divides by zero, and never past
    // `source`, since first < source whenever t < thumb.
    return {first, std::max(last, first + 1)};
}

ARGB boxMean(const GpImage& source, std::pair<UINT, UINT> columns, std::pair<UINT, UINT> rows)
{
    uint64_t sums[4] = {0, 0, 0, 0};
    for (UINT y = rows.first; y < rows.second; ++y)
        for (UINT x = columns.first; x < columns.second; ++x) {
            ARGB color = source.pixel(x, y);
            for (int i = 0; i < 4; ++i)
                sums[i] += (color >> (8 * i)) & 0xFF;
        }
    uint64_t count = uint64_t(columns.second - columns.first) * (rows.second - rows.first);
    ARGB mean = 0;
    for (int i = 0; i < 4; ++i)
        mean |= ARGB((sums[i] + count / 2) / count) << (8 * i);
    return mean;
}

std::unique_ptr<GpImage> scaledCopy(const GpImage& source, UINT width, UINT height)
{
    // The new raster owns zeroed pixels and needs no decode; the source must already have passed
    // havePixels.
    auto thumb = std::make_unique<GpImage>(width, height);
    for (UINT ty = 0; ty < height; ++ty) {
        // The row span depends only on ty, so it is found once per thumbnail row.
        std::pair<UINT, UINT> rows = sourceSpan(ty, height, source.height());
        for (UINT tx = 0; tx < width; ++tx)
            thumb->setPixel(tx, ty, boxMean(source, sourceSpan(tx, width, source.width()), rows));
    }
    return thumb;
}

// ---- Drawing --------------------------------------------------------------------

// Straight-alpha source-over, exact in 255 * 255 fixed point and rounded once.
// Onto a fully transparent pixel the source comes through unchanged, the colour
// of a transparent source pixel included: a canvas cleared to 0 and drawn on
// holds the picture's own bytes.
ARGB sourceOver(ARGB source, ARGB target)
{
    uint32_t sourceAlpha = source >> 24;
    // Both shortcuts match the blend below: with targetWeight 0, every channel and the alpha
    // divide back to the source's own values.
    if (sourceAlpha == 0xFF || (target >> 24) == 0)
        return source;
    if (sourceAlpha == 0)
        return target;
    uint32_t sourceWeight = sourceAlpha * 0xFF;
    uint32_t targetWeight = (target >> 24) * (0xFF - sourceAlpha);
    // alpha is at least sourceWeight, which is nonzero here because sourceAlpha is at least 1, so
    // each channel's division is defined; it is the result alpha times 255.
    uint32_t alpha = sourceWeight + targetWeight;
    // Source alpha 128 over target alpha 255 gives weights 32640 and 32385, alpha 65025, and
    // (65025 + 127) / 255 = 255.
    ARGB result = ((alpha + 0x7F) / 0xFF) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t channel = ((source >> shift) & 0xFF) * sourceWeight + ((target >> shift) & 0xFF) * targetWeight;
        // Each channel is the weighted mean of the two colours, rounded half up by adding alpha /
        // 2.
        result |= ((channel + alpha / 2) / alpha) << shift;
    }
    return result;
}

// The range of target positions [first, last) that an image of `size` placed at
// `offset` covers on a target of `limit`.
std::pair<int64_t, int64_t> coveredSpan(INT offset, UINT size, UINT limit)
{
    // Computed in int64_t so offset + size cannot overflow INT; a negative offset clips the left
    // or top edge.
    int64_t first = std::max<int64_t>(offset, 0);
    int64_t last = std::min<int64_t>(int64_t(offset) + size, limit);
    // An image wholly outside the target gives first == last, an empty span, never a reversed one.
    return {first, std::max(first, last)};
}

void drawOnto(GpImage& target, const GpImage& source, INT x, INT y)
{
    std::pair<int64_t, int64_t> columns = coveredSpan(x, source.width(), target.width());
    std::pair<int64_t, int64_t> rows = coveredSpan(y, source.height(), target.height());
    for (int64_t ty = rows.first; ty < rows.second; ++ty)
        for (int64_t tx = columns.first; tx < columns.second; ++tx) {
            // tx - x is the source column and lies in [0, width), because the span was clipped to
            // where the image is placed.
            ARGB color = source.pixel(UINT(tx - x), UINT(ty - y));
            target.setPixel(UINT(tx), UINT(ty), sourceOver(color, target.pixel(UINT(tx), UINT(ty))));
        }
}

} // namespace

// ---- Start-up -------------------------------------------------------------------

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    Startups& s = startups();
    std::lock_guard<std::mutex> lock(s.mutex);
    *token = ++s.lastToken;
    s.live.insert(*token);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    Startups& s = startups();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.erase(token);
}

// ---- Flat calls -----------------------------------------------------------------

Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap)
{
    if (!filename || !bitmap)
        return InvalidParameter;
    *bitmap = nullptr;
    // Checked after *bitmap is set to null, so this failure, like every other, leaves the output
    // null.
    if (!started())
        return GdiplusNotInitialized;
    return guarded([&] {
        std::unique_ptr<GpImage> image;
        // The release runs on failure too, when image is empty, so *bitmap then stays null.
        Status status = loadPicture(filename, image);
        *bitmap = image.release();
        return status;
    });
}

Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap)
{
    if (!bitmap)
        return InvalidParameter;
    *bitmap = nullptr;
    // The stride is compared in 64 bits so width * 4 cannot overflow INT: width 600000000 needs a
    // stride of 2400000000, beyond INT, and is refused.
    if (width <= 0 || height <= 0 || format != PixelFormat32bppARGB || !scan0 || stride % 4 != 0 ||
        int64_t(stride) < int64_t(width) * 4)
        return InvalidParameter;
    if (!started())
        return GdiplusNotInitialized;
    return guarded([&] {
        *bitmap = new GpImage(UINT(width), UINT(height), size_t(stride), scan0);
        return Ok;
    });
}

Status GdipGetImageWidth(GpImage* image, UINT* width)
{
    if (!image || !width)
        return InvalidParameter;
    *width = image->width();
    return Ok;
}

Status GdipGetImageHeight(GpImage* image, UINT* height)
{
    if (!image || !height)
        return InvalidParameter;
    *height = image->height();
    return Ok;
}

Status GdipGetImageThumbnail(GpImage* image, UINT thumbWidth, UINT thumbHeight, GpImage** thumbImage,
                             GetThumbnailImageAbort, void*)
{
    if (!image || !thumbImage)
        return InvalidParameter;
    *thumbImage = nullptr;
    if (thumbWidth == 0 || thumbHeight == 0)
        return InvalidParameter;
    // The thumbnail's own size is checked before the source is decoded, so an oversized request
    // reads nothing from the file.
    if (!imaging::sizeAllowed(thumbWidth, thumbHeight))
        return OutOfMemory;
    return guarded([&] {
        // The source decodes here, on the first call that needs its pixels; a failure leaves
        // *thumbImage null.
        Status status = image->havePixels();
        if (status == Ok)
            *thumbImage = scaledCopy(*image, thumbWidth, thumbHeight).release();
        return status;
    });
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color)
{
    // contains() runs before havePixels, so an out-of-range read never starts a decode.
    if (!bitmap || !color || !bitmap->contains(x, y))
        return InvalidParameter;
    return guarded([&] {
        Status status = bitmap->havePixels();
        if (status == Ok)
            *color = bitmap->pixel(UINT(x), UINT(y));
        return status;
    });
}

Status GdipDisposeImage(GpImage* image)
{
    return destroy(image);
}

Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics)
{
    if (!image || !graphics)
        return InvalidParameter;
    return guarded([&] {
        *graphics = new GpGraphics(*image);
        return Ok;
    });
}

Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y)
{
    if (!graphics || !image)
        return InvalidParameter;
    return guarded([&] {
        // The source decodes before the target; if the source fails, the target is not decoded and
        // nothing is drawn.
        Status status = image->havePixels();
        if (status == Ok)
            status = graphics->target().havePixels();
        if (status == Ok)
            drawOnto(graphics->target(), *image, x, y);
        return status;
    });
}

Status GdipDeleteGraphics(GpGraphics* graphics)
{
    return destroy(graphics);
}

// ---- Class form -----------------------------------------------------------------

Bitmap::Bitmap(const WCHAR* filename, BOOL)
{
    GpBitmap* image = nullptr;
    lastResult_ = GdipCreateBitmapFromFile(filename, &image);
    // On failure image is null, so nativeImage_ stays empty and both getters return 0.
    nativeImage_.reset(image);
}

Bitmap::~Bitmap() = default;

UINT Bitmap::GetWidth() const
{
    return nativeImage_ ? nativeImage_->width() : 0;
}

UINT Bitmap::GetHeight() const
{
    return nativeImage_ ? nativeImage_->height() : 0;
}

Status Bitmap::GetLastStatus()
{
    // Returns the stored status and resets it to Ok in one step, so a second call reports Ok.
    return std::exchange(lastResult_, Ok);
}

Status GetPngFileSize(const WCHAR* filename, UINT* width, UINT* height)
{
    if (!filename || !width || !height)
        return InvalidParameter;
    FileHandle file;
    Status status = openPicture(utf8FilePath(filename), file);
    if (status != Ok)
        return status;
    // The signature, then the header chunk's length and type, then its first
    // two fields: width and height, big-endian.
    static const BYTE kSignature[12] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    // The 24 bytes are the signature (0 to 7), the header chunk's length (8 to 11), its type (12
    // to 15), then the width (16 to 19) and the height (20 to 23).
    BYTE head[24];
    // A file shorter than 24 bytes fails here, before any byte is compared.
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return GenericError;
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return UnknownImageFormat;
    // Joins four bytes most significant first: the bytes 00 00 01 00 give 256.
    auto bigEndian = [&](int at) {
        return UINT(head[at]) << 24 | UINT(head[at + 1]) << 16 | UINT(head[at + 2]) << 8 | UINT(head[at + 3]);
    };
    *width = bigEndian(16);
    *height = bigEndian(20);
    return Ok;
}

} // namespace Gdiplus
