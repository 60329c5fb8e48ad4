// Sound effects of one effect stack: short audio files played while the effect
// runs, each placed, trimmed, faded and pitched relative to the effect's span.
// Each becomes one audio clip with its own envelope in the production's
// sound-effect composition.
#pragma once

#include "timeline/description.h"

#include <string>
#include <vector>

// One sound effect: its file, where it starts, fades and stops, which part of
// the file it plays, at what pitch and level.
template <class FileName>
struct SoundEffectRecord {
    FileName file;
    float start;
    float fadeIn;
    float fadeOut;
    // A stop below the start lets the sound last as long as its media span.
    float stop;
    // Seconds inside the sound file; a negative stop sets no end.
    float mediaStart;
    float mediaStop;
    // Octaves: the sound plays at the rate 2^pitch.
    float pitch;
    // Linear, the clip's envelope level.
    float gain;
};

// An entry as the effect-spec reader hands it over: the four times in the
// caller's unit, of which the time scale stands for the effect's whole span.
using SoundEffectSpec = SoundEffectRecord<const char16_t*>;
// An entry as stored: the file name copied, relative to the list's folder, and
// the four times as fractions of the effect's span.
using SoundEffect = SoundEffectRecord<std::u16string>;

class SoundFX {
public:
    // The folder is put in front of every file name as it stands, so it ends in
    // a separator. A time scale that is not a positive finite length makes a
    // list that takes no entries.
    SoundFX(std::u16string folder, float timeScale);
    SoundFX(const SoundFX&) = delete;
    SoundFX& operator=(const SoundFX&) = delete;

    // Appends the n records in order, their times divided by the time scale. A
    // record whose file name does not name a file inside the folder, links
    // followed (nameLeadsInsideFolder), is left out.
    void addSounds(int n, const SoundEffectSpec* specs);
    // Appends one audio clip per entry over the span t0..t1, none running past
    // `limit`. An entry that would get no length there is left out.
    void placeClips(std::vector<destl::SrcClip>& clips, float t0, float t1, float limit) const;

    const std::u16string& getFolder() const { return folder_; }
    float getInvTimeScale() const { return invTimeScale_; }
    const std::vector<SoundEffect>& getEntries() const { return entries_; }

private:
    bool hasTimeScale() const;
    // The clip of one entry; false when it would get no length.
    bool makeClip(const SoundEffect& entry, float t0, float span, float limit, destl::SrcClip& clip) const;

    std::u16string folder_;
    float invTimeScale_;
    std::vector<SoundEffect> entries_;
};
