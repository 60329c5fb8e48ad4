// Decoding of picture files into the imaging layer's pixel layout. The files are
// untrusted: every failure inside libpng or libjpeg comes back as a status, and a
// picture beyond the size limit is refused before any pixel memory is taken.
#pragma once

#include "platform/imaging.h"

#include <cstdio>
#include <vector>

namespace imaging {

// Rows of width * 4 bytes from the top, each pixel B, G, R, A.
struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> pixels;
};

constexpr bool sizeAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= Gdiplus::MaxImageSide && height <= Gdiplus::MaxImageSide &&
           width * height <= Gdiplus::MaxImagePixels;
}

// How far a read goes. The header gives the size and tells whether the layer
// can decode the picture at all (format, size limit, colour space), reading
// only the file's first chunks or markers; the pixels take the whole file.
enum class DecodeDepth { Header, Pixels };

// Reads a PNG or JPEG file from its start, told apart by its signature, to the
// depth asked: width and height always, the pixels only for DecodeDepth::Pixels.
// Ok, GenericError (truncated or corrupt), OutOfMemory (too large) or
// UnknownImageFormat.
Gdiplus::Status decodePicture(FILE* file, DecodeDepth depth, DecodedImage& image);

// Each reads its format from the file's current position.
Gdiplus::Status decodePng(FILE* file, DecodeDepth depth, DecodedImage& image);
Gdiplus::Status decodeJpeg(FILE* file, DecodeDepth depth, DecodedImage& image);

} // namespace imaging
