#include "sequencing/videoshots.h"

namespace constr {

// The sums are formed in double and stored as float.

void VideoShots::setSourceRange(float start, float length, bool picture)
{
    sourceStart = start;
    sourceEnd = static_cast<float>(static_cast<double>(start) + length);
    duration = length;
    isPicture = picture;
}

void VideoShots::setVirtualRange(float start, float length)
{
    virtualStart = start;
    virtualEnd = static_cast<float>(static_cast<double>(start) + length);
}

} // namespace constr
