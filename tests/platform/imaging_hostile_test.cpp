// Picture files that are truncated, damaged, oversized or not pictures at all must
// fail to load with a status and never crash, hang or take unbounded memory.
#include "picturefiles.h"

#include "platform/imaging.h"
#include "platform/widestring.h"

#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

struct Seed {
    const char* name;
    Bytes bytes;
    bool checksummed; // PNG: every byte lies under a CRC, the signature or a length
};

Bytes patternRows(uint32_t width, uint32_t height, int channels)
{
    Bytes samples;
    for (uint32_t i = 0; i < width * height * uint32_t(channels); ++i)
        samples.push_back(uint8_t(i * 37 + (i >> 3) * 11));
    return samples;
}

std::vector<Bytes> splitRows(const Bytes& samples, size_t rowBytes)
{
    std::vector<Bytes> rows;
    for (size_t at = 0; at < samples.size(); at += rowBytes)
        rows.emplace_back(samples.begin() + at, samples.begin() + at + rowBytes);
    return rows;
}

JpegPicture jpegOf(uint32_t width, uint32_t height, int components)
{
    JpegPicture picture(width, height, components);
    picture.samples = patternRows(width, height, components);
    return picture;
}

std::vector<Seed> seeds()
{
    PngPicture rgba(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, splitRows(patternRows(7, 5, 4), 28));
    PngPicture palette(9, 9, PNG_COLOR_TYPE_PALETTE, 4, splitRows(patternRows(9, 9, 1), 5),
                       {{1, 2, 3}, {40, 50, 60}, {200, 10, 10}, {9, 9, 9}}, {0, 128});
    palette.interlaced = true;
    for (Bytes& row : palette.rows)
        for (uint8_t& b : row)
            b &= 0x33; // indices 0 to 3
    PngPicture grey16(6, 4, PNG_COLOR_TYPE_GRAY, 16, splitRows(patternRows(6, 4, 2), 12));
    JpegPicture progressive = jpegOf(12, 10, 1);
    progressive.progressive = true;
    return {
        {"rgba png", encodePng(rgba), true},
        {"interlaced palette png", encodePng(palette), true},
        {"16-bit grey png", encodePng(grey16), true},
        {"colour jpeg", encodeJpeg(jpegOf(12, 10, 3)), false},
        {"progressive grey jpeg", encodeJpeg(progressive), false},
    };
}

void putBigEndian(Bytes& bytes, size_t at, uint32_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + i] = uint8_t(value >> (8 * (length - 1 - i)));
}

// The header chunk holds the size at bytes 16 and 20 and its checksum at 29.
Bytes withPngSize(Bytes png, uint32_t width, uint32_t height)
{
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    putBigEndian(png, 29, uint32_t(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// The frame header (FF C0) holds the height and then the width, after its length and precision.
Bytes withJpegSize(Bytes jpeg, uint32_t width, uint32_t height)
{
    const uint8_t frame[] = {0xFF, 0xC0};
    size_t at = size_t(std::search(jpeg.begin(), jpeg.end(), frame, frame + 2) - jpeg.begin());
    EXPECT_LT(at, jpeg.size());
    putBigEndian(jpeg, at + 5, height, 2);
    putBigEndian(jpeg, at + 7, width, 2);
    return jpeg;
}

struct FileCloser {
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

class HostilePictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Ok, GdiplusStartup(&token_, &input_, nullptr)); }
    void TearDown() override { GdiplusShutdown(token_); }

    // Loads the bytes as a file and decodes its pixels: the status of the first
    // step that fails. A decoded picture has every pixel visited (through a
    // thumbnail of its own size), so that a short buffer shows under the
    // sanitizers; the size is that of a decoded picture, else 0 x 0.
    Status load(const Bytes& bytes, UINT& width, UINT& height)
    {
        return loadFile(folder_.write("probe", bytes), width, height);
    }

    static Status loadFile(const std::u16string& path, UINT& width, UINT& height)
    {
        GpBitmap* bitmap = nullptr;
        Status status = GdipCreateBitmapFromFile(path.c_str(), &bitmap);
        width = height = 0;
        if (status != Ok) {
            EXPECT_EQ(nullptr, bitmap);
            return status;
        }
        UINT declaredWidth = 0, declaredHeight = 0;
        GdipGetImageWidth(bitmap, &declaredWidth);
        GdipGetImageHeight(bitmap, &declaredHeight);
        status = visitEveryPixel(bitmap, declaredWidth, declaredHeight);
        GdipDisposeImage(bitmap);
        if (status == Ok) {
            width = declaredWidth;
            height = declaredHeight;
        }
        return status;
    }

    static Status visitEveryPixel(GpBitmap* bitmap, UINT width, UINT height)
    {
        GpImage* copy = nullptr;
        Status status = GdipGetImageThumbnail(bitmap, width, height, &copy, nullptr, nullptr);
        if (status != Ok) {
            EXPECT_EQ(nullptr, copy);
            return status;
        }
        ARGB corner = 0;
        EXPECT_EQ(Ok, GdipBitmapGetPixel(copy, INT(width) - 1, INT(height) - 1, &corner));
        GdipDisposeImage(copy);
        return status;
    }

    ScratchFolder folder_;

private:
    GdiplusStartupInput input_;
    ULONG_PTR token_ = 0;
};

TEST_F(HostilePictures, EveryTruncationFailsAtItsHeaderOrAtItsPixels)
{
    // A file cut short after its header is measured by the header; its pixels
    // then fail to decode.
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        UINT width = 0, height = 0;
        ASSERT_EQ(Ok, load(seed.bytes, width, height));
        for (size_t length = 0; length < seed.bytes.size(); ++length) {
            std::u16string path = folder_.write("cut", Bytes(seed.bytes.begin(), seed.bytes.begin() + length));
            UINT cutWidth = 0, cutHeight = 0;
            EXPECT_NE(Ok, loadFile(path, cutWidth, cutHeight)) << "cut at " << length;
            Bitmap picture(path.c_str(), FALSE);
            const bool headerWhole = picture.GetLastStatus() == Ok;
            EXPECT_EQ(headerWhole ? width : 0u, picture.GetWidth()) << "cut at " << length;
            EXPECT_EQ(headerWhole ? height : 0u, picture.GetHeight()) << "cut at " << length;
        }
    }
}

TEST_F(HostilePictures, BytesAfterTheEndOfThePictureAreIgnored)
{
    // Cameras and editors append their own data behind the end marker.
    for (const Seed& seed : seeds()) {
        Bytes extended = seed.bytes;
        extended.insert(extended.end(), {0x00, 0xFF, 0xD9, 'j', 'u', 'n', 'k'});
        UINT width = 0, height = 0;
        EXPECT_EQ(Ok, load(extended, width, height)) << seed.name;
    }
}

TEST_F(HostilePictures, FlippedBytesFailOrLoadConsistently)
{
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        UINT seedWidth = 0, seedHeight = 0;
        ASSERT_EQ(Ok, load(seed.bytes, seedWidth, seedHeight));
        for (size_t at = 0; at < seed.bytes.size(); ++at)
            for (uint8_t flip : {0xFF, 0x01, 0x80}) {
                Bytes damaged = seed.bytes;
                damaged[at] ^= flip;
                UINT width = 0, height = 0;
                Status status = load(damaged, width, height);
                if (seed.checksummed) {
                    EXPECT_NE(Ok, status) << "byte " << at << " ^ " << int(flip);
                }
                if (status == Ok) {
                    EXPECT_LE(width, MaxImageSide);
                    EXPECT_LE(uint64_t(width) * height, MaxImagePixels);
                }
            }
    }
}

TEST_F(HostilePictures, DeclaredSizesBeyondTheLimitOrZeroFail)
{
    std::vector<Seed> all = seeds();
    const Bytes& png = all[0].bytes;
    const Bytes& jpeg = all[3].bytes;
    struct Case {
        const char* name;
        Bytes bytes;
        Status expected;
    } cases[] = {
        {"png too wide", withPngSize(png, MaxImageSide + 1, 1), OutOfMemory},
        {"png too high", withPngSize(png, 1, MaxImageSide + 1), OutOfMemory},
        {"png too many pixels", withPngSize(png, MaxImageSide, MaxImageSide / 2 + 1), OutOfMemory},
        {"png largest declarable", withPngSize(png, 0x7FFFFFFF, 0x7FFFFFFF), OutOfMemory},
        {"png beyond the format", withPngSize(png, 0x80000000u, 1), GenericError},
        {"png zero width", withPngSize(png, 0, 5), GenericError},
        {"png zero height", withPngSize(png, 5, 0), GenericError},
        {"jpeg largest declarable", withJpegSize(jpeg, 65500, 65500), OutOfMemory},
        {"jpeg beyond the format", withJpegSize(jpeg, 65535, 65535), GenericError},
        {"jpeg too wide", withJpegSize(jpeg, MaxImageSide + 1, 8), OutOfMemory},
        {"jpeg zero width", withJpegSize(jpeg, 0, 10), GenericError},
        {"jpeg zero height", withJpegSize(jpeg, 12, 0), GenericError},
    };
    for (const Case& c : cases) {
        UINT width = 0, height = 0;
        EXPECT_EQ(c.expected, load(c.bytes, width, height)) << c.name;
    }
}

TEST_F(HostilePictures, TheSizeComesFromTheHeaderWithoutDecodingThePixels)
{
    // Headers declaring the largest picture the layer takes, 512 MiB of pixels,
    // over a few bytes of pixel data: measured at once, with nothing decoded.
    std::vector<Seed> all = seeds();
    const Bytes largest[] = {withPngSize(all[0].bytes, MaxImageSide, MaxImageSide / 2),
                             withJpegSize(all[3].bytes, MaxImageSide, MaxImageSide / 2)};
    for (const Bytes& bytes : largest) {
        std::u16string path = folder_.write("large", bytes);
        Bitmap picture(path.c_str(), FALSE);
        EXPECT_EQ(Ok, picture.GetLastStatus());
        EXPECT_EQ(MaxImageSide, picture.GetWidth());
        EXPECT_EQ(MaxImageSide / 2, picture.GetHeight());
    }
}

TEST_F(HostilePictures, EveryPixelCallFailsAlikeOnPixelsThatDoNotDecode)
{
    // Headers declaring more pixels than the file holds.
    std::vector<Seed> all = seeds();
    const Bytes shortOfPixels[] = {withPngSize(all[0].bytes, 64, 48), withJpegSize(all[3].bytes, 64, 48)};
    for (const Bytes& bytes : shortOfPixels) {
        std::u16string path = folder_.write("short", bytes);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(Ok, GdipCreateBitmapFromFile(path.c_str(), &bitmap));
        std::vector<uint8_t> buffer(4 * 4 * 4, 0x11);
        GpBitmap* canvas = nullptr;
        ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(4, 4, 16, PixelFormat32bppARGB, buffer.data(), &canvas));
        GpGraphics* onCanvas = nullptr;
        GpGraphics* onPicture = nullptr;
        ASSERT_EQ(Ok, GdipGetImageGraphicsContext(canvas, &onCanvas));
        ASSERT_EQ(Ok, GdipGetImageGraphicsContext(bitmap, &onPicture));
        for (int round = 0; round < 2; ++round) {
            GpImage* thumb = nullptr;
            EXPECT_EQ(GenericError, GdipGetImageThumbnail(bitmap, 8, 6, &thumb, nullptr, nullptr));
            EXPECT_EQ(nullptr, thumb);
            ARGB color = 0x12345678;
            EXPECT_EQ(GenericError, GdipBitmapGetPixel(bitmap, 0, 0, &color));
            EXPECT_EQ(0x12345678u, color);
            EXPECT_EQ(GenericError, GdipDrawImageI(onCanvas, bitmap, 0, 0));
            EXPECT_EQ(GenericError, GdipDrawImageI(onPicture, canvas, 0, 0));
            EXPECT_EQ(std::vector<uint8_t>(4 * 4 * 4, 0x11), buffer);
        }
        UINT width = 0;
        EXPECT_EQ(Ok, GdipGetImageWidth(bitmap, &width));
        EXPECT_EQ(64u, width);
        GdipDeleteGraphics(onPicture);
        GdipDeleteGraphics(onCanvas);
        GdipDisposeImage(canvas);
        GdipDisposeImage(bitmap);
    }
}

TEST_F(HostilePictures, WhatIsNoPictureFileFails)
{
    std::string fifo = folder_.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A FIFO that a writer holds open lets a reader in at once; reading it
    // would then wait for the writer.
    std::string heldFifo = folder_.path("held.png");
    ASSERT_EQ(0, mkfifo(heldFifo.c_str(), 0600));
    FileCloser writer{::open(heldFifo.c_str(), O_RDWR | O_NONBLOCK)};
    ASSERT_LE(0, writer.fd);
    folder_.write("empty.png", {});
    folder_.write("text.png", {'h', 'e', 'l', 'l', 'o'});
    folder_.write("gif.png", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0});
    folder_.write("signature.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    folder_.write("soi.jpg", {0xFF, 0xD8, 0xFF});
    mkdir(folder_.path("folder.png").c_str(), 0700);
    struct Case {
        std::string path;
        Status expected;
    } cases[] = {
        {folder_.path("empty.png"), UnknownImageFormat},
        {folder_.path("text.png"), UnknownImageFormat},
        {folder_.path("gif.png"), UnknownImageFormat},
        {folder_.path("signature.png"), GenericError},
        {folder_.path("soi.jpg"), GenericError},
        {folder_.path("missing.png"), FileNotFound},
        {folder_.path("missing/picture.png"), FileNotFound},
        {folder_.path("empty.png/picture.png"), FileNotFound},
        {folder_.path("folder.png"), FileNotFound},
        {fifo, FileNotFound},
        {heldFifo, FileNotFound},
        {"/dev/zero", FileNotFound},
        {"", FileNotFound},
    };
    for (const Case& c : cases) {
        std::u16string path = utf8ToWide(c.path);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(c.expected, GdipCreateBitmapFromFile(path.c_str(), &bitmap)) << c.path;
        EXPECT_EQ(nullptr, bitmap);
        Bitmap picture(path.c_str(), FALSE);
        EXPECT_EQ(c.expected, picture.GetLastStatus()) << c.path;
        EXPECT_EQ(0u, picture.GetWidth()) << c.path;
    }
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(InvalidParameter, GdipCreateBitmapFromFile(nullptr, &bitmap));
    EXPECT_EQ(InvalidParameter, GdipCreateBitmapFromFile(u"x.png", nullptr));
}

// The account of no one, which owns no file.
constexpr uid_t kNobody = 65534;

// Runs `check` in a child process, as kNobody when this process is root (whom
// permissions do not bind), and returns its exit status: 0 when it held, 1
// when it did not, 2 when the child could not become kNobody.
template <class Check>
int exitStatusAsUnprivileged(Check check)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(HostilePictures, UnreadableFileIsAccessDenied)
{
    std::u16string open = folder_.write("open.png", seeds()[0].bytes);
    std::u16string locked = folder_.write("locked.png", seeds()[0].bytes);
    ASSERT_EQ(0, chmod(folder_.path("locked.png").c_str(), 0));
    // The folder and the readable file must be open to the unprivileged user,
    // so that only the file's own permissions deny it.
    ASSERT_EQ(0, chmod(folder_.path("").c_str(), 0711));
    ASSERT_EQ(0, chmod(folder_.path("open.png").c_str(), 0644));
    const auto loads = [](const std::u16string& path, Status expected) {
        return [&path, expected] {
            GpBitmap* bitmap = nullptr;
            const Status status = GdipCreateBitmapFromFile(path.c_str(), &bitmap);
            if (bitmap)
                GdipDisposeImage(bitmap);
            return status == expected;
        };
    };
    EXPECT_EQ(0, exitStatusAsUnprivileged(loads(open, Ok)))
        << "the scratch folder must be reachable by an unprivileged user";
    EXPECT_EQ(0, exitStatusAsUnprivileged(loads(locked, AccessDenied)));
}

TEST_F(HostilePictures, CmykJpegIsAnUnknownFormat)
{
    UINT width = 0, height = 0;
    EXPECT_EQ(UnknownImageFormat, load(encodeJpeg(jpegOf(8, 8, 4)), width, height));
}

TEST_F(HostilePictures, ProgressiveJpegWithEndlessScansFails)
{
    // Every coefficient in its own scan: 64 scans load, and the same coefficients
    // refined bit by bit over 379 scans are refused.
    JpegPicture few = jpegOf(8, 8, 1);
    JpegPicture many = few;
    few.scans.push_back({0, 0, 0, 0});
    many.scans.push_back({0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        few.scans.push_back({k, k, 0, 0});
        many.scans.push_back({k, k, 0, 5});
        for (int bit = 5; bit > 0; --bit)
            many.scans.push_back({k, k, bit, bit - 1});
    }
    UINT width = 0, height = 0;
    EXPECT_EQ(Ok, load(encodeJpeg(few), width, height));
    EXPECT_EQ(GenericError, load(encodeJpeg(many), width, height));
}

} // namespace
