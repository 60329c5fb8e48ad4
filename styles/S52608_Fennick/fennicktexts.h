// Fennick's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct FennickTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Falmende sølv"},  // Danish
        {0x407, "Jedes Bild: Silberblende"},  // German
        {0x409, "Every Frame: Silver Fade"},  // English (United States)
        {0xC0A, "Cada fotograma: Fundido de plata"},  // Spanish
        {0x40B, "Joka ruutu: Hopeahäivytys"},  // Finnish
        {0x40C, "Chaque image: Fondu argenté"},  // French
        {0x410, "Ogni fotogramma: Dissolvenza d'argento"},  // Italian
        {0x411, "一コマ一コマ、銀色のフェード"},  // Japanese
        {0x412, "모든 프레임, 은빛 페이드"},  // Korean
        {0x413, "Elk beeld: Zilveren overvloeier"},  // Dutch
        {0x414, "Hvert bilde: Falmende sølv"},  // Norwegian
        {0x816, "Cada fotograma: Prata desvanecida"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Prata esmaecida"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Bleknande silver"},  // Swedish
        {0x804, "每一帧: 银色淡化"},  // Chinese (simplified)
        {0x404, "每一影格：銀色淡化"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Sort-hvid med overtoninger og enkle overgange."},  // Danish
        {0x407, "Schwarzweiß, mit Überblendungen und einfachen Übergängen."},  // German
        {0x409, "Black & white, with fades and simple transitions."},  // English (United States)
        {0xC0A, "Blanco y negro, con fundidos y transiciones sencillas."},  // Spanish
        {0x40B, "Mustavalkoinen, häivytyksin ja yksinkertaisin siirtymin."},  // Finnish
        {0x40C, "Noir et blanc, avec fondus et transitions simples."},  // French
        {0x410, "Bianco e nero, con dissolvenze e transizioni semplici."},  // Italian
        {0x411, "白黒で、フェードとシンプルなトランジションを使います。"},  // Japanese
        {0x412, "흑백 영상에 페이드와 간단한 전환 효과를 적용합니다."},  // Korean
        {0x413, "Zwart-wit, met overvloeiers en eenvoudige overgangen."},  // Dutch
        {0x414, "Svart-hvitt, med overtoninger og enkle overganger."},  // Norwegian
        {0x816, "Preto e branco, com desvanecimentos e transições simples."},  // Portuguese (Portugal)
        {0x416, "Preto e branco, com esmaecimentos e transições simples."},  // Portuguese (Brazil)
        {0x41D, "Svartvitt, med övertoningar och enkla övergångar."},  // Swedish
        {0x804, "黑白画面，搭配淡入淡出和简单转场。"},  // Chinese (simplified)
        {0x404, "黑白畫面，搭配淡入淡出和簡單轉場。"},  // Chinese (traditional)
        {0, ""},
    };
};
