// The GDI+ calls the engine makes, over libpng and libjpeg: start-up and shut-down,
// raster bitmaps loaded from PNG or JPEG files, 32-bit ARGB canvases over a
// caller's pixel buffer, unscaled drawing, thumbnails and pixel reads.
//
// Every image here is a 32bppARGB raster with straight (not premultiplied) alpha;
// in memory a pixel is the bytes B, G, R, A. Pictures load without any colour
// management: the samples of the file are the pixels (no ICC profile, gamma or
// chromaticity is applied, and no orientation tag is honoured). There is no
// resolution: drawing never scales by DPI.
//
// Objects may be created only while a start-up is active; an object created then
// may still be used and disposed of after the last shut-down.
#pragma once

#include "platform/wintypes.h"

#include <memory>

namespace Gdiplus {

using ARGB = DWORD;
using PixelFormat = INT;

// Same layout as the original's 32bppARGB format code.
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

enum Status {
    Ok = 0,
    GenericError = 1,        // the file is not a decodable picture (truncated, corrupt)
    InvalidParameter = 2,
    OutOfMemory = 3,         // includes pictures beyond the size limit below
    Win32Error = 7,
    FileNotFound = 10,       // missing, or not a regular file
    AccessDenied = 12,
    UnknownImageFormat = 13, // neither PNG nor JPEG, or a JPEG colour space not decoded here
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

// Largest picture loaded or thumbnail made: no side above 16384 pixels and at
// most 2^27 pixels (512 MiB as 32bppARGB). Larger ones fail with OutOfMemory
// before any pixel memory is taken.
constexpr UINT MaxImageSide = 16384;
constexpr uint64_t MaxImagePixels = uint64_t(1) << 27;

// ---- Start-up -------------------------------------------------------------------

using DebugEventProc = void (*)(INT level, char* message);

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr; // never called: there are no debug events
    BOOL SuppressBackgroundThread = FALSE;       // there is no background thread either way
    BOOL SuppressExternalCodecs = FALSE;
};

// Never written: there is no background thread to hook. Pass null.
struct GdiplusStartupOutput;

// Start-ups nest: each gives its own token, and the layer stays started until
// every token has been shut down. Version 1 only. A token that is not live
// (zero, already shut down) is ignored by GdiplusShutdown.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// ---- Flat calls -----------------------------------------------------------------

// Every image is a bitmap, so the two names are one type.
class GpImage;
using GpBitmap = GpImage;
class GpGraphics;

using GetThumbnailImageAbort = BOOL (*)(void* callbackData);

// Opens a PNG or JPEG file and reads its header; the wide path is converted to
// UTF-8 for the file system (utf8FilePath: a path without a faithful form is
// FileNotFound). Only a regular file is read, without waiting on it
// (RegularFile). The size is known at once, the pixels are decoded from the file (held
// open until then) when a call first needs them: a thumbnail, a pixel read,
// drawing the bitmap or drawing onto it. A file whose header is not whole and
// sound, or that is no picture, fails here and leaves *bitmap null; a picture
// beyond the size limit fails here with OutOfMemory. A file truncated or
// corrupt after its header fails every call that needs its pixels, with
// GenericError, and leaves the call's outputs as they were.
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);

// A bitmap over the caller's buffer (PixelFormat32bppARGB only; stride in bytes,
// a positive multiple of 4 of at least width * 4). The buffer must outlive the
// bitmap; the bitmap never frees it.
Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap);

Status GdipGetImageWidth(GpImage* image, UINT* width);
Status GdipGetImageHeight(GpImage* image, UINT* height);

// A new bitmap of exactly thumbWidth x thumbHeight, scaled as follows. Thumbnail
// column tx takes the source columns [floor(tx * W / w), floor((tx + 1) * W / w)),
// or the single column floor(tx * W / w) when that range is empty (enlarging);
// rows likewise. Each channel (alpha included) is the mean of that box, rounded
// half up. A source of the thumbnail's size comes back pixel for pixel. The
// callback is never called.
Status GdipGetImageThumbnail(GpImage* image, UINT thumbWidth, UINT thumbHeight, GpImage** thumbImage,
                             GetThumbnailImageAbort callback, void* callbackData);

// Out of range coordinates fail with InvalidParameter and leave *color as it was.
Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);

Status GdipDisposeImage(GpImage* image);

// A graphics context that draws onto the image. It may be deleted after its
// image, but must not draw once the image is gone.
Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);

// Draws the whole image unscaled with its top-left corner at (x, y), source-over
// onto the target, clipped to the target's bounds. Onto fully transparent pixels
// the source is copied exactly.
Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);

Status GdipDeleteGraphics(GpGraphics* graphics);

// Not a call of the original: the width and height a PNG file's header
// declares, read without decoding the picture, so that a caller can refuse a
// size before any pixel memory is taken. UnknownImageFormat for a file that does
// not begin as a PNG, GenericError for one shorter than its header.
Status GetPngFileSize(const WCHAR* filename, UINT* width, UINT* height);

// ---- Class form -----------------------------------------------------------------

// A bitmap loaded from a file, as GdipCreateBitmapFromFile loads it: its size
// comes from the file's header, without decoding the pixels. Embedded colour
// management is never applied, so the flag changes nothing. A failed load
// leaves width and height 0 and its status for GetLastStatus.
class Bitmap final {
public:
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    UINT GetWidth() const;
    UINT GetHeight() const;
    // The status of the last failure, which it then clears.
    Status GetLastStatus();

private:
    std::unique_ptr<GpBitmap> nativeImage_;
    Status lastResult_ = Ok;
};

} // namespace Gdiplus
