// The host's preference word and the bits the engine reads.
#pragma once

#include <cstdint>

using UserPrefFlags = uint32_t;

enum UserPrefBit : UserPrefFlags {
    // Music comes in sections, with the music options below and one clip each.
    kPrefMusicSections = 0x1,
    // The user chose the production's length.
    kPrefUserLength = 0x2,
    kPrefMusicOption10 = 0x10,
    kPrefMusicOption20 = 0x20,
    kPrefInterleavePictures = 0x40,
    // The music's length does not cap the production's; also music option 0x100.
    kPrefMusicOption100 = 0x100,
    // The material's natural length does not cap the production's.
    kPrefNoNaturalCap = 0x200,
    kPrefShuffleGiven = 0x400,
    // The cut-based media selector interleaves pictures only with the interleave bit.
    kPrefInterleaveOnRequest = 0x800,
    kPrefNormalizeSections = 0x1000,
};
