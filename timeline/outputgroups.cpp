/*
 * Builds the video and audio media types that describe a timeline's output. Group owns one
 * AM_MEDIA_TYPE and its format block, freeing the block on every reset and on destruction.
 * VideoGroup and AudioGroup each fill a VIDEOINFOHEADER or WAVEFORMATEX from their stored
 * settings. They then reset the type, set the subtype and sample size, and copy the record in
 * through setFormat. TimeLine::setTimelineFormat drives both: it records the aspect code, resets
 * both types, builds the 24-bit video type, and builds 16-bit stereo PCM audio unless the
 * compression code leaves audio unset.
 */
#include "timeline/outputgroups.h"

#include "hostapi/hostinterfaces.h"
#include "platform/combase.h"
#include "timeline/description.h"

#include <cmath>
#include <cstring>

namespace {

// The length of one frame in 100-nanosecond units; 0 when the rate gives none.
REFERENCE_TIME framePeriod(double frameRate)
{
    // A rate of 0 or NaN gives an infinite or NaN period, which returns 0. At 25 frames per second
    // the period is 400000 units.
    double period = static_cast<double>(kTicksPerSecond) / frameRate;
    if (!std::isfinite(period) || std::fabs(period) >= kMaxTimelineTicks)
        return 0;
    return static_cast<REFERENCE_TIME>(period);
}

// Any other depth, such as 16, falls to RGB555.
GUID videoSubtype(WORD bitDepth)
{
    switch (bitDepth) {
    case 8:
        return MEDIASUBTYPE_RGB8;
    case 24:
        return MEDIASUBTYPE_RGB24;
    case 32:
        return MEDIASUBTYPE_ARGB32;
    default:
        return MEDIASUBTYPE_RGB555;
    }
}

bool isAspectProfile(ULONG asfProfile)
{
    return asfProfile == 3 || asfProfile == 4 || asfProfile == 5;
}

// The host's compression code for output whose audio format is not applied.
constexpr LONG kCompressionWithoutAudio = 22;
// Only with this compression code and a profile accepted by isAspectProfile does the key-frame
// field carry the aspect code.
constexpr LONG kCompressionWithAspect = 8;

} // namespace

namespace destl {

Group::Group(const GUID& majorType) : majorType_(majorType)
{
    // Resetting here makes a fresh group hold its major type, fixed-size samples and a sample size
    // of 1 before any build.
    resetMediaType();
}

Group::~Group()
{
    FreeMediaType(mediaType);
}

void Group::resetMediaType()
{
    // Frees the previous format block before the fields are rewritten. The type starts
    // zero-initialised, so the first reset has nothing to free.
    FreeMediaType(mediaType);
    mediaType.majortype = majorType_;
    mediaType.bFixedSizeSamples = TRUE;
    // A build overwrites this with the real sample size after its own reset.
    mediaType.lSampleSize = 1;
}

void Group::setFormat(const GUID& formatType, const void* format, ULONG size)
{
    // The old block is freed first so that replacing it does not leak.
    if (mediaType.pbFormat)
        CoTaskMemFree(mediaType.pbFormat);
    // If the allocation fails, the type is left with no block, size 0 and GUID_NULL as format
    // type, never a dangling pointer.
    mediaType.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    mediaType.cbFormat = mediaType.pbFormat ? size : 0;
    mediaType.formattype = mediaType.pbFormat ? formatType : GUID_NULL;
    if (mediaType.pbFormat)
        std::memcpy(mediaType.pbFormat, format, size);
}

VideoGroup::VideoGroup() : Group(MEDIATYPE_Video) {}

void VideoGroup::setWidth(WORD value)
{
    // Widths above 1000 are stored as 1000.
    width_ = value > kMaxFrameSide ? kMaxFrameSide : value;
}

void VideoGroup::setHeight(WORD value)
{
    height_ = value > kMaxFrameSide ? kMaxFrameSide : value;
}

void VideoGroup::buildMediaType()
{
    VIDEOINFOHEADER info{};
    info.rcSource = RECT{0, 0, width_, height_};
    info.rcTarget = info.rcSource;
    info.dwBitRate = static_cast<DWORD>(bitRate_);
    info.AvgTimePerFrame = framePeriod(frameRate_);
    BITMAPINFOHEADER& bitmap = info.bmiHeader;
    bitmap.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.biWidth = width_;
    bitmap.biHeight = height_;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = bitDepth_;
    bitmap.biCompression = BI_RGB;
    // Rows are padded to whole 32-bit words. At 24 bits and 320 wide, (7680 + 31) / 32 * 4 = 960
    // bytes per row, times 240 rows = 230400.
    bitmap.biSizeImage = (static_cast<DWORD>(bitDepth_) * width_ + 31) / 32 * 4 * height_;

    // The reset comes before the subtype and sample size because it puts lSampleSize back to 1.
    resetMediaType();
    mediaType.subtype = videoSubtype(bitDepth_);
    mediaType.bTemporalCompression = FALSE;
    mediaType.lSampleSize = bitmap.biSizeImage;
    setFormat(FORMAT_VideoInfo, &info, sizeof(info));
}

AudioGroup::AudioGroup() : Group(MEDIATYPE_Audio) {}

void AudioGroup::buildMediaType()
{
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = channels_;
    wave.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    // Bytes per sample frame. For stereo at 16 bits this is 4, so 44100 Hz gives 176400 bytes per
    // second.
    wave.nBlockAlign = static_cast<WORD>(channels_ * bitsPerSample_ / 8);
    wave.nAvgBytesPerSec = static_cast<DWORD>(wave.nBlockAlign) * static_cast<DWORD>(sampleRate_);
    wave.wBitsPerSample = bitsPerSample_;

    resetMediaType();
    mediaType.subtype = MEDIASUBTYPE_PCM;
    mediaType.bTemporalCompression = FALSE;
    mediaType.lSampleSize = wave.nBlockAlign;
    setFormat(FORMAT_WaveFormatEx, &wave, sizeof(wave));
}

void TimeLine::setTimelineFormat(KX_VIDEO_FORMAT video, KX_AUDIO_FORMAT audio)
{
    bool aspectFromKeyFrame = video.compression == kCompressionWithAspect && isAspectProfile(video.asfProfile);
    // Any other format stores -1 as the aspect code.
    aspectCode_ = aspectFromKeyFrame ? video.keyFrame : -1;

    videoGroup_->setFrameRate(video.frameRate);
    // Both types are reset before building, so a skipped audio build leaves only the major type
    // rather than a stale format.
    videoGroup_->resetMediaType();
    audioGroup_->resetMediaType();
    videoGroup_->setWidth(static_cast<WORD>(video.width));
    videoGroup_->setHeight(static_cast<WORD>(video.height));
    videoGroup_->setBitDepth(24);
    videoGroup_->buildMediaType();
    // Output with this compression keeps the audio type as the reset left it.
    if (video.compression == kCompressionWithoutAudio)
        return;

    audioGroup_->setSampleRate(static_cast<int>(audio.sampleRate));
    audioGroup_->setChannels(2);
    audioGroup_->setBitsPerSample(16);
    audioGroup_->buildMediaType();
}

} // namespace destl
