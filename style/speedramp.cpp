// The speed ramp: video shots of two ramp pieces or more are cut into pieces
// of about rampPieceLength that play faster where the music is loud and slower,
// down to half speed, where it is quiet; the pieces of a shot together last the
// shot's length times the style's time scale.
#include "style/fullreelstylesbase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

// A piece's factor is 2 - 4/3 x the mean level (4/3 in single precision), its
// source length 4 - 1.5 x its factor.
constexpr float kSpeedSlope = 1.3333334f;
constexpr float kPieceSourceSpan = 4.0f;
constexpr float kPieceSourceSlope = 1.5f;
// Length differences below this are not spread.
constexpr float kTimeErrorTolerance = 0.001f;

} // namespace

void FullreelStylesBase::applySpeedRamp(const style::ConstructionContext&, std::vector<FloatPair>& shotRanges,
                                        std::vector<bool>& jointFlags)
{
    int kept = 0;
    std::vector<FloatPair> pieces;
    for (const FloatPair& shot : shotRanges) {
        const float start = shot.first;
        const float end = shot.second;
        const float length = end - start;
        int count = constr::wholePieces(length, rampPieceLength);
        if (virtualSource.isInPicture(static_cast<float>((end + start) * 0.5)))
            count = 0;

        std::vector<float> lengths;
        if (count <= 1) {
            ++kept;
            lengthFactors.push_back(1.0f);
            lengths.push_back(length);
        } else {
            const float pieceLength = length / static_cast<float>(count);
            float low = 0.0f;
            float high = 0.0f;
            std::vector<float> factors;
            computeIntensityThresholds(&musicCurve, start, end, &low, &high, kept);
            computePieceSpeeds(musicCurve, &factors, &lengths, start, end, pieceLength, count, &low, &high, kept);
            spreadTimeError(&factors, &lengths, length);
            lengthFactors.insert(lengthFactors.end(), factors.begin(), factors.end());
        }

        // The last piece ends at the shot's end, taking up any rounding.
        float boundary = start;
        for (size_t j = 0; j < lengths.size(); ++j) {
            const float next = j + 1 < lengths.size() ? boundary + lengths[j] : end;
            pieces.emplace_back(boundary, next);
            jointFlags.push_back(j == 0);
            boundary = next;
        }
    }
    shotRanges.swap(pieces);
}

// The low and the high third of the intensity over the shot. Nothing takes
// part of them in the speeds; they are computed as the engine always did.
void FullreelStylesBase::computeIntensityThresholds(TimedDataRef* curve, float start, float end, float* low,
                                                    float* high, int kept)
{
    const int count = constr::wholePieces(end - start, rampPieceLength);
    if (count < 1)
        return;
    const float mappedStart = mapToMusic(start, kept);
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(mappedStart + static_cast<float>(i) * rampPieceLength * workingTimeScale);
        samples.push_back(0.5f * (curve->valueAt(t) + curve->valueAt(t + 1.0f)));
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double fraction) {
        const size_t index = static_cast<size_t>(count * fraction + 0.5);
        return samples[std::min(index, samples.size() - 1)];
    };
    *low = at(0.333);
    *high = at(0.666);
}

// Each piece's factor comes from the mean intensity at its start and the
// neighbouring piece boundaries: 2 (half speed) for silence, 2/3 for full
// level; its source length is 4 - 1.5 x factor.
void FullreelStylesBase::computePieceSpeeds(TimedDataRef curve, std::vector<float>* factors,
                                            std::vector<float>* lengths, float start, float, float pieceLength,
                                            int pieces, float*, float*, int kept)
{
    const float mappedStart = mapToMusic(start, kept);
    std::vector<float> levels(static_cast<size_t>(std::max(pieces, 0)));
    for (int j = 0; j < pieces; ++j) {
        const float t = static_cast<float>(mappedStart + static_cast<float>(j) * pieceLength * workingTimeScale);
        // The host's intensity is a level in [0, 1].
        levels[static_cast<size_t>(j)] = unitLevel(curve.valueAt(t));
    }

    size_t windowFirst = 0;
    size_t windowEnd = levels.empty() ? 0 : 1;
    for (int i = 0; i < pieces; ++i) {
        if (i > 1)
            ++windowFirst;
        if (i < pieces - 1)
            ++windowEnd;
        const float sum = std::accumulate(levels.begin() + static_cast<std::ptrdiff_t>(windowFirst),
                                          levels.begin() + static_cast<std::ptrdiff_t>(windowEnd), 0.0f);
        const float mean = sum / static_cast<float>(windowEnd - windowFirst);
        const float factor = 2.0f - mean * kSpeedSlope;
        factors->push_back(factor);
        lengths->push_back(kPieceSourceSpan - kPieceSourceSlope * factor);
    }
}

void FullreelStylesBase::spreadTimeError(std::vector<float>* factors, std::vector<float>* lengths,
                                         float length) const
{
    const float count = static_cast<float>(lengths->size());
    const float sum = std::accumulate(lengths->begin(), lengths->end(), 0.0f);
    const float difference = std::fabs(length - sum) > kTimeErrorTolerance ? length - sum : 0.0f;
    float share = difference / count;
    // Too long pieces are made a little too short, never too long.
    if (share < 0.0f)
        share = share - kTimeErrorTolerance;
    for (float& piece : *lengths)
        piece = piece + share;

    float played = 0.0f;
    for (size_t i = 0; i < lengths->size(); ++i)
        played = played + (*lengths)[i] * (*factors)[i];
    for (float& factor : *factors)
        factor = static_cast<float>(length / played * workingTimeScale * factor);
}

// The music curve spans the production at the style's time scale with the
// pictures at full length; the shots kept whole so far count as pictures.
float FullreelStylesBase::mapToMusic(float t, int kept) const
{
    const float x = static_cast<float>(kept) * pictureDuration;
    return static_cast<float>(x + (t - x) * workingTimeScale);
}
