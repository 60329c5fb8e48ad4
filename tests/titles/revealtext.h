// Texts whose typewriter reveal, a row per character, holds a chosen count of
// UTF-16 code units in all: the titles tests hold the reveal's bound to the
// unit with them.
#pragma once

#include <cstddef>
#include <string>

// The reveal's bound, 8 Mi code units (16 MiB of text), written out rather than
// taken from the text effect so that a wrong bound fails the tests.
inline constexpr size_t kRevealBoundUnits = size_t(1) << 23;

// Row k of n holds the two braces and the escaped first k characters. A letter
// escapes to one unit and a question mark to two ("\?"), so a question mark in
// place i (from 0) adds a unit to each of the n - i rows from its own on. The
// reveal must be slow enough for every character to get its row.
inline std::u16string textOfRevealUnits(size_t units)
{
    auto ofLettersOnly = [](size_t n) { return 2 * (n + 1) + n * (n + 1) / 2; };
    size_t letters = 0;
    while (ofLettersOnly(letters + 1) <= units)
        ++letters;
    std::u16string text(letters, u'w');
    // Fewer than letters + 3: the greedy choice of places can always give it.
    size_t missing = units - ofLettersOnly(letters);
    for (size_t i = 0; i < letters && missing > 0; ++i) {
        if (letters - i <= missing) {
            text[i] = u'?';
            missing -= letters - i;
        }
    }
    return text;
}
