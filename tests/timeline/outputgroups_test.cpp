/*
 * Tests the media types that a timeline's video and audio groups build from the host's formats.
 * setTimelineFormat builds both groups' types at once, and later calls rebuild them from the new
 * numbers. The tests read the format blocks by byte offset through `at`, so they check the layout
 * itself and not only the structure fields. They also cover the bare state that holds only a major
 * type, which a new description, compression 22 and resetMediaType all leave behind.
 */
#include "timeline/description.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pixel depth is fixed at 32, yet the built type comes out as 24-bit RGB. Compression, profile and
// key frame default to zero, which gives aspect code -1.
KX_VIDEO_FORMAT videoFormat(ULONG width, ULONG height, float frameRate, LONG compression = 0, ULONG asfProfile = 0,
                            int32_t keyFrame = 0)
{
    KX_VIDEO_FORMAT format{};
    format.width = width;
    format.height = height;
    format.frameRate = frameRate;
    format.pixelDepth = 32;
    format.compression = compression;
    format.asfProfile = asfProfile;
    format.keyFrame = keyFrame;
    return format;
}

// Defaults to 6 channels of 24 bits so the audio test can show that the block ignores both.
KX_AUDIO_FORMAT audioFormat(ULONG sampleRate, ULONG channels = 6, ULONG sampleSize = 24)
{
    return KX_AUDIO_FORMAT{sampleRate, channels, sampleSize};
}

// Copies with memcpy, so odd offsets need no alignment. An offset running past cbFormat records a
// failure and returns a zeroed T instead of reading outside the block.
template <class T>
T at(const AM_MEDIA_TYPE& type, size_t offset)
{
    T value{};
    EXPECT_LE(offset + sizeof(T), type.cbFormat);
    if (offset + sizeof(T) <= type.cbFormat)
        std::memcpy(&value, type.pbFormat + offset, sizeof(T));
    return value;
}

// True only for the bare state: major type, fixed samples of size 1, and no subtype, format type,
// block or pUnk.
bool holdsOnlyMajorType(const AM_MEDIA_TYPE& type, const GUID& major)
{
    return type.majortype == major && type.subtype == GUID_NULL && type.bFixedSizeSamples == TRUE &&
           type.bTemporalCompression == FALSE && type.lSampleSize == 1 && type.formattype == GUID_NULL &&
           type.cbFormat == 0 && type.pbFormat == nullptr && type.pUnk == nullptr;
}

TEST(OutputGroups, ANewDescriptionHoldsOnlyMajorTypes)
{
    destl::TimeLine timeline;
    EXPECT_TRUE(holdsOnlyMajorType(timeline.getVideoGroup().getMediaType(), MEDIATYPE_Video));
    EXPECT_TRUE(holdsOnlyMajorType(timeline.getAudioGroup().getMediaType(), MEDIATYPE_Audio));
    // Before any host format arrives, the video group's frame rate is 25, the aspect code is -1
    // and preview is on.
    EXPECT_EQ(25.0, timeline.getVideoGroup().getFrameRate());
    EXPECT_EQ(-1, timeline.getAspectCode());
    EXPECT_TRUE(timeline.isPreview());
}

TEST(OutputGroups, VideoFormatBlockByteByByte)
{
    destl::TimeLine timeline;
    timeline.setTimelineFormat(videoFormat(720, 576, 25.0f), audioFormat(48000));
    const AM_MEDIA_TYPE& type = timeline.getVideoGroup().getMediaType();
    EXPECT_EQ(MEDIATYPE_Video, type.majortype);
    EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
    EXPECT_EQ(TRUE, type.bFixedSizeSamples);
    EXPECT_EQ(FALSE, type.bTemporalCompression);
    // 720 × 576 pixels × 3 bytes = 1244160, the image size that is also stored at offset 68.
    EXPECT_EQ(1244160u, type.lSampleSize);
    EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
    // 88 bytes is a VIDEOINFOHEADER. Source and target rectangles sit at 0 and 16, then bit rate
    // at 32, error rate at 36, frame period at 40, and the BITMAPINFOHEADER from 48.
    ASSERT_EQ(88u, type.cbFormat);
    const int32_t rect[] = {0, 0, 720, 576};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rect[i], at<int32_t>(type, 4 * i)) << i;
        EXPECT_EQ(rect[i], at<int32_t>(type, 16 + 4 * i)) << i;
    }
    // This bit rate is the same for every format tested in FormatsFromTheHost.
    EXPECT_EQ(46080000u, at<uint32_t>(type, 32));
    EXPECT_EQ(0u, at<uint32_t>(type, 36));
    // The frame period is in 100 ns units: 10,000,000 / 25 = 400000.
    EXPECT_EQ(400000, at<int64_t>(type, 40));
    EXPECT_EQ(40u, at<uint32_t>(type, 48));
    EXPECT_EQ(720, at<int32_t>(type, 52));
    EXPECT_EQ(576, at<int32_t>(type, 56));
    EXPECT_EQ(1, at<uint16_t>(type, 60));
    EXPECT_EQ(24, at<uint16_t>(type, 62));
    EXPECT_EQ(0u, at<uint32_t>(type, 64));
    EXPECT_EQ(1244160u, at<uint32_t>(type, 68));
    // biXPelsPerMeter, biYPelsPerMeter, biClrUsed and biClrImportant are all zero.
    for (size_t offset = 72; offset < 88; offset += 4)
        EXPECT_EQ(0u, at<uint32_t>(type, offset)) << offset;
}

// The host asks for mono 8-bit audio, but the block is 2-channel 16-bit PCM. Block align is 2 × 2
// = 4, which also becomes lSampleSize, and bytes per second are 44100 × 4 = 176400.
TEST(OutputGroups, AudioFormatBlockIsAlwaysStereoSixteenBit)
{
    destl::TimeLine timeline;
    timeline.setTimelineFormat(videoFormat(320, 240, 25.0f), audioFormat(44100, 1, 8));
    const AM_MEDIA_TYPE& type = timeline.getAudioGroup().getMediaType();
    EXPECT_EQ(MEDIATYPE_Audio, type.majortype);
    EXPECT_EQ(MEDIASUBTYPE_PCM, type.subtype);
    EXPECT_EQ(FORMAT_WaveFormatEx, type.formattype);
    EXPECT_EQ(4u, type.lSampleSize);
    ASSERT_EQ(18u, type.cbFormat);
    EXPECT_EQ(1, at<uint16_t>(type, 0));
    EXPECT_EQ(2, at<uint16_t>(type, 2));
    EXPECT_EQ(44100u, at<uint32_t>(type, 4));
    EXPECT_EQ(176400u, at<uint32_t>(type, 8));
    EXPECT_EQ(4, at<uint16_t>(type, 12));
    EXPECT_EQ(16, at<uint16_t>(type, 14));
    // cbSize at offset 16 is zero, so nothing follows the WAVEFORMATEX.
    EXPECT_EQ(0, at<uint16_t>(type, 16));
}

TEST(OutputGroups, FormatsFromTheHost)
{
    // Each case is the expected header fields for one host format. 1920 × 1080 is clamped to 1000
    // × 1000, giving 3000000 bytes. 29.97 fps gives 10^7 / 29.97, truncated to 333667. Width 65536
    // + 640 keeps 640. Width 321 has rows of 963 bytes padded to 964, so 964 × 240 = 231360. The
    // aspect code comes from keyFrame only with compression 8 and profile 3 or 4.
    struct Case {
        const char* label;
        KX_VIDEO_FORMAT video;
        int32_t width;
        int32_t height;
        int64_t framePeriod;
        uint32_t imageSize;
        int aspectCode;
    } cases[] = {
        {"frames above 1000 are stored as 1000", videoFormat(1920, 1080, 25.0f), 1000, 1000, 400000, 3000000, -1},
        {"PAL", videoFormat(720, 576, 25.0f), 720, 576, 400000, 1244160, -1},
        {"NTSC rate truncates", videoFormat(720, 480, 29.97f), 720, 480, 333667, 1036800, -1},
        {"rate 0 has no frame period", videoFormat(320, 240, 0.0f), 320, 240, 0, 230400, -1},
        {"width takes the low 16 bits", videoFormat(65536 + 640, 480, 25.0f), 640, 480, 400000, 921600, -1},
        {"odd width rounds rows up to 32 bits", videoFormat(321, 240, 25.0f), 321, 240, 400000, 231360, -1},
        {"profile 4 takes the aspect from the key frame", videoFormat(640, 480, 25.0f, 8, 4, 1), 640, 480, 400000,
         921600, 1},
        {"profile 3", videoFormat(640, 480, 25.0f, 8, 3, 7), 640, 480, 400000, 921600, 7},
        {"profile 2 has no aspect", videoFormat(640, 480, 25.0f, 8, 2, 1), 640, 480, 400000, 921600, -1},
        {"other compressions have no aspect", videoFormat(640, 480, 25.0f, 9, 4, 1), 640, 480, 400000, 921600, -1},
    };
    for (const Case& c : cases) {
        destl::TimeLine timeline;
        timeline.setTimelineFormat(c.video, audioFormat(48000));
        const VIDEOINFOHEADER* info = videoInfoOf(timeline.getVideoGroup().getMediaType());
        ASSERT_NE(nullptr, info) << c.label;
        EXPECT_EQ(c.width, info->bmiHeader.biWidth) << c.label;
        EXPECT_EQ(c.height, info->bmiHeader.biHeight) << c.label;
        EXPECT_EQ(c.width, info->rcSource.right) << c.label;
        EXPECT_EQ(c.framePeriod, info->AvgTimePerFrame) << c.label;
        EXPECT_EQ(c.imageSize, info->bmiHeader.biSizeImage) << c.label;
        EXPECT_EQ(46080000u, info->dwBitRate) << c.label;
        EXPECT_EQ(c.aspectCode, timeline.getAspectCode()) << c.label;
        // The group keeps the host's rate as given, even 0 or 29.97, though the frame period is
        // derived from it.
        EXPECT_EQ(static_cast<double>(c.video.frameRate), timeline.getVideoGroup().getFrameRate()) << c.label;
    }
}

TEST(OutputGroups, SubtypeFollowsTheBitDepth)
{
    struct Case {
        WORD depth;
        GUID subtype;
    } cases[] = {{8, MEDIASUBTYPE_RGB8}, {16, MEDIASUBTYPE_RGB555}, {24, MEDIASUBTYPE_RGB24},
                 {32, MEDIASUBTYPE_ARGB32}, {12, MEDIASUBTYPE_RGB555}};
    // Depth 16 and the unlisted depth 12 both map to RGB555, while biBitCount keeps the depth as
    // set.
    for (const Case& c : cases) {
        destl::VideoGroup group;
        group.setBitDepth(c.depth);
        group.buildMediaType();
        EXPECT_EQ(c.subtype, group.getMediaType().subtype) << c.depth;
        EXPECT_EQ(c.depth, videoInfoOf(group.getMediaType())->bmiHeader.biBitCount);
    }
}

TEST(OutputGroups, CompressionTwentyTwoLeavesTheAudioTypeBare)
{
    destl::TimeLine timeline;
    timeline.setTimelineFormat(videoFormat(640, 480, 25.0f), audioFormat(48000));
    EXPECT_EQ(FORMAT_WaveFormatEx, timeline.getAudioGroup().getMediaType().formattype);

    // Video compression 22 resets the audio group to the bare state, while the video group still
    // gets a VIDEOINFOHEADER.
    timeline.setTimelineFormat(videoFormat(720, 576, 25.0f, 22), audioFormat(22050));
    EXPECT_TRUE(holdsOnlyMajorType(timeline.getAudioGroup().getMediaType(), MEDIATYPE_Audio));
    EXPECT_NE(nullptr, videoInfoOf(timeline.getVideoGroup().getMediaType()));

    // The next format builds it again, from the new numbers.
    timeline.setTimelineFormat(videoFormat(640, 480, 25.0f), audioFormat(32000));
    const AM_MEDIA_TYPE& type = timeline.getAudioGroup().getMediaType();
    ASSERT_EQ(18u, type.cbFormat);
    // The sample rate sits at offset 4 of the WAVEFORMATEX.
    EXPECT_EQ(32000u, at<uint32_t>(type, 4));
}

TEST(OutputGroups, ResetDropsTheFormatBlock)
{
    destl::AudioGroup group;
    group.setSampleRate(8000);
    group.buildMediaType();
    EXPECT_EQ(18u, group.getMediaType().cbFormat);
    // After buildMediaType has given an 18-byte block, resetMediaType returns the group to the
    // bare state.
    group.resetMediaType();
    EXPECT_TRUE(holdsOnlyMajorType(group.getMediaType(), MEDIATYPE_Audio));
}

} // namespace
