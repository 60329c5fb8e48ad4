// Dorrance's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct DorranceTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Stort lærred"},  // Danish
        {0x407, "Jedes Bild: Großes Kino"},  // German
        {0x409, "Every Frame: Big Picture"},  // English (United States)
        {0xC0A, "Cada fotograma: Gran pantalla"},  // Spanish
        {0x40B, "Joka ruutu: Valkokangas"},  // Finnish
        {0x40C, "Chaque image: Grand écran"},  // French
        {0x410, "Ogni fotogramma: Grande schermo"},  // Italian
        {0x411, "一コマ一コマ、大画面"},  // Japanese
        {0x412, "모든 프레임, 큰 화면"},  // Korean
        {0x413, "Elk beeld: Het grote doek"},  // Dutch
        {0x414, "Hvert bilde: Det store lerretet"},  // Norwegian
        {0x816, "Cada fotograma: Grande ecrã"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Tela grande"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Stora duken"},  // Swedish
        {0x804, "每一帧: 大银幕"},  // Chinese (simplified)
        {0x404, "每一影格：大銀幕"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Widescreen med forstærkede farver."},  // Danish
        {0x407, "Breitbild, farblich verstärkt."},  // German
        {0x409, "Widescreen, color-enhanced."},  // English (United States)
        {0xC0A, "Formato panorámico, con colores realzados."},  // Spanish
        {0x40B, "Laajakuva, tehostetut värit."},  // Finnish
        {0x40C, "Écran large, couleurs rehaussées."},  // French
        {0x410, "Formato panoramico con colori esaltati."},  // Italian
        {0x411, "ワイドスクリーンで、色彩を強調します。"},  // Japanese
        {0x412, "색감을 살린 와이드스크린."},  // Korean
        {0x413, "Breedbeeld, met versterkte kleuren."},  // Dutch
        {0x414, "Bredformat med forsterkede farger."},  // Norwegian
        {0x816, "Formato panorâmico, com cores realçadas."},  // Portuguese (Portugal)
        {0x416, "Widescreen, com cores realçadas."},  // Portuguese (Brazil)
        {0x41D, "Bredbild med förstärkta färger."},  // Swedish
        {0x804, "宽银幕画面，色彩增强。"},  // Chinese (simplified)
        {0x404, "寬螢幕畫面，色彩強化。"},  // Chinese (traditional)
        {0, ""},
    };
};
