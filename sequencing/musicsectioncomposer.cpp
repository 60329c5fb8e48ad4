#include "sequencing/musicsectioncomposer.h"

#include <algorithm>

namespace constr {

namespace {

// A production that runs on past a section's fade-out by less than this gets
// no further section.
constexpr float kMinRunOn = 2.0f;
// The longest fade-out of a trimmed section that has no fade-in.
constexpr float kMaxFadeOut = 8.0f;
// A fade-in shorter than this counts as none.
constexpr float kNoFade = 0.001f;
// 90 % of full scale, 0.9 x 32767 in single precision.
constexpr float kNormalPeak = 29490.299f;

} // namespace

void MusicSectionComposer::compose(std::vector<MusicSectionRecord>& records, UserPrefFlags flags, MusicDataRef music)
{
    const float end = music.duration();
    const int count = music.sectionCount();
    for (int i = 0; i < count; ++i) {
        music.selectSection(i);
        const AudioInfoRef info = music.sectionAudioInfo();
        MusicSectionRecord record;
        record.P1 = info.timePair1();
        record.P2 = info.timePair2();
        // A section starting at or after the end is not used, nor any after it.
        if (!(end > record.P1.second && end > record.P2.second))
            return;
        record.P3 = info.timePair3();
        // The first section starts at full level.
        if (i == 0)
            record.P2 = record.P3 = record.P1;
        record.P4 = info.timePair4();
        record.P5 = info.timePair5();
        record.P6 = info.timePair6();

        bool last = true;
        if (end > record.P5.second)
            last = end - record.P5.second < kMinRunOn;
        else
            trimAtEnd(record, end);

        record.gain = (flags & kPrefNormalizeSections) ? normalizingGain(music, i) : 1.0f;
        record.sectionName = music.sectionName(i);
        record.sectionIndex = i;
        record.hostValue = music.sectionTag();
        records.push_back(record);
        if (last)
            return;
    }
}

// The fade-out takes the fade-in's length, or, without a fade-in, what is left
// after it up to 8 s; when the fade-in would take more than half of what is
// left, the level rises to the middle and falls from there.
void MusicSectionComposer::trimAtEnd(MusicSectionRecord& record, float end)
{
    const float x = end - (record.P1.second - record.P1.first);
    record.P5 = {x, end};
    record.P6 = {x, end};
    const float half = (end - record.P2.second) / 2;
    float fade = record.P3.second - record.P2.second;
    if (half >= fade) {
        if (fade < kNoFade)
            fade = std::min(end - record.P3.second, kMaxFadeOut);
        record.P4 = {x - fade, end - fade};
    } else {
        record.P3 = record.P4 = {record.P2.first + half, record.P2.second + half};
    }
}

// The section's peak plays at 90 % of full scale.
float MusicSectionComposer::normalizingGain(MusicDataRef& music, int section)
{
    const std::pair<int16_t, int16_t> levels = music.sectionLevels(section);
    const float peak = static_cast<float>(std::max(-static_cast<int>(levels.first), static_cast<int>(levels.second)));
    return peak != 0.0f ? kNormalPeak / peak : 1.0f;
}

} // namespace constr
