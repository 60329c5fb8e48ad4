// Lisket's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct LisketTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Rent sølv"},  // Danish
        {0x407, "Jedes Bild: Reines Silber"},  // German
        {0x409, "Every Frame: Silver Plain"},  // English (United States)
        {0xC0A, "Cada fotograma: Plata pura"},  // Spanish
        {0x40B, "Joka ruutu: Pelkkää hopeaa"},  // Finnish
        {0x40C, "Chaque image: Argent pur"},  // French
        {0x410, "Ogni fotogramma: Argento puro"},  // Italian
        {0x411, "一コマ一コマ、銀一色"},  // Japanese
        {0x412, "모든 프레임, 순수한 은빛"},  // Korean
        {0x413, "Elk beeld: Puur zilver"},  // Dutch
        {0x414, "Hvert bilde: Rent sølv"},  // Norwegian
        {0x816, "Cada fotograma: Prata pura"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Prata pura"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Rent silver"},  // Swedish
        {0x804, "每一帧: 纯银本色"},  // Chinese (simplified)
        {0x404, "每一影格：純銀本色"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Sort-hvid uden klip eller overgange."},  // Danish
        {0x407, "Schwarzweiß, ohne Schnitte und Übergänge."},  // German
        {0x409, "Black & white, with no edits or transitions."},  // English (United States)
        {0xC0A, "Blanco y negro, sin cortes ni transiciones."},  // Spanish
        {0x40B, "Mustavalkoinen, ilman leikkauksia tai siirtymiä."},  // Finnish
        {0x40C, "Noir et blanc, sans coupes ni transitions."},  // French
        {0x410, "Bianco e nero, senza tagli né transizioni."},  // Italian
        {0x411, "白黒で、カットもトランジションもありません。"},  // Japanese
        {0x412, "편집이나 전환 효과 없는 흑백 영상."},  // Korean
        {0x413, "Zwart-wit, zonder bewerkingen of overgangen."},  // Dutch
        {0x414, "Svart-hvitt, uten klipping eller overganger."},  // Norwegian
        {0x816, "Preto e branco, sem cortes nem transições."},  // Portuguese (Portugal)
        {0x416, "Preto e branco, sem cortes nem transições."},  // Portuguese (Brazil)
        {0x41D, "Svartvitt, utan klipp eller övergångar."},  // Swedish
        {0x804, "黑白画面，无剪辑、无转场。"},  // Chinese (simplified)
        {0x404, "黑白畫面，無剪輯、無轉場。"},  // Chinese (traditional)
        {0, ""},
    };
};
