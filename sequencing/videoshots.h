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

    int getSourceIndex() const { return sourceIndex; }
    int getSourceId() const { return sourceId; }
    bool getIsPicture() const { return isPicture; }
    float getSourceStart() const { return sourceStart; }
    float getSourceEnd() const { return sourceEnd; }
    float getDuration() const { return duration; }
    float getVirtualStart() const { return virtualStart; }
    float getVirtualEnd() const { return virtualEnd; }

    void setSourceIndex(int index) { sourceIndex = index; }
    void setSourceId(int id) { sourceId = id; }
    void setDuration(float length) { duration = length; }
    // The range in the medium; the duration is its length.
    void setSourceRange(float start, float length, bool picture);
    void setVirtualRange(float start, float length);
    // A shot joined with the shots after it takes their ends.
    void setSourceEnd(float end) { sourceEnd = end; }
    void setVirtualEnd(float end) { virtualEnd = end; }

private:
    int sourceIndex = -1;
    // The host's identifier of the medium.
    int sourceId = -1;
    bool isPicture = false;
    float sourceStart = 0.0f;
    float sourceEnd = 0.0f;
    float duration = 0.0f;
    float virtualStart = 0.0f;
    float virtualEnd = 0.0f;
};

} // namespace constr
