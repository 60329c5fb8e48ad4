// Short video files for the tests, muxed with libavformat from generated
// frames: raw YUV 4:2:0 pictures and silent PCM sound, so that no encoder is
// needed; and silence coded by libavcodec's AAC encoder, whose length only a
// decoder knows where the container gives no frame durations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kTestPictureWidth = 32;
constexpr int kTestPictureHeight = 24;

// Writes `frames` frames of width x height at `fps` frames per second into the
// container the file name's extension names (".avi", ".nut", ".mov"); throws
// std::runtime_error when the library refuses.
void writeTestVideo(const std::string& path, int frames, int fps, int width = kTestPictureWidth,
                    int height = kTestPictureHeight);

struct TestStream {
    enum Kind { Video, Sound } kind;
    // At the file's rate: pictures of the default size, or as long of 8 kHz
    // mono silence. Of the containers only ".mov" keeps each stream's length.
    int frames;
};

// The same with the streams given, in that order.
void writeTestMedia(const std::string& path, const std::vector<TestStream>& streams, int fps);

// Streams of silence coded as AAC, in frames of kAacFrameSamples samples.
struct AacSound {
    int streams;
    int channels; // 8 is 7.1
    int rate;     // samples a second
    int frames;
};
constexpr int kAacFrameSamples = 1024;

// Writes the sound's streams, after a one-picture video stream at 25 frames a
// second when `withPicture`, into the container the file name's extension
// names (".mkv", ".ts"). Returns how many AAC frames each stream holds: the
// encoder adds one before the sound's own. Throws std::runtime_error when the
// library refuses.
int writeAacMedia(const std::string& path, const AacSound& sound, bool withPicture);

// How the frame of a one-picture video is coded.
enum class PictureCodec {
    Png,      // the bytes of a PNG file
    Sorenson, // the Flash video codec, a variant of H.263
};

// Writes `frame`, one picture, as the only frame of a video in the container
// the file name's extension names (".mov", ".mkv", ".avi", ".flv"), whose
// stream header declares width x height: the picture's own size, or another a
// damaged or hostile file may claim. Throws std::runtime_error when the library
// refuses.
void writePictureVideo(const std::string& path, PictureCodec codec, const std::vector<uint8_t>& frame, int width,
                       int height);

// A Sorenson picture that declares width x height (each below 65536) and whose
// macroblocks are damaged: a decoder makes room for the whole picture before it
// finds that out.
std::vector<uint8_t> damagedSorensonPicture(int width, int height);

// Rewrites the first stream header of an AVI file as a damaged or hostile one
// may read: its unit of time is scale / rate seconds and it lasts `length`
// units. Throws std::runtime_error for a file without one.
void rewriteAviStreamHeader(const std::string& path, uint32_t scale, uint32_t rate, uint32_t length);
