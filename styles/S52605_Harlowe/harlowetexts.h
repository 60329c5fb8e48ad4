// Harlowe's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct HarloweTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Kornede minder"},  // Danish
        {0x407, "Jedes Bild: Körnige Erinnerungen"},  // German
        {0x409, "Every Frame: Grain Story"},  // English (United States)
        {0xC0A, "Cada fotograma: Recuerdos con grano"},  // Spanish
        {0x40B, "Joka ruutu: Rakeiset muistot"},  // Finnish
        {0x40C, "Chaque image: Grain d'antan"},  // French
        {0x410, "Ogni fotogramma: Grana d'epoca"},  // Italian
        {0x411, "一コマ一コマ、粒子の記憶"},  // Japanese
        {0x412, "모든 프레임, 입자의 추억"},  // Korean
        {0x413, "Elk beeld: Korrelige herinneringen"},  // Dutch
        {0x414, "Hvert bilde: Kornete minner"},  // Norwegian
        {0x816, "Cada fotograma: Memórias granuladas"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Memórias granuladas"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Korniga minnen"},  // Swedish
        {0x804, "每一帧: 颗粒往事"},  // Chinese (simplified)
        {0x404, "每一影格：顆粒往事"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Et kornet, gammeldags filmlook."},  // Danish
        {0x407, "Ein körniger Look wie von altem Film."},  // German
        {0x409, "A grainy aged-film look."},  // English (United States)
        {0xC0A, "Un aspecto granulado de película antigua."},  // Spanish
        {0x40B, "Rakeinen vanhan filmin ilme."},  // Finnish
        {0x40C, "Un aspect granuleux de vieux film."},  // French
        {0x410, "Un aspetto sgranato da vecchia pellicola."},  // Italian
        {0x411, "粒子の粗い、昔のフィルムのような映像。"},  // Japanese
        {0x412, "입자가 거친 오래된 필름 느낌."},  // Korean
        {0x413, "Een korrelige, verouderde filmlook."},  // Dutch
        {0x414, "Et kornete preg av gammel film."},  // Norwegian
        {0x816, "Um aspeto granulado de película antiga."},  // Portuguese (Portugal)
        {0x416, "Um visual granulado de filme antigo."},  // Portuguese (Brazil)
        {0x41D, "En kornig känsla av gammal film."},  // Swedish
        {0x804, "颗粒感十足的老电影风格。"},  // Chinese (simplified)
        {0x404, "充滿顆粒感的老電影風格。"},  // Chinese (traditional)
        {0, ""},
    };
};
