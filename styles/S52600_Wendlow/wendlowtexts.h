// Wendlow's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct WendlowTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: I ro og mag"},  // Danish
        {0x407, "Jedes Bild: Gemächliches Treiben"},  // German
        {0x409, "Every Frame: Lazy Drift"},  // English (United States)
        {0xC0A, "Cada fotograma: Sin prisa"},  // Spanish
        {0x40B, "Joka ruutu: Verkkaisesti"},  // Finnish
        {0x40C, "Chaque image: Au fil de l'eau"},  // French
        {0x410, "Ogni fotogramma: Lenta deriva"},  // Italian
        {0x411, "一コマ一コマ、ゆったり漂う"},  // Japanese
        {0x412, "모든 프레임, 느긋한 흐름"},  // Korean
        {0x413, "Elk beeld: Op je gemak"},  // Dutch
        {0x414, "Hvert bilde: I ro og mak"},  // Norwegian
        {0x816, "Cada fotograma: Sem pressa"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Sem pressa"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: I sakta mak"},  // Swedish
        {0x804, "每一帧: 悠然漫游"},  // Chinese (simplified)
        {0x404, "每一影格：悠然漫遊"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Masser af slowmotion."},  // Danish
        {0x407, "Viel Zeitlupe."},  // German
        {0x409, "Lots of slo-mo."},  // English (United States)
        {0xC0A, "Mucha cámara lenta."},  // Spanish
        {0x40B, "Paljon hidastuksia."},  // Finnish
        {0x40C, "Beaucoup de ralentis."},  // French
        {0x410, "Tanti rallenty."},  // Italian
        {0x411, "スローモーションがたっぷり。"},  // Japanese
        {0x412, "슬로 모션 효과가 가득합니다."},  // Korean
        {0x413, "Veel vertraagde beelden."},  // Dutch
        {0x414, "Mye sakte film."},  // Norwegian
        {0x816, "Muita câmara lenta."},  // Portuguese (Portugal)
        {0x416, "Muita câmera lenta."},  // Portuguese (Brazil)
        {0x41D, "Mycket ultrarapid."},  // Swedish
        {0x804, "大量慢动作。"},  // Chinese (simplified)
        {0x404, "大量慢動作。"},  // Chinese (traditional)
        {0, ""},
    };
};
