// Pellory's display names and descriptions in the host's sixteen languages.
#pragma once

#include "style/localizedtext.h"

// Holds the display-name and description rows that the Pellory constructor passes to
// localizedNames and localizedDescriptions through setRows. Since C++17, static constexpr data
// members are implicitly inline, so these arrays need no out-of-line definition in a source file.
struct PelloryTexts {
    // Each row pairs a Windows locale identifier with the style's display name in that language,
    // for example 0x409 for English (United States) and 0x411 for Japanese. The sixteen language
    // rows are followed by a row with key 0 and empty text, and the Mirandel, Wendlow, Tamblin,
    // Dorrance and Quenby tables end the same way. A new language row therefore goes before that
    // last row, with a matching row in descriptions.
    static constexpr LocalizedRow names[] = {
        {0x406, "Hvert billede: Helt skrabet"},  // Danish
        {0x407, "Jedes Bild: Schnörkellos"},  // German
        {0x409, "Every Frame: Bare Bones"},  // English (United States)
        {0xC0A, "Cada fotograma: Sin adornos"},  // Spanish
        {0x40B, "Joka ruutu: Pelkistetty"},  // Finnish
        {0x40C, "Chaque image: Sans fioritures"},  // French
        {0x410, "Ogni fotogramma: Essenziale"},  // Italian
        {0x411, "一コマ一コマ、素のまま"},  // Japanese
        {0x412, "모든 프레임, 있는 그대로"},  // Korean
        {0x413, "Elk beeld: Zonder franje"},  // Dutch
        {0x414, "Hvert bilde: Uten dikkedarer"},  // Norwegian
        {0x816, "Cada fotograma: Sem artifícios"},  // Portuguese (Portugal)
        {0x416, "Cada quadro: Sem enfeites"},  // Portuguese (Brazil)
        {0x41D, "Varje bildruta: Utan krusiduller"},  // Swedish
        {0x804, "每一帧: 原汁原味"},  // Chinese (simplified)
        {0x404, "每一影格：原汁原味"},  // Chinese (traditional)
        {0, ""},
    };
    // Uses the same sixteen keys in the same order as names. Most descriptions separate their two
    // sentences with two spaces, while the Japanese and Chinese ones use a full-width stop
    // instead.
    static constexpr LocalizedRow descriptions[] = {
        {0x406, "Ingen klip, ingen overgange, ingen specialeffekter.  Tilføj blot titler, rulletekster og musik."},  // Danish
        {0x407, "Keine Schnitte, keine Übergänge, keine Spezialeffekte.  Einfach Titel, Abspann und Musik hinzufügen."},  // German
        {0x409, "No edits, no transitions, no special effects.  Just add titles, credits & music."},  // English (United States)
        {0xC0A, "Sin cortes, sin transiciones, sin efectos especiales.  Solo añade títulos, créditos y música."},  // Spanish
        {0x40B, "Ei leikkauksia, ei siirtymiä, ei erikoistehosteita.  Lisää vain otsikot, lopputekstit ja musiikki."},  // Finnish
        {0x40C, "Pas de coupes, pas de transitions, pas d'effets spéciaux.  Ajoutez juste titres, générique et musique."},  // French
        {0x410, "Nessun taglio, nessuna transizione, nessun effetto speciale.  Aggiungi solo titoli, crediti e musica."},  // Italian
        {0x411, "カットなし、トランジションなし、特殊効果なし。タイトル、クレジット、音楽を加えるだけです。"},  // Japanese
        {0x412, "편집 없음, 전환 없음, 특수 효과 없음.  제목, 크레딧, 음악만 추가하세요."},  // Korean
        {0x413, "Geen bewerkingen, geen overgangen, geen speciale effecten.  Voeg alleen titels, aftiteling en muziek toe."},  // Dutch
        {0x414, "Ingen klipping, ingen overganger, ingen spesialeffekter.  Bare legg til titler, rulletekst og musikk."},  // Norwegian
        {0x816, "Sem cortes, sem transições, sem efeitos especiais.  Basta adicionar títulos, créditos e música."},  // Portuguese (Portugal)
        {0x416, "Sem cortes, sem transições, sem efeitos especiais.  É só adicionar títulos, créditos e música."},  // Portuguese (Brazil)
        {0x41D, "Inga klipp, inga övergångar, inga specialeffekter.  Lägg bara till titlar, eftertexter och musik."},  // Swedish
        {0x804, "无剪辑、无转场、无特效。只需添加标题、片尾字幕和音乐。"},  // Chinese (simplified)
        {0x404, "無剪輯、無轉場、無特效。只需加入標題、片尾字幕和音樂。"},  // Chinese (traditional)
        {0, ""},
    };
};
