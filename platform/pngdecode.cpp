// libpng reports errors by longjmp back to the setjmp in readPng. Nothing with a
// destructor may live in the frames that jump skips: everything the decode owns
// sits in a PngDecode in the caller's frame, and readPng and the functions it
// calls hold only trivial locals.
#include "platform/imagedecode.h"

#include <png.h>

#include <csetjmp>

namespace imaging {
namespace {

[[noreturn]] void failDecoding(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are about ancillary data this layer does not use.
void ignoreWarning(png_structp, png_const_charp) {}

struct PngDecode {
    PngDecode() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecoding, ignoreWarning))
    {
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngDecode() { png_destroy_read_struct(&png, &info, nullptr); }
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

// Every colour type and depth to 8-bit B, G, R, A; samples pass unchanged apart
// from widening, as no gamma or colour transform is requested.
void requestBgra(png_structp png, png_infop info)
{
    png_byte colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void pointRowsAt(PngDecode& decode, DecodedImage& image)
{
    size_t stride = size_t(image.width) * 4;
    image.pixels.resize(stride * image.height);
    decode.rows.resize(image.height);
    for (UINT y = 0; y < image.height; ++y)
        decode.rows[y] = image.pixels.data() + y * stride;
}

Gdiplus::Status readPng(PngDecode& decode, FILE* file, DecodeDepth depth, DecodedImage& image)
{
    if (setjmp(png_jmpbuf(decode.png)))
        return Gdiplus::GenericError;
    // The size limit is this layer's, checked below, so that a large picture fails
    // as one and not as a damaged file.
    png_set_user_limits(decode.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // A damaged ancillary chunk fails the file as a damaged pixel chunk does,
    // rather than being dropped with what it says about the pixels.
    png_set_crc_action(decode.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_init_io(decode.png, file);
    png_read_info(decode.png, decode.info);
    image.width = png_get_image_width(decode.png, decode.info);
    image.height = png_get_image_height(decode.png, decode.info);
    if (!sizeAllowed(image.width, image.height))
        return Gdiplus::OutOfMemory;
    requestBgra(decode.png, decode.info);
    if (png_get_rowbytes(decode.png, decode.info) != size_t(image.width) * 4)
        return Gdiplus::GenericError;
    if (depth == DecodeDepth::Header)
        return Gdiplus::Ok;
    pointRowsAt(decode, image);
    png_read_image(decode.png, decode.rows.data());
    // Reading on to the end chunk makes a file cut short after its pixel data fail too.
    png_read_end(decode.png, nullptr);
    return Gdiplus::Ok;
}

} // namespace

Gdiplus::Status decodePng(FILE* file, DecodeDepth depth, DecodedImage& image)
{
    PngDecode decode;
    if (!decode.info)
        return Gdiplus::OutOfMemory;
    return readPng(decode, file, depth, image);
}

} // namespace imaging
