// The description's two output formats and the media types built from them,
// which the writer sets on the timeline's groups.
#pragma once

#include "platform/mediatype.h"
#include "timeline/tlobject.h"

// The quality of one timeline build, handed down to every clip and effect
// parameter that is written.
struct RenderSettings {
    // A reduced-quality preview build.
    bool preview;
    // The description's aspect code in a full-quality build, -1 in a preview;
    // 1 selects a 16:9 picture aspect.
    int aspectCode;
};

namespace destl {

// Owns one media type and its format block. After construction and after every
// reset the type holds only its major type.
class Group : public TLObject {
public:
    ~Group() override = 0;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const AM_MEDIA_TYPE& getMediaType() const { return mediaType; }
    void resetMediaType();

protected:
    explicit Group(const GUID& majorType);
    // Replaces the format block with a copy of the record.
    void setFormat(const GUID& formatType, const void* format, ULONG size);

    AM_MEDIA_TYPE mediaType{};

private:
    GUID majorType_;
};

class VideoGroup final : public Group {
public:
    // Frames up to this size; larger values are stored as this.
    static constexpr WORD kMaxFrameSide = 1000;
    // The rate of a new description, until a format is set.
    static constexpr double kDefaultFrameRate = 25.0;

    VideoGroup();

    void setFrameRate(double rate) { frameRate_ = rate; }
    double getFrameRate() const { return frameRate_; }
    void setBitDepth(WORD depth) { bitDepth_ = depth; }
    void setWidth(WORD value);
    void setHeight(WORD value);
    void buildMediaType();

private:
    // Fixed at the rate of the initial format: 25 x 320 x 240 x 24.
    int bitRate_ = 46080000;
    double frameRate_ = kDefaultFrameRate;
    WORD bitDepth_ = 24;
    WORD width_ = 320;
    WORD height_ = 240;
};

class AudioGroup final : public Group {
public:
    AudioGroup();

    void setSampleRate(int rate) { sampleRate_ = rate; }
    void setChannels(WORD count) { channels_ = count; }
    void setBitsPerSample(WORD bits) { bitsPerSample_ = bits; }
    void buildMediaType();

private:
    int sampleRate_ = 44100;
    WORD channels_ = 2;
    WORD bitsPerSample_ = 16;
};

} // namespace destl
