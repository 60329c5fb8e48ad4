// Orrisdale's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct OrrisdaleTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Støvet filmrulle"},  // Danish
        {0x407, "Jedes Bild: Staubige Filmrolle"},  // German
        {0x409, "Every Frame: Dusty Reel"},  // English (United States)
        {0xC0A, "Cada fotograma: Bobina polvorienta"},  // Spanish
        {0x40B, "Joka ruutu: Pölyinen filmikela"},  // Finnish
        {0x40C, "Chaque image: Bobine poussiéreuse"},  // French
        {0x410, "Ogni fotogramma: Bobina impolverata"},  // Italian
        {0x411, "一コマ一コマ、古びたフィルム"},  // Japanese
        {0x412, "모든 프레임, 먼지 낀 필름"},  // Korean
        {0x413, "Elk beeld: Stoffige filmrol"},  // Dutch
        {0x414, "Hvert bilde: Støvete filmrull"},  // Norwegian
        {0x816, "Cada fotograma: Bobina empoeirada"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Bobina empoeirada"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Dammig filmrulle"},  // Swedish
        {0x804, "每一帧: 尘封胶片"},  // Chinese (simplified)
        {0x404, "每一影格：塵封膠卷"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Meget gammel, ridset film."},  // Danish
        {0x407, "Sehr alter, zerkratzter Film."},  // German
        {0x409, "Very old scratched film."},  // English (United States)
        {0xC0A, "Película muy antigua y rayada."},  // Spanish
        {0x40B, "Hyvin vanha, naarmuuntunut filmi."},  // Finnish
        {0x40C, "Très vieux film rayé."},  // French
        {0x410, "Pellicola molto vecchia e graffiata."},  // Italian
        {0x411, "傷の入った、とても古いフィルム。"},  // Japanese
        {0x412, "긁힌 자국이 가득한 아주 오래된 필름."},  // Korean
        {0x413, "Zeer oude, bekraste film."},  // Dutch
        {0x414, "Svært gammel, ripete film."},  // Norwegian
        {0x816, "Película muito antiga e riscada."},  // Portuguese (Portugal)
        {0x416, "Filme muito antigo e riscado."},  // Portuguese (Brazil)
        {0x41D, "Mycket gammal, repig film."},  // Swedish
        {0x804, "布满划痕的老旧胶片。"},  // Chinese (simplified)
        {0x404, "布滿刮痕的老舊膠卷。"},  // Chinese (traditional)
        {0, ""},
    };
};
