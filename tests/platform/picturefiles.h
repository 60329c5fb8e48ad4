// Picture files made by the imaging tests: PNG and JPEG encoders over libpng and
// libjpeg, and a scratch folder removed afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngPicture {
    PngPicture(uint32_t width, uint32_t height, int colorType, int bitDepth, std::vector<Bytes> rows = {},
               std::vector<std::array<uint8_t, 3>> palette = {}, Bytes paletteAlphas = {})
        : width(width), height(height), colorType(colorType), bitDepth(bitDepth), rows(std::move(rows)),
          palette(std::move(palette)), paletteAlphas(std::move(paletteAlphas))
    {
    }

    uint32_t width;
    uint32_t height;
    int colorType; // PNG_COLOR_TYPE_*
    int bitDepth;
    std::vector<Bytes> rows; // as PNG stores them: packed samples, 16-bit ones big-endian
    std::vector<std::array<uint8_t, 3>> palette;
    Bytes paletteAlphas; // tRNS
    bool interlaced = false;
};

// Progressive scans of a one-component picture: {Ss, Se, Ah, Al}.
using ScanScript = std::vector<std::array<int, 4>>;

struct JpegPicture {
    JpegPicture(uint32_t width, uint32_t height, int components) : width(width), height(height), components(components)
    {
    }

    uint32_t width;
    uint32_t height;
    int components;     // 1 grey, 3 RGB, 4 CMYK
    Bytes samples;      // row after row, interleaved
    bool progressive = false;
    ScanScript scans;   // replaces the standard progression when given
};

// Both throw std::runtime_error when the library refuses the picture.
Bytes encodePng(const PngPicture& picture);
Bytes encodeJpeg(const JpegPicture& picture);

// Writes an 8-bit grey PNG of one level to the file, a row at a time: a picture
// far larger than its rows would be in memory makes a small file quickly.
// Throws std::runtime_error when the file cannot be written.
void writeFlatPng(const std::string& path, uint32_t width, uint32_t height);

// The same picture with the file cut off halfway through its first data chunk:
// its header reads whole and sound, its pixels do not decode.
void writeCutFlatPng(const std::string& path, uint32_t width, uint32_t height);

// An RGB PNG of 16 bits a channel, every pixel black, encoded a row at a time:
// 8192 x 8192 pixels (384 MiB of samples) make some 400 KB in half a second.
Bytes encodeBlackDeepPng(uint32_t width, uint32_t height);

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const;
    // Writes the file and returns its path, in UTF-16 as the imaging calls take it.
    std::u16string write(const std::string& name, const Bytes& bytes) const;

private:
    std::string root_;
};
