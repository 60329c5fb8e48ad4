// One shot of the virtual video source: a piece of one medium, or a picture,
// with its range in the medium and its place on the virtual time line.
#pragma once

namespace constr {

class VideoShots {
public:
    VideoShots() = default;
    VideoShots(const VideoShots&) = default;
    VideoShots& operator=(const VideoShots&) = default;
    virtual ~VideoShots() = default;

    int getSourceIndex() const { return sourceIndex_; }
    int getSourceId() const { return sourceId_; }
    bool getIsPicture() const { return isPicture_; }
    float getSourceStart() const { return sourceStart_; }
    float getSourceEnd() const { return sourceEnd_; }
    float getDuration() const { return duration_; }
    float getVirtualStart() const { return virtualStart_; }
    float getVirtualEnd() const { return virtualEnd_; }

    void setSourceIndex(int index) { sourceIndex_ = index; }
    void setSourceId(int id) { sourceId_ = id; }
    void setDuration(float length) { duration_ = length; }
    // The range in the medium; the duration is its length.
    void setSourceRange(float start, float length, bool picture);
    void setVirtualRange(float start, float length);
    // A shot joined with the shots after it takes their ends.
    void setSourceEnd(float end) { sourceEnd_ = end; }
    void setVirtualEnd(float end) { virtualEnd_ = end; }

private:
    int sourceIndex_ = -1;
    // The host's identifier of the medium.
    int sourceId_ = -1;
    bool isPicture_ = false;
    float sourceStart_ = 0.0f;
    float sourceEnd_ = 0.0f;
    float duration_ = 0.0f;
    float virtualStart_ = 0.0f;
    float virtualEnd_ = 0.0f;
};

} // namespace constr
