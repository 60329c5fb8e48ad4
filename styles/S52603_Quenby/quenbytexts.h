// Quenby's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct QuenbyTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Kvikke skridt"},  // Danish
        {0x407, "Jedes Bild: Im Eilschritt"},  // German
        {0x409, "Every Frame: Quickstep"},  // English (United States)
        {0xC0A, "Cada fotograma: Paso ligero"},  // Spanish
        {0x40B, "Joka ruutu: Kiitolaukka"},  // Finnish
        {0x40C, "Chaque image: Au pas de course"},  // French
        {0x410, "Ogni fotogramma: Passo svelto"},  // Italian
        {0x411, "一コマ一コマ、駆け足"},  // Japanese
        {0x412, "모든 프레임, 빠른 걸음"},  // Korean
        {0x413, "Elk beeld: In sneltreinvaart"},  // Dutch
        {0x414, "Hvert bilde: Kjappe steg"},  // Norwegian
        {0x816, "Cada fotograma: Passo acelerado"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Passo acelerado"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Snabba steg"},  // Swedish
        {0x804, "每一帧: 健步如飞"},  // Chinese (simplified)
        {0x404, "每一影格：健步如飛"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Masser af fart på."},  // Danish
        {0x407, "Viel Zeitraffer."},  // German
        {0x409, "Lots of speed-up."},  // English (United States)
        {0xC0A, "Mucha cámara rápida."},  // Spanish
        {0x40B, "Paljon nopeutuksia."},  // Finnish
        {0x40C, "Beaucoup d'accélérés."},  // French
        {0x410, "Tante accelerazioni."},  // Italian
        {0x411, "早回しがたっぷり。"},  // Japanese
        {0x412, "빨리 감기 효과가 가득합니다."},  // Korean
        {0x413, "Veel versnelde beelden."},  // Dutch
        {0x414, "Mange klipp i høyt tempo."},  // Norwegian
        {0x816, "Muita aceleração."},  // Portuguese (Portugal)
        {0x416, "Muita aceleração."},  // Portuguese (Brazil)
        {0x41D, "Många uppsnabbade klipp."},  // Swedish
        {0x804, "大量快动作。"},  // Chinese (simplified)
        {0x404, "大量快動作。"},  // Chinese (traditional)
        {0, ""},
    };
};
