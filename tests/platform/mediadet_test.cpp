// The media detector reads real video files for their streams and lengths, and
// refuses everything else quickly.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/mediadet.h"
#include "platform/mediatype.h"
#include "platform/widestring.h"
#include "tests/platform/picturefiles.h"
#include "tests/platform/videofiles.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

CComPtr<IMediaDet> createDetector()
{
    CComPtr<IMediaDet> detector;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                     reinterpret_cast<void**>(&detector)));
    return detector;
}

TEST(MediaDet, ARealVideoGivesItsStreamTypeAndLength)
{
    const ScopedTempDir dir;
    const struct {
        const char* file;
        int frames;
        int fps;
        double seconds;
    } cases[] = {{"clip.avi", 50, 25, 2.0}, {"clip.nut", 45, 30, 1.5}, {"clip_30.avi", 90, 30, 3.0}};
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.file;
        writeTestVideo(path, c.frames, c.fps);
        CComPtr<IMediaDet> detector = createDetector();
        ASSERT_EQ(S_OK, detector->put_Filename(CComBSTR(utf8ToWide(path)))) << c.file;
        LONG streams = 0;
        EXPECT_EQ(S_OK, detector->get_OutputStreams(&streams));
        EXPECT_EQ(1, streams);
        EXPECT_EQ(S_OK, detector->put_CurrentStream(0));
        GUID type = GUID_NULL;
        EXPECT_EQ(S_OK, detector->get_StreamType(&type));
        EXPECT_EQ(MEDIATYPE_Video, type);
        double length = 0;
        EXPECT_EQ(S_OK, detector->get_StreamLength(&length));
        EXPECT_NEAR(c.seconds, length, 0.05) << c.file;
        EXPECT_EQ(E_INVALIDARG, detector->put_CurrentStream(1));
    }
}

TEST(MediaDet, WhatIsNotAReadableVideoFailsAndLeavesNoFileOpen)
{
    const ScopedTempDir dir;
    writeTestVideo(dir.path() + "whole.nut", 50, 25);
    std::filesystem::copy_file(dir.path() + "whole.nut", dir.path() + "cut.nut");
    std::filesystem::resize_file(dir.path() + "cut.nut", 20);
    // One frame, then 2 GiB of zeros the demuxer would search through for its
    // next chunk; sparse, so it costs no disk.
    writeTestVideo(dir.path() + "padded.avi", 1, 25);
    std::filesystem::resize_file(dir.path() + "padded.avi",
                                 std::filesystem::file_size(dir.path() + "padded.avi") + (uintmax_t(2) << 30));
    std::ofstream(dir.path() + "text.avi") << "this is not a video at all, only words\n";
    std::ofstream(dir.path() + "empty.avi");
    std::filesystem::create_directory(dir.path() + "folder.avi");
    ASSERT_EQ(0, mkfifo((dir.path() + "pipe.avi").c_str(), 0600));
    for (const char* name : {"cut.nut", "padded.avi", "text.avi", "empty.avi", "folder.avi", "pipe.avi", "missing.avi",
                             "http://example.invalid/a.avi"}) {
        CComPtr<IMediaDet> detector = createDetector();
        ASSERT_EQ(S_OK, detector->put_Filename(CComBSTR(utf8ToWide(dir.path() + "whole.nut"))));
        const std::string path = std::string(name).find(':') == std::string::npos ? dir.path() + name : name;
        EXPECT_FALSE(SUCCEEDED(detector->put_Filename(CComBSTR(utf8ToWide(path))))) << name;
        LONG streams = 7;
        EXPECT_EQ(E_INVALIDARG, detector->get_OutputStreams(&streams)) << name;
        EXPECT_EQ(0, streams);
        double length = 0;
        EXPECT_EQ(E_INVALIDARG, detector->get_StreamLength(&length)) << name;
    }
}

// What a probe answered in a child process, and how far the peak of the
// child's resident memory rose while it ran.
struct ChildProbe {
    bool reported = false;
    HRESULT opened = E_FAIL;
    double length = 0;
    long peakRoseKiB = 0;
};

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A child starts with this process's pages, so the rise of its peak is what
// the probe itself held at its most.
ChildProbe probeInChild(const std::string& path)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ChildProbe probe;
        probe.reported = true;
        const long before = peakResidentKiB();
        {
            CComPtr<IMediaDet> detector = createDetector();
            probe.opened = detector->put_Filename(CComBSTR(utf8ToWide(path)));
            if (SUCCEEDED(probe.opened))
                detector->get_StreamLength(&probe.length);
        }
        probe.peakRoseKiB = peakResidentKiB() - before;
        _exit(write(channel[1], &probe, sizeof probe) == sizeof probe ? 0 : 1);
    }
    close(channel[1]);
    ChildProbe probe;
    if (child < 0 || read(channel[0], &probe, sizeof probe) != sizeof probe)
        probe = {};
    close(channel[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return probe;
}

// A picture of 8192 x 8192 at 16 bits a channel: 384 MiB decoded, some 400 KB
// in a PNG file. One of 16000 x 16000 is 366 MiB at 12 bits a pixel.
constexpr int kLargeSide = 8192;
constexpr int kLargerSide = 16000;
// Far below either picture: room for the demuxer's buffers, the packet it reads
// whole and the sanitizers' own bookkeeping.
constexpr long kProbePeakRiseKiB = 32 << 10;

TEST(MediaDet, NoPictureIsDecodedWhateverSizeItDeclares)
{
    const ScopedTempDir dir;
    // The library is loaded here first: what the child then adds is the
    // probe's.
    writeTestVideo(dir.path() + "small.avi", 1, 25);
    ASSERT_EQ(S_OK, createDetector()->put_Filename(CComBSTR(utf8ToWide(dir.path() + "small.avi"))));
    const std::vector<uint8_t> png = encodeBlackDeepPng(kLargeSide, kLargeSide);
    const std::vector<uint8_t> sorenson = damagedSorensonPicture(kLargerSide, kLargerSide);
    const struct {
        const char* name;
        const char* file;
        PictureCodec codec;
        const std::vector<uint8_t>& frame;
        int declaredSide;
    } cases[] = {
        {"PNG in MOV", "large.mov", PictureCodec::Png, png, kLargeSide},
        {"PNG in Matroska", "large.mkv", PictureCodec::Png, png, kLargeSide},
        {"PNG in AVI", "large.avi", PictureCodec::Png, png, kLargeSide},
        {"PNG in a MOV whose header says it is small", "claims-small.mov", PictureCodec::Png, png, kTestPictureWidth},
        {"Sorenson in FLV, whose streams appear as it is read", "large.flv", PictureCodec::Sorenson, sorenson,
         kLargerSide},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.file;
        writePictureVideo(path, c.codec, c.frame, c.declaredSide, c.declaredSide);
        const ChildProbe probe = probeInChild(path);
        ASSERT_TRUE(probe.reported) << c.name;
        EXPECT_LT(probe.peakRoseKiB, kProbePeakRiseKiB) << c.name;
        // The container's length: one frame at 25 frames per second.
        EXPECT_EQ(S_OK, probe.opened) << c.name;
        EXPECT_NEAR(0.04, probe.length, 1e-9) << c.name;
    }
}

// A thousand streams of 8 channels each: every decoder the probe opened would
// cost what its stream declares, some 2.8 MiB for AAC 7.1, 2.8 GiB in all.
// The bound leaves room for the demuxer's own records of a thousand streams,
// which the sanitizers' allocator pads and keeps for a while once freed (a
// Release build's probe rises some 14 MiB).
constexpr long kManyStreamsPeakRiseKiB = 256 << 10;

TEST(MediaDet, NoSoundIsDecodedBeyondOneStreamWhateverTheFileDeclares)
{
    const ScopedTempDir dir;
    writeTestVideo(dir.path() + "small.avi", 1, 25);
    ASSERT_EQ(S_OK, createDetector()->put_Filename(CComBSTR(utf8ToWide(dir.path() + "small.avi"))));
    const struct {
        const char* name;
        const char* file;
        AacSound sound;
    } cases[] = {
        {"998 streams of AAC 7.1 in Matroska", "many.mkv", {998, 8, 44100, 3}},
        {"998 streams of AAC 7.1 in MPEG-TS", "many.ts", {998, 8, 44100, 3}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.file;
        writeAacMedia(path, c.sound, true);
        const ChildProbe probe = probeInChild(path);
        ASSERT_TRUE(probe.reported) << c.name;
        EXPECT_LT(probe.peakRoseKiB, kManyStreamsPeakRiseKiB) << c.name;
        EXPECT_EQ(S_OK, probe.opened) << c.name;
        EXPECT_GT(probe.length, 0) << c.name;
    }
}

// Where the container gives no frame durations, only the decoder knows how
// long the last frame lasts: 1024 samples, 23 ms at 44.1 kHz.
TEST(MediaDet, TheLengthOfSoundCountsItsLastFrame)
{
    const ScopedTempDir dir;
    const struct {
        const char* name;
        const char* file;
        AacSound sound;
        bool withPicture = false;
    } cases[] = {
        {"AAC in MPEG-TS", "sound.ts", {1, 2, 44100, 40}},
        {"AAC in MPEG-TS after a picture", "picture.ts", {1, 2, 44100, 40}, true},
        {"AAC in Matroska", "sound.mkv", {1, 2, 44100, 40}},
        {"AAC 7.1 at 96 kHz in MPEG-TS", "wide.ts", {1, 8, 96000, 40}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.file;
        const int frames = writeAacMedia(path, c.sound, c.withPicture);
        CComPtr<IMediaDet> detector = createDetector();
        ASSERT_EQ(S_OK, detector->put_Filename(CComBSTR(utf8ToWide(path)))) << c.name;
        EXPECT_EQ(S_OK, detector->put_CurrentStream(c.withPicture ? 1 : 0)) << c.name;
        double length = 0;
        EXPECT_EQ(S_OK, detector->get_StreamLength(&length)) << c.name;
        // Well within a frame: MPEG-TS keeps times in 90 kHz ticks.
        EXPECT_NEAR(double(frames) * kAacFrameSamples / c.sound.rate, length, 0.002) << c.name;
    }
}

} // namespace
