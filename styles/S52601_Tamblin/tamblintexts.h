// Tamblin's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct TamblinTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: I takt"},  // Danish
        {0x407, "Jedes Bild: Im Takt"},  // German
        {0x409, "Every Frame: Beat Keeper"},  // English (United States)
        {0xC0A, "Cada fotograma: Al compás"},  // Spanish
        {0x40B, "Joka ruutu: Tahdissa"},  // Finnish
        {0x40C, "Chaque image: En rythme"},  // French
        {0x410, "Ogni fotogramma: A tempo di musica"},  // Italian
        {0x411, "一コマ一コマ、ビートに乗って"},  // Japanese
        {0x412, "모든 프레임, 비트에 맞춰"},  // Korean
        {0x413, "Elk beeld: Op de maat"},  // Dutch
        {0x414, "Hvert bilde: I takt"},  // Norwegian
        {0x816, "Cada fotograma: Em compasso"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: No ritmo"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: I takt"},  // Swedish
        {0x804, "每一帧: 节拍律动"},  // Chinese (simplified)
        {0x404, "每一影格：節拍律動"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Følger musikkens tempo."},  // Danish
        {0x407, "Folgt dem Tempo der Musik."},  // German
        {0x409, "Follows the pace of the music."},  // English (United States)
        {0xC0A, "Sigue el ritmo de la música."},  // Spanish
        {0x40B, "Seuraa musiikin tahtia."},  // Finnish
        {0x40C, "Suit le rythme de la musique."},  // French
        {0x410, "Segue il ritmo della musica."},  // Italian
        {0x411, "音楽のテンポに合わせます。"},  // Japanese
        {0x412, "음악의 템포를 따라갑니다."},  // Korean
        {0x413, "Volgt het tempo van de muziek."},  // Dutch
        {0x414, "Følger musikkens tempo."},  // Norwegian
        {0x816, "Acompanha o ritmo da música."},  // Portuguese (Portugal)
        {0x416, "Acompanha o ritmo da música."},  // Portuguese (Brazil)
        {0x41D, "Följer musikens tempo."},  // Swedish
        {0x804, "跟随音乐的节奏。"},  // Chinese (simplified)
        {0x404, "跟隨音樂的節奏。"},  // Chinese (traditional)
        {0, ""},
    };
};
