// libjpeg reports errors through its error manager, which longjmps back to the
// setjmp in readJpeg. Nothing with a destructor may live in the frames that jump
// skips: everything the decode owns sits in a JpegDecode in the caller's frame,
// and readJpeg and the functions it calls hold only trivial locals.
#include "platform/imagedecode.h"

#include <jpeglib.h>

#include <csetjmp>

namespace imaging {
namespace {

// libjpeg's own whole-image buffers (progressive coefficients) beyond the pixels.
constexpr size_t maxDecoderMemory = size_t(256) << 20;
// A real progressive file has a dozen scans or so; thousands of valid but tiny
// scans only make a small file cost minutes.
constexpr int maxScans = 256;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void failDecoding(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg decodes past damaged data with a warning and fills in what is missing,
// so a truncated file would load as a grey-bottomed picture: any warning fails.
void failOnWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        failDecoding(cinfo);
}

void stayQuiet(j_common_ptr) {}

void limitScans(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > maxScans)
        failDecoding(cinfo);
}

struct JpegDecode {
    JpegDecode()
    {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = failDecoding;
        errors.base.emit_message = failOnWarning;
        errors.base.output_message = stayQuiet;
        progress.progress_monitor = limitScans;
    }
    ~JpegDecode() { jpeg_destroy_decompress(&cinfo); }
    JpegDecode(const JpegDecode&) = delete;
    JpegDecode& operator=(const JpegDecode&) = delete;

    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    // Zeroed, so that destroying it is safe however early a failure comes.
    jpeg_decompress_struct cinfo{};
};

bool convertibleToBgra(J_COLOR_SPACE space)
{
    return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

void readRows(j_decompress_ptr cinfo, DecodedImage& image)
{
    size_t stride = size_t(image.width) * 4;
    image.pixels.resize(stride * image.height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = image.pixels.data() + cinfo->output_scanline * stride;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            failDecoding(reinterpret_cast<j_common_ptr>(cinfo));
    }
}

Gdiplus::Status readJpeg(JpegDecode& decode, FILE* file, DecodeDepth depth, DecodedImage& image)
{
    j_decompress_ptr cinfo = &decode.cinfo;
    if (setjmp(decode.errors.jump))
        return Gdiplus::GenericError;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = maxDecoderMemory;
    cinfo->progress = &decode.progress;
    jpeg_stdio_src(cinfo, file);
    jpeg_read_header(cinfo, TRUE);
    image.width = cinfo->image_width;
    image.height = cinfo->image_height;
    if (!sizeAllowed(image.width, image.height))
        return Gdiplus::OutOfMemory;
    if (!convertibleToBgra(cinfo->jpeg_color_space))
        return Gdiplus::UnknownImageFormat;
    // Starting the decompression of a progressive file takes in every scan.
    if (depth == DecodeDepth::Header)
        return Gdiplus::Ok;
    cinfo->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != image.width || cinfo->output_height != image.height ||
        cinfo->output_components != 4)
        return Gdiplus::GenericError;
    readRows(cinfo, image);
    jpeg_finish_decompress(cinfo);
    return Gdiplus::Ok;
}

} // namespace

Gdiplus::Status decodeJpeg(FILE* file, DecodeDepth depth, DecodedImage& image)
{
    JpegDecode decode;
    return readJpeg(decode, file, depth, image);
}

} // namespace imaging
