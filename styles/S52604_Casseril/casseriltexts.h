// Casseril's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct CasserilTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Fløjlsglød"},  // Danish
        {0x407, "Jedes Bild: Samtglanz"},  // German
        {0x409, "Every Frame: Velvet Glow"},  // English (United States)
        {0xC0A, "Cada fotograma: Brillo aterciopelado"},  // Spanish
        {0x40B, "Joka ruutu: Samettihehku"},  // Finnish
        {0x40C, "Chaque image: Éclat velouté"},  // French
        {0x410, "Ogni fotogramma: Bagliore vellutato"},  // Italian
        {0x411, "一コマ一コマ、ベルベットの輝き"},  // Japanese
        {0x412, "모든 프레임, 벨벳 광채"},  // Korean
        {0x413, "Elk beeld: Fluwelen gloed"},  // Dutch
        {0x414, "Hvert bilde: Fløyelsglød"},  // Norwegian
        {0x816, "Cada fotograma: Brilho aveludado"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Brilho aveludado"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Sammetsglöd"},  // Swedish
        {0x804, "每一帧: 丝绒柔光"},  // Chinese (simplified)
        {0x404, "每一影格：絲絨柔光"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Blødt fokus og glidende overgange."},  // Danish
        {0x407, "Weichzeichner und fließende Übergänge."},  // German
        {0x409, "Soft focus & smooth transitions."},  // English (United States)
        {0xC0A, "Enfoque suave y transiciones fluidas."},  // Spanish
        {0x40B, "Pehmeä tarkennus ja sulavat siirtymät."},  // Finnish
        {0x40C, "Flou artistique et transitions fluides."},  // French
        {0x410, "Effetto flou e transizioni fluide."},  // Italian
        {0x411, "ソフトフォーカスとなめらかなトランジション。"},  // Japanese
        {0x412, "소프트 포커스와 부드러운 전환 효과."},  // Korean
        {0x413, "Softfocus en vloeiende overgangen."},  // Dutch
        {0x414, "Mykt fokus og glidende overganger."},  // Norwegian
        {0x816, "Focagem suave e transições fluidas."},  // Portuguese (Portugal)
        {0x416, "Foco suave e transições fluidas."},  // Portuguese (Brazil)
        {0x41D, "Mjukt fokus och smidiga övergångar."},  // Swedish
        {0x804, "柔焦效果与流畅转场。"},  // Chinese (simplified)
        {0x404, "柔焦效果與流暢轉場。"},  // Chinese (traditional)
        {0, ""},
    };
};
