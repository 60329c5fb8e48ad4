#include "sequencing/videoshots.h"

namespace constr {

// The sums are formed in double and stored as float.

void VideoShots::setSourceRange(float start, float length, bool picture)
{
    sourceStart_ = start;
    sourceEnd_ = static_cast<float>(static_cast<double>(start) + length);
    duration_ = length;
    isPicture_ = picture;
}

void VideoShots::setVirtualRange(float start, float length)
{
    virtualStart_ = start;
    virtualEnd_ = static_cast<float>(static_cast<double>(start) + length);
}

} // namespace constr
