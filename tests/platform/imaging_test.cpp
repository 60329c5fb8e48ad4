/*
 * Checks the imaging layer through its flat C interface: nested start-up and shut-down, PNG and
 * JPEG decoding into ARGB pixels, UTF-16 file paths, the Bitmap wrapper's status, thumbnails,
 * pixel reads, drawing, and canvases over caller buffers. The Imaging fixture starts the library
 * around each test, and it reads images back row by row with GdipBitmapGetPixel, so every
 * expectation is a flat row-major ARGB vector. Pictures are built in memory as PngPicture or
 * JpegPicture, encoded, written to a scratch folder and loaded by path. Canvas wraps a bitmap over
 * a byte buffer that the test can write directly, and it needs the library already started.
 */
#include "picturefiles.h"

#include "platform/imaging.h"
#include "platform/widestring.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

// Each test runs between one GdiplusStartup and its matching GdiplusShutdown, so object creation
// inside the tests can succeed. A failed start is a fatal assertion in SetUp, so the test body
// does not run.
class Imaging : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Ok, GdiplusStartup(&token_, &input_, nullptr)); }
    void TearDown() override { GdiplusShutdown(token_); }

    // Loads a picture file and reads all its pixels, row after row.
    static std::vector<ARGB> loadPixels(const std::u16string& path, UINT& width, UINT& height)
    {
        // A null bitmap means the load failed. The empty vector returned then fails the caller's
        // pixel comparison as well as the status check, and width and height are left untouched.
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(Ok, GdipCreateBitmapFromFile(path.c_str(), &bitmap));
        if (!bitmap)
            return {};
        std::vector<ARGB> pixels = readPixels(bitmap, width, height);
        GdipDisposeImage(bitmap);
        return pixels;
    }

    // Reads width and height first, then walks rows top to bottom and each row left to right, so
    // pixel (x, y) lands at index y * width + x. It works on any image handle, including
    // thumbnails returned as GpImage.
    static std::vector<ARGB> readPixels(GpImage* image, UINT& width, UINT& height)
    {
        EXPECT_EQ(Ok, GdipGetImageWidth(image, &width));
        EXPECT_EQ(Ok, GdipGetImageHeight(image, &height));
        std::vector<ARGB> pixels;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                ARGB color = 0;
                EXPECT_EQ(Ok, GdipBitmapGetPixel(image, INT(x), INT(y), &color));
                pixels.push_back(color);
            }
        return pixels;
    }

    ScratchFolder folder_;

private:
    GdiplusStartupInput input_;
    ULONG_PTR token_ = 0;
};

// A canvas of 32bppARGB pixels over a buffer the test owns.
struct Canvas {
    // The stride is width * 4 with no padding, so row y starts at byte y * width * 4. The
    // zero-filled buffer makes a fresh canvas fully transparent. The bitmap reads and writes
    // buffer in place, so buffer must not be resized while bitmap lives.
    Canvas(INT width, INT height) : width(width), buffer(size_t(width) * height * 4)
    {
        EXPECT_EQ(Ok, GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB, buffer.data(),
                                                &bitmap));
        EXPECT_EQ(Ok, GdipGetImageGraphicsContext(bitmap, &graphics));
    }
    // The graphics is deleted before the image it draws on. The last test shows the reverse order
    // is also accepted.
    ~Canvas()
    {
        GdipDeleteGraphics(graphics);
        GdipDisposeImage(bitmap);
    }

    // Writes the four bytes low byte first, which gives blue, green, red, alpha in memory;
    // 0x80102030 becomes 30 20 10 80. There is no bounds check, so x and y must lie inside the
    // canvas.
    void set(INT x, INT y, ARGB color)
    {
        for (int i = 0; i < 4; ++i)
            buffer[(size_t(y) * width + x) * 4 + i] = uint8_t(color >> (8 * i));
    }

    // Reads back through the library rather than the buffer, so tests see what GdipBitmapGetPixel
    // reports.
    ARGB get(INT x, INT y) const
    {
        ARGB color = 0;
        EXPECT_EQ(Ok, GdipBitmapGetPixel(bitmap, x, y, &color));
        return color;
    }

    INT width;
    std::vector<uint8_t> buffer;
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
};

// Reorders each ARGB value into PNG's red, green, blue, alpha bytes; 0x280A141E becomes 0A 14 1E
// 28.
Bytes rgbaRow(const std::vector<ARGB>& pixels)
{
    Bytes row;
    for (ARGB p : pixels)
        row.insert(row.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return row;
}

// Slices pixels into height rows of width entries each, so pixels must hold at least width *
// height values.
PngPicture rgbaPicture(uint32_t width, uint32_t height, const std::vector<ARGB>& pixels)
{
    PngPicture picture(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    for (uint32_t y = 0; y < height; ++y)
        picture.rows.push_back(rgbaRow({pixels.begin() + y * width, pixels.begin() + (y + 1) * width}));
    return picture;
}

// A reproducible pattern with every alpha from opaque to transparent.
std::vector<ARGB> pattern(uint32_t width, uint32_t height)
{
    // Multiplies the index by a fixed odd constant, wrapping modulo 2^32, and XORs the low byte of
    // the index into alpha. Index 0 gives 0x00000000; index 1 gives 0x9E3779B1 ^ 0x01000000 =
    // 0x9F3779B1.
    std::vector<ARGB> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.push_back(ARGB(i * 2654435761u) ^ ARGB(i << 24));
    return pixels;
}

// This is a plain TEST without the fixture, so it begins with the library not started. Start-ups
// nest: each returns its own token, objects can be made while any token is outstanding, and a
// repeated token or token 0 does not end another start-up.
TEST(ImagingStartup, StartUpsNestAndObjectsNeedOne)
{
    GdiplusStartupInput input;
    ULONG_PTR first = 0, second = 0;
    GpBitmap* bitmap = nullptr;
    uint8_t pixel[4] = {};
    // With no start-up outstanding, creating even a 1 x 1 bitmap is refused.
    EXPECT_EQ(GdiplusNotInitialized, GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppARGB, pixel, &bitmap));

    ASSERT_EQ(Ok, GdiplusStartup(&first, &input, nullptr));
    ASSERT_EQ(Ok, GdiplusStartup(&second, &input, nullptr));
    EXPECT_NE(first, second);
    // Shutting down first twice and then passing token 0 must leave second running, which the
    // creation that follows proves.
    GdiplusShutdown(first);
    GdiplusShutdown(first); // a second shut-down of one token changes nothing
    GdiplusShutdown(0);
    ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppARGB, pixel, &bitmap));
    // Shutting down second ends the last start-up, so new objects are refused again.
    GdiplusShutdown(second);
    GpBitmap* refused = nullptr;
    EXPECT_EQ(GdiplusNotInitialized, GdipCreateBitmapFromFile(u"/nonexistent.png", &refused));

    // An object made while started outlives the last shut-down.
    UINT width = 0;
    EXPECT_EQ(Ok, GdipGetImageWidth(bitmap, &width));
    EXPECT_EQ(1u, width);
    EXPECT_EQ(Ok, GdipDisposeImage(bitmap));

    // Version 2 is refused, and so are a null token pointer and a null input.
    GdiplusStartupInput later;
    later.GdiplusVersion = 2;
    EXPECT_EQ(UnsupportedGdiplusVersion, GdiplusStartup(&first, &later, nullptr));
    EXPECT_EQ(InvalidParameter, GdiplusStartup(nullptr, &input, nullptr));
    EXPECT_EQ(InvalidParameter, GdiplusStartup(&first, nullptr, nullptr));
}

// Each case encodes one PngPicture and expects exact ARGB values. Grey and palette colours expand
// to opaque ARGB unless an alpha channel or transparency entries say otherwise.
TEST_F(Imaging, PngPixelsLoadExactlyInEveryColourType)
{
    struct Case {
        const char* name;
        // After colour type and bit depth, the braces give rows, then palette, then transparency
        // entries. In the palette case, index 0 gets alpha 0x80, index 1 gets 0x00, and index 2
        // has no entry and stays opaque.
        PngPicture picture;
        // Worked values: the two-bit byte 0x1B splits into 00 01 10 11, which are indices 0 to 3.
        // The one-bit byte 0xA0 reads 1 0 1 0 0 0 0 0, white then black. Each 16-bit sample has
        // equal high and low bytes, so scaling to 8 bits and taking the high byte give the same
        // result.
        std::vector<ARGB> expected;
    } cases[] = {
        {"rgba", rgbaPicture(2, 2, {0x280A141E, 0xFFFF0080, 0x00000000, 0xFE010203}),
         {0x280A141E, 0xFFFF0080, 0x00000000, 0xFE010203}},
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 200, 100, 50}}}, {0xFF0A141E, 0xFFC86432}},
        {"palette with transparency",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0x80, 0x00}},
         {0x80FF0000, 0x0000FF00, 0xFF0000FF}},
        {"two-bit palette",
         {4, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x1B}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}},
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}},
        {"one-bit grey", {8, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x00, 0x7F}}}, {0xFF000000, 0xFF7F7F7F}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x40, 0x80}}}, {0x80404040}},
        {"16-bit rgb",
         {2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, 0xFE, 0xFE}}},
         {0xFF12FF00, 0xFF8001FE}},
        {"16-bit grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0x33, 0x33, 0xCC, 0xCC}}},
         {0xCC333333}},
    };
    // All cases reuse one file name. SCOPED_TRACE tags each failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UINT width = 0, height = 0;
        std::vector<ARGB> pixels = loadPixels(folder_.write("picture.png", encodePng(c.picture)), width, height);
        EXPECT_EQ(c.picture.width, width);
        EXPECT_EQ(c.picture.height, height);
        EXPECT_EQ(c.expected, pixels);
    }
}

// 13 x 11 is not a multiple of 8 in either direction, so every one of the seven interlace passes
// holds pixels and the last block in each direction is partial.
TEST_F(Imaging, InterlacedPngLoadsEveryPass)
{
    std::vector<ARGB> expected = pattern(13, 11);
    PngPicture picture = rgbaPicture(13, 11, expected);
    picture.interlaced = true;
    UINT width = 0, height = 0;
    EXPECT_EQ(expected, loadPixels(folder_.write("interlaced.png", encodePng(picture)), width, height));
}

// Each picture is two flat 8 x 8 halves. JPEG is lossy, so each colour channel may differ from the
// source by up to 2, while alpha must be exactly opaque.
TEST_F(Imaging, JpegColourAndGreyLoadOpaqueWithTheirColours)
{
    // Flat 8 x 8 blocks survive the transform within rounding.
    JpegPicture colour(16, 8, 3);
    JpegPicture grey(16, 8, 1);
    // Samples are interleaved per pixel: three bytes for colour and one for grey. The left colour
    // 200, 40, 90 is 0xC8285A and the right colour 20, 180, 240 is 0x14B4F0. Grey 77 and 200 give
    // 0x4D and 0xC8 in every channel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            colour.samples.insert(colour.samples.end(), {uint8_t(x < 8 ? 200 : 20), uint8_t(x < 8 ? 40 : 180),
                                                         uint8_t(x < 8 ? 90 : 240)});
            grey.samples.push_back(x < 8 ? 77 : 200);
        }
    // Copies the samples, so the progressive case encodes the same picture with only the mode
    // changed.
    JpegPicture progressive = colour;
    progressive.progressive = true;
    // Case holds references to the three local pictures, which outlive the loop.
    struct Case {
        const char* name;
        const JpegPicture& picture;
        ARGB left;
        ARGB right;
    } cases[] = {
        {"colour", colour, 0xFFC8285A, 0xFF14B4F0},
        {"progressive colour", progressive, 0xFFC8285A, 0xFF14B4F0},
        {"grey", grey, 0xFF4D4D4D, 0xFFC8C8C8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UINT width = 0, height = 0;
        std::vector<ARGB> pixels = loadPixels(folder_.write("picture.jpg", encodeJpeg(c.picture)), width, height);
        ASSERT_EQ(16u, width);
        ASSERT_EQ(8u, height);
        for (UINT i = 0; i < pixels.size(); ++i) {
            // The index modulo the width of 16 gives the column, so columns 0 to 7 expect left.
            ARGB expected = i % 16 < 8 ? c.left : c.right;
            EXPECT_EQ(0xFFu, pixels[i] >> 24);
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(int((expected >> shift) & 0xFF), int((pixels[i] >> shift) & 0xFF), 2) << "pixel " << i;
        }
    }
}

// The name is written as UTF-8 bytes and opened through the UTF-16 path, which must convert to the
// same bytes. U+1F3AC needs a surrogate pair in UTF-16 and four bytes in UTF-8.
TEST_F(Imaging, WidePathsReachUtf8FileNames)
{
    Bytes png = encodePng(rgbaPicture(3, 2, pattern(3, 2)));
    folder_.write("Bild \xC3\xA4\xC3\xB6 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC.png", png);
    std::u16string path = utf8ToWide(folder_.path("")) + u"Bild \u00E4\u00F6 \u65E5\u672C \U0001F3AC.png";
    UINT width = 0, height = 0;
    EXPECT_EQ(pattern(3, 2), loadPixels(path, width, height));
}

// A missing file leaves the Bitmap with zero size. Reading the status clears it: the first
// GetLastStatus returns FileNotFound and the second returns Ok.
TEST_F(Imaging, BitmapClassGivesSizeOrZeroWithItsStatus)
{
    std::u16string path = folder_.write("portrait.png", encodePng(rgbaPicture(3, 5, pattern(3, 5))));
    Bitmap picture(path.c_str(), FALSE);
    EXPECT_EQ(Ok, picture.GetLastStatus());
    EXPECT_EQ(3u, picture.GetWidth());
    EXPECT_EQ(5u, picture.GetHeight());

    std::u16string missing = utf8ToWide(folder_.path("missing.png"));
    Bitmap absent(missing.c_str(), FALSE);
    EXPECT_EQ(0u, absent.GetWidth());
    EXPECT_EQ(0u, absent.GetHeight());
    EXPECT_EQ(FileNotFound, absent.GetLastStatus());
    EXPECT_EQ(Ok, absent.GetLastStatus());
}

// A thumbnail at the source size is a new image object, not the source handle, with identical
// pixels. Both need disposing.
TEST_F(Imaging, ThumbnailOfItsOwnSizeIsTheSamePixels)
{
    std::vector<ARGB> source = pattern(40, 30);
    std::u16string path = folder_.write("score.png", encodePng(rgbaPicture(40, 30, source)));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromFile(path.c_str(), &bitmap));
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(bitmap, 40, 30, &thumb, nullptr, nullptr));
    EXPECT_NE(bitmap, thumb);
    UINT width = 0, height = 0;
    EXPECT_EQ(source, readPixels(thumb, width, height));
    EXPECT_EQ(Ok, GdipDisposeImage(thumb));
    EXPECT_EQ(Ok, GdipDisposeImage(bitmap));
}

// The thumbnail averages straight, not premultiplied, ARGB per channel over each source box. For 2
// x 1, pixel 0 averages (0,0) 0xFF000000 and (0,1) 0x40FFFFFF: alpha (255 + 64) / 2 = 159.5 rounds
// to 0xA0, and red (0 + 255) / 2 = 127.5 rounds to 0x80.
TEST_F(Imaging, ThumbnailsAverageBoxesAndRepeatWhenEnlarging)
{
    Canvas source(3, 2);
    source.set(0, 0, 0xFF000000);
    source.set(1, 0, 0x80102030);
    source.set(2, 0, 0x81112233);
    source.set(0, 1, 0x40FFFFFF);
    source.set(1, 1, 0x00000000);
    source.set(2, 1, 0x02040608);
    // In 2 x 2, the right column averages 0x80102030 and 0x81112233. Alpha 128.5 becomes 0x81, red
    // 16.5 becomes 0x11, green 33 stays 0x21 and blue 49.5 becomes 0x32.
    struct Case {
        UINT width, height;
        std::vector<ARGB> expected;
    } cases[] = {
        // Column 0 takes source column 0; column 1 takes columns 1 and 2, means rounded half up.
        {2, 1, {0xA0808080, 0x4109121B}},
        {2, 2, {0xFF000000, 0x81112132, 0x40FFFFFF, 0x01020304}},
        // Enlarging repeats each source pixel.
        {6, 2, {0xFF000000, 0xFF000000, 0x80102030, 0x80102030, 0x81112233, 0x81112233,
                0x40FFFFFF, 0x40FFFFFF, 0x00000000, 0x00000000, 0x02040608, 0x02040608}},
    };
    for (const Case& c : cases) {
        GpImage* thumb = nullptr;
        ASSERT_EQ(Ok, GdipGetImageThumbnail(source.bitmap, c.width, c.height, &thumb, nullptr, nullptr));
        UINT width = 0, height = 0;
        EXPECT_EQ(c.expected, readPixels(thumb, width, height)) << c.width << " x " << c.height;
        GdipDisposeImage(thumb);
    }
    // A zero side is refused and leaves thumb null. A side above MaxImageSide reports OutOfMemory,
    // and a null image is refused.
    GpImage* thumb = nullptr;
    EXPECT_EQ(InvalidParameter, GdipGetImageThumbnail(source.bitmap, 0, 30, &thumb, nullptr, nullptr));
    EXPECT_EQ(nullptr, thumb);
    EXPECT_EQ(OutOfMemory, GdipGetImageThumbnail(source.bitmap, MaxImageSide + 1, 1, &thumb, nullptr, nullptr));
    EXPECT_EQ(InvalidParameter, GdipGetImageThumbnail(nullptr, 40, 30, &thumb, nullptr, nullptr));
}

// Coordinates just past each edge, coordinates at the INT extremes, and a null bitmap all give
// InvalidParameter without writing the output.
TEST_F(Imaging, PixelReadsOutsideTheBitmapLeaveTheCallersValue)
{
    Canvas canvas(2, 2);
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
        ARGB color = 0xFF000000;
        EXPECT_EQ(InvalidParameter, GdipBitmapGetPixel(canvas.bitmap, x, y, &color));
        EXPECT_EQ(0xFF000000u, color);
    }
    ARGB color = 0xFF000000;
    EXPECT_EQ(InvalidParameter, GdipBitmapGetPixel(nullptr, 0, 0, &color));
    EXPECT_EQ(0xFF000000u, color);
}

TEST_F(Imaging, DrawingCopiesOntoTransparentAndBlendsOntoPaint)
{
    std::vector<ARGB> source = {0x80FF0000, 0xFF00FF00, 0x00123456, 0x800000C8};
    std::u16string path = folder_.write("element.png", encodePng(rgbaPicture(2, 2, source)));
    GpBitmap* picture = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromFile(path.c_str(), &picture));

    // A fresh canvas buffer is all zero, so it is fully transparent. Drawing onto it copies each
    // pixel unchanged, even the colour bytes of the fully transparent 0x00123456.
    Canvas clear(2, 2);
    ASSERT_EQ(Ok, GdipDrawImageI(clear.graphics, picture, 0, 0));
    // In memory a 32bppARGB pixel is B, G, R, A.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF, 0x56, 0x34, 0x12, 0x00, 0xC8,
                                    0x00, 0x00, 0x80}),
              clear.buffer);

    // Drawn one left and one down onto a painted canvas: only the top row of the
    // picture's right column lands, at (0, 1); the rest falls outside.
    Canvas painted(2, 2);
    painted.set(0, 0, 0xFF0000FF);
    painted.set(0, 1, 0x80640000);
    painted.set(1, 1, 0xFF0000FF);
    ASSERT_EQ(Ok, GdipDrawImageI(painted.graphics, picture, -1, 1));
    // Opaque green fully replaces the half-transparent 0x80640000 that was there.
    EXPECT_EQ(0xFF00FF00u, painted.get(0, 1));
    EXPECT_EQ(0xFF0000FFu, painted.get(1, 1));
    EXPECT_EQ(0xFF0000FFu, painted.get(0, 0));

    // Half-transparent red onto opaque blue, and half-transparent blue onto
    // half-transparent dark blue; the transparent pixel leaves the green.
    painted.set(0, 0, 0xFF0000FF);
    painted.set(1, 1, 0x80000064);
    // Source is drawn over destination with straight alpha. At (0,0), source alpha 128 of 255
    // gives red 0x80 and keeps 127 of the blue, 0x7F. At (1,1), alpha becomes 128 + 128 * 127 /
    // 255, about 192 = 0xC0, and blue is (200 * 128 + 100 * 63.75) / 192, about 167 = 0xA7. At
    // (1,0) nothing was painted, so the opaque green lands as is.
    ASSERT_EQ(Ok, GdipDrawImageI(painted.graphics, picture, 0, 0));
    EXPECT_EQ(0xFF80007Fu, painted.get(0, 0));
    EXPECT_EQ(0xFF00FF00u, painted.get(1, 0));
    EXPECT_EQ(0xFF00FF00u, painted.get(0, 1));
    EXPECT_EQ(0xC00000A7u, painted.get(1, 1));
    GdipDisposeImage(picture);
}

// Each case breaks one rule. Stride 7 is not a multiple of 4, stride 4 is shorter than a two-pixel
// row, then come a negative stride, zero width, negative height, a format value the canvas
// refuses, and a null buffer. Every refusal leaves the output null.
TEST_F(Imaging, CanvasRejectsBuffersItCannotAddress)
{
    uint8_t buffer[64] = {};
    struct Case {
        INT width, height, stride;
        PixelFormat format;
        uint8_t* scan0;
    } cases[] = {
        {2, 2, 7, PixelFormat32bppARGB, buffer},   {2, 2, 4, PixelFormat32bppARGB, buffer},
        {2, 2, -8, PixelFormat32bppARGB, buffer},  {0, 2, 8, PixelFormat32bppARGB, buffer},
        {2, -1, 8, PixelFormat32bppARGB, buffer},  {2, 2, 8, 0x00021808, buffer},
        {2, 2, 8, PixelFormat32bppARGB, nullptr},
    };
    for (const Case& c : cases) {
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(InvalidParameter, GdipCreateBitmapFromScan0(c.width, c.height, c.stride, c.format, c.scan0, &bitmap));
        EXPECT_EQ(nullptr, bitmap);
    }
    // A wider stride than the row leaves the padding alone.
    GpBitmap* bitmap = nullptr;
    // Stride 8 for a one-pixel row leaves bytes 4 to 7 as padding, and row 1 starts at byte 8. The
    // writes after creation show the bitmap reads the buffer live: bytes 8 to 11 are 11 00 00 FF,
    // which gives 0xFF000011, and the 0x99 in the padding is ignored.
    ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(1, 2, 8, PixelFormat32bppARGB, buffer, &bitmap));
    buffer[8] = 0x11;
    buffer[11] = 0xFF;
    buffer[4] = 0x99;
    ARGB color = 0;
    EXPECT_EQ(Ok, GdipBitmapGetPixel(bitmap, 0, 1, &color));
    EXPECT_EQ(0xFF000011u, color);
    GdipDisposeImage(bitmap);
}

// Disposing the bitmap before deleting its graphics is accepted. Null handles are refused with
// InvalidParameter.
TEST_F(Imaging, GraphicsMayBeDeletedAfterItsImage)
{
    uint8_t pixel[4] = {};
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppARGB, pixel, &bitmap));
    ASSERT_EQ(Ok, GdipGetImageGraphicsContext(bitmap, &graphics));
    EXPECT_EQ(Ok, GdipDisposeImage(bitmap));
    EXPECT_EQ(Ok, GdipDeleteGraphics(graphics));
    EXPECT_EQ(InvalidParameter, GdipDeleteGraphics(nullptr));
    EXPECT_EQ(InvalidParameter, GdipDisposeImage(nullptr));
    EXPECT_EQ(InvalidParameter, GdipDrawImageI(nullptr, nullptr, 0, 0));
}

} // namespace
