// Mirandel's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

struct MirandelTexts {
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Bløde overtoninger"},  // Danish
        {0x407, "Jedes Bild: Sanfte Überblendungen"},  // German
        {0x409, "Every Frame: Gentle Fades"},  // English (United States)
        {0xC0A, "Cada fotograma: Fundidos suaves"},  // Spanish
        {0x40B, "Joka ruutu: Pehmeät häivytykset"},  // Finnish
        {0x40C, "Chaque image: Fondus en douceur"},  // French
        {0x410, "Ogni fotogramma: Dissolvenze delicate"},  // Italian
        {0x411, "一コマ一コマ、やさしいフェード"},  // Japanese
        {0x412, "모든 프레임, 부드러운 페이드"},  // Korean
        {0x413, "Elk beeld: Zachte overvloeiers"},  // Dutch
        {0x414, "Hvert bilde: Myke overtoninger"},  // Norwegian
        {0x816, "Cada fotograma: Desvanecimentos suaves"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Esmaecimentos suaves"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Mjuka övertoningar"},  // Swedish
        {0x804, "每一帧: 柔和淡化"},  // Chinese (simplified)
        {0x404, "每一影格：柔和淡化"},  // Chinese (traditional)
        {0, ""},
    };
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Overtoninger mellem dine optagelser."},  // Danish
        {0x407, "Überblendungen zwischen Ihren Aufnahmen."},  // German
        {0x409, "Fades between your shots."},  // English (United States)
        {0xC0A, "Fundidos entre tus tomas."},  // Spanish
        {0x40B, "Häivytyksiä otosten välillä."},  // Finnish
        {0x40C, "Des fondus entre vos plans."},  // French
        {0x410, "Dissolvenze tra le tue riprese."},  // Italian
        {0x411, "ショットとショットの間をフェードでつなぎます。"},  // Japanese
        {0x412, "장면과 장면 사이를 페이드로 연결합니다."},  // Korean
        {0x413, "Overvloeiers tussen je opnamen."},  // Dutch
        {0x414, "Overtoninger mellom opptakene dine."},  // Norwegian
        {0x816, "Desvanecimentos entre os seus planos."},  // Portuguese (Portugal)
        {0x416, "Esmaecimentos entre suas tomadas."},  // Portuguese (Brazil)
        {0x41D, "Övertoningar mellan dina tagningar."},  // Swedish
        {0x804, "在镜头之间淡入淡出。"},  // Chinese (simplified)
        {0x404, "在鏡頭之間淡入淡出。"},  // Chinese (traditional)
        {0, ""},
    };
};
