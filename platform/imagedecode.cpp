/*
 * Chooses a decoder from the file's first bytes. decodePicture rewinds, reads up to eight bytes
 * and rewinds again, so the chosen decoder starts at offset zero. It hands the file to decodePng
 * or decodeJpeg when those bytes match that format's signature.
 */
#include "platform/imagedecode.h"

#include <algorithm>
#include <array>

namespace imaging {
namespace {

constexpr std::array<BYTE, 8> pngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<BYTE, 3> jpegSignature = {0xFF, 0xD8, 0xFF};

template <size_t N>
bool startsWith(const std::array<BYTE, 8>& head, size_t length, const std::array<BYTE, N>& signature)
{
    // A file shorter than the signature never matches: `length` counts only the bytes fread
    // returned, so the zero-filled rest of `head` is never compared.
    return length >= N && std::equal(signature.begin(), signature.end(), head.begin());
}

} // namespace

Gdiplus::Status decodePicture(FILE* file, DecodeDepth depth, DecodedImage& image)
{
    std::array<BYTE, 8> head{};
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return Gdiplus::GenericError;
    size_t length = std::fread(head.data(), 1, head.size(), file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return Gdiplus::GenericError;
    if (startsWith(head, length, pngSignature))
        return decodePng(file, depth, image);
    if (startsWith(head, length, jpegSignature))
        return decodeJpeg(file, depth, image);
    return Gdiplus::UnknownImageFormat;
}

} // namespace imaging
