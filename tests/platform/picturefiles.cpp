// The encoders report errors by longjmp back to their setjmp; as in the decoders,
// nothing with a destructor lives in the frames such a jump skips.
#include "picturefiles.h"

#include "platform/widestring.h"

#include <png.h>
#include <zlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// Runs the writer on a memory stream and returns what it wrote.
Bytes capture(const std::function<bool(FILE*)>& writer, const char* what)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        throw std::runtime_error("no memory stream");
    bool written = writer(stream);
    // The stream is closed before buffer and size are read, because open_memstream brings them up
    // to date only on fflush or fclose; the bytes are then copied out so the malloc'd buffer can
    // be freed here.
    std::fclose(stream);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    // Checked only after the buffer is freed, so a failed encoding leaks nothing; whatever part of
    // the file it wrote is thrown away with the exception.
    if (!written)
        throw std::runtime_error(std::string(what) + " encoding failed");
    return bytes;
}

// ---- PNG ------------------------------------------------------------------------

[[noreturn]] void failPng(png_structp png, png_const_charp)
{
    // libpng's error callback: it jumps back to the setjmp on png_jmpbuf in writePng or
    // writeFlatRows and never returns, and the message is ignored because the failure is reported
    // as the encoder's name by capture.
    png_longjmp(png, 1);
}

// Owns the libpng structs and the memory libpng reads from; callers create it in a frame outside
// the one that calls setjmp, so after a longjmp its destructor still runs and frees both structs.
struct PngWrite {
    PngWrite() : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, nullptr))
    {
        // The info struct is made only when the write struct was; callers test info alone, which
        // is null whenever either creation failed.
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWrite() { png_destroy_write_struct(&png, &info); }

    png_structp png = nullptr;
    png_infop info = nullptr;
    // A copy of the picture's rows, so rowPointers can hold the non-const pointers libpng takes;
    // rows must not change size once rowPointers is filled, or those pointers dangle.
    std::vector<Bytes> rows;
    std::vector<png_bytep> rowPointers;
    std::vector<png_color> palette;
};

void prepareRows(PngWrite& write, const PngPicture& picture)
{
    write.rows = picture.rows;
    // The pointers are taken only after rows is assigned whole, so no later reallocation can move
    // the buffers they point at.
    for (Bytes& row : write.rows)
        write.rowPointers.push_back(row.data());
    for (const auto& entry : picture.palette)
        write.palette.push_back(png_color{entry[0], entry[1], entry[2]});
}

bool writePng(PngWrite& write, const PngPicture& picture, FILE* stream)
{
    // setjmp returns non-zero when failPng jumps back; the function then reports false and leaves
    // the struct for PngWrite's destructor.
    if (setjmp(png_jmpbuf(write.png)))
        return false;
    png_init_io(write.png, stream);
    png_set_IHDR(write.png, write.info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!write.palette.empty())
        png_set_PLTE(write.png, write.info, write.palette.data(), int(write.palette.size()));
    if (!picture.paletteAlphas.empty())
        png_set_tRNS(write.png, write.info, picture.paletteAlphas.data(), int(picture.paletteAlphas.size()),
                     nullptr);
    png_write_info(write.png, write.info);
    // png_write_image takes every row at once, which lets libpng run the Adam7 passes itself when
    // interlaced is set.
    png_write_image(write.png, write.rowPointers.data());
    png_write_end(write.png, nullptr);
    return true;
}

// A picture whose rows are all write.rows[0].
struct FlatPicture {
    uint32_t width;
    uint32_t height;
    int colorType;
    int bitDepth;
    // Rows left unfiltered and compressed as runs: for rows that are all one
    // value nothing compresses better, and a large picture encodes several
    // times faster than with the filters libpng tries on every row.
    bool asRuns = false;
};

// Writes write.rows[0] once per picture row, so write.rows must hold at least one row of the full
// width in bytes; interlacing is off because each call writes one finished row.
bool writeFlatRows(PngWrite& write, const FlatPicture& picture, FILE* stream)
{
    if (setjmp(png_jmpbuf(write.png)))
        return false;
    png_init_io(write.png, stream);
    png_set_IHDR(write.png, write.info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.asRuns) {
        png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        // With no filter each row goes to zlib as it is, and Z_RLE codes a row of one repeated
        // byte as runs, e.g. 49152 zero bytes per row for 8192 deep RGB pixels.
        png_set_compression_strategy(write.png, Z_RLE);
    }
    png_write_info(write.png, write.info);
    // The same buffer is given for every row, so memory stays at one row whatever the height.
    for (uint32_t y = 0; y < picture.height; ++y)
        png_write_row(write.png, write.rows[0].data());
    png_write_end(write.png, nullptr);
    return true;
}

// ---- JPEG -----------------------------------------------------------------------

struct JpegErrors {
    // base must stay the first member: failJpeg turns cinfo->err, which points at base, back into
    // the whole JpegErrors to reach jump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg(j_common_ptr cinfo)
{
    // Replaces libjpeg's error_exit, which would end the process; the jump returns to the setjmp
    // in writeJpeg with 1.
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

struct JpegWrite {
    // The error manager is set here, before writeJpeg calls jpeg_create_compress, because libjpeg
    // needs cinfo.err in place before the struct is created.
    JpegWrite()
    {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = failJpeg;
    }
    ~JpegWrite() { jpeg_destroy_compress(&cinfo); }

    JpegErrors errors{};
    jpeg_compress_struct cinfo{};
    // Storage for the scan script; cinfo.scan_info points into it, so it must live and keep its
    // size until compression ends.
    std::vector<jpeg_scan_info> scans;
};

J_COLOR_SPACE colorSpaceOf(int components)
{
    // 1 gives grey and 3 RGB; any other count, not only 4, is taken as CMYK.
    return components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
}

void useScript(JpegWrite& write, const ScanScript& script)
{
    for (const auto& scan : script) {
        // Zero-initialised, so component_index[0] is 0: each scan codes the first component only,
        // which is why scripts are for one-component pictures.
        jpeg_scan_info info{};
        info.comps_in_scan = 1;
        info.Ss = scan[0];
        info.Se = scan[1];
        info.Ah = scan[2];
        info.Al = scan[3];
        write.scans.push_back(info);
    }
    // Set after every push_back, since an earlier pointer could be left dangling by a
    // reallocation.
    write.cinfo.scan_info = write.scans.data();
    write.cinfo.num_scans = int(write.scans.size());
}

void chooseParameters(JpegWrite& write, const JpegPicture& picture)
{
    jpeg_compress_struct& cinfo = write.cinfo;
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = picture.components;
    cinfo.in_color_space = colorSpaceOf(picture.components);
    // jpeg_set_defaults comes after in_color_space because the defaults it picks depend on it, and
    // before the changes below, which it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    // Quality 100 with force_baseline TRUE keeps every quantisation value within the 8-bit range
    // baseline files allow.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // No chroma subsampling, so that flat blocks keep their colours.
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    // The standard progression is set first so that a given script, applied next, replaces its
    // scan_info.
    if (picture.progressive)
        jpeg_simple_progression(&cinfo);
    if (!picture.scans.empty())
        useScript(write, picture.scans);
}

bool writeJpeg(JpegWrite& write, const JpegPicture& picture, FILE* stream)
{
    if (setjmp(write.errors.jump))
        return false;
    // Creating the struct inside the setjmp region sends errors from creation back here as well.
    jpeg_create_compress(&write.cinfo);
    jpeg_stdio_dest(&write.cinfo, stream);
    chooseParameters(write, picture);
    jpeg_start_compress(&write.cinfo, TRUE);
    // Bytes per row, counted in size_t so the row offset below cannot overflow 32 bits: 100 pixels
    // of 3 components give 300, and row 2 then starts at byte 600.
    size_t stride = size_t(picture.width) * picture.components;
    // Driven by next_scanline rather than a counter, so a call that accepts no row is simply
    // repeated from the same row.
    while (write.cinfo.next_scanline < write.cinfo.image_height) {
        // libjpeg reads the rows it is given; it takes them as non-const only by age.
        JSAMPROW row = const_cast<JSAMPLE*>(picture.samples.data() + write.cinfo.next_scanline * stride);
        jpeg_write_scanlines(&write.cinfo, &row, 1);
    }
    jpeg_finish_compress(&write.cinfo);
    return true;
}

} // namespace

Bytes encodePng(const PngPicture& picture)
{
    return capture(
        [&](FILE* stream) {
            PngWrite write;
            // A null info means libpng could not make its structs; returning false makes capture
            // throw.
            if (!write.info)
                return false;
            prepareRows(write, picture);
            return writePng(write, picture, stream);
        },
        "PNG");
}

Bytes encodeJpeg(const JpegPicture& picture)
{
    return capture(
        [&](FILE* stream) {
            JpegWrite write;
            return writeJpeg(write, picture, stream);
        },
        "JPEG");
}

void writeFlatPng(const std::string& path, uint32_t width, uint32_t height)
{
    // Declared before write, so write's libpng structs are destroyed before the file is closed, on
    // return and on throw alike.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    PngWrite write;
    // One row of width bytes, one per 8-bit grey pixel, all at the same mid level.
    write.rows.assign(1, Bytes(width, 0x80));
    if (!file || !write.info || !writeFlatRows(write, {width, height, PNG_COLOR_TYPE_GRAY, 8}, file.get()))
        throw std::runtime_error("cannot write " + path);
}

void writeCutFlatPng(const std::string& path, uint32_t width, uint32_t height)
{
    writeFlatPng(path, width, height);
    std::ifstream in(path, std::ios::binary);
    const Bytes png{std::istreambuf_iterator<char>(in), {}};
    const uint8_t type[] = {'I', 'D', 'A', 'T'};
    // The first "IDAT" bytes mark the first data chunk's type; std::search gives png.size() when
    // there is none.
    const size_t at = size_t(std::search(png.begin(), png.end(), type, type + 4) - png.begin());
    // at below 4 would leave no room for the length field that precedes the type.
    if (at < 4 || at >= png.size())
        throw std::runtime_error("no data chunk in " + path);
    // The four bytes before the type are the chunk length, big-endian as PNG stores it.
    const uint32_t length = uint32_t(png[at - 4]) << 24 | uint32_t(png[at - 3]) << 16 | uint32_t(png[at - 2]) << 8 |
                            png[at - 1];
    // Keeps the type and half the data: a chunk at 37 of length 100 leaves a file of 37 + 4 + 50 =
    // 91 bytes, missing its CRC and the rest.
    std::filesystem::resize_file(path, at + 4 + length / 2);
}

Bytes encodeBlackDeepPng(uint32_t width, uint32_t height)
{
    // Three channels of two bytes each, so a row of 8192 pixels is 49152 bytes.
    constexpr int kRgbSampleBytes = 3 * 2;
    return capture(
        [&](FILE* stream) {
            PngWrite write;
            write.rows.assign(1, Bytes(size_t(width) * kRgbSampleBytes, 0));
            return write.info && writeFlatRows(write, {width, height, PNG_COLOR_TYPE_RGB, 16, true}, stream);
        },
        "PNG");
}

ScratchFolder::ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp replaces the six X's in place, which the
    // writable pattern.data() allows.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/imaging-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    root_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchFolder::path(const std::string& name) const
{
    // Joins the name under the folder without checking that it exists.
    return root_ + "/" + name;
}

std::u16string ScratchFolder::write(const std::string& name, const Bytes& bytes) const
{
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream state covers a failed open as well as a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + name);
    return utf8ToWide(path(name));
}
