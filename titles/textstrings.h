// The text functions of the title path: the escaped form the host's text
// effect reads, field extraction and the text form of a LOGFONT.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <vector>

// Replaces every occurrence of `from` (not empty) by `to`, left to right; the
// scan goes on behind each inserted text, so nothing inserted is matched again.
// Linear in the length of the text and of the result.
void replaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to);

// The text effect's form of a text: C escapes inside, XML entities outside, in
// braces. A backslash becomes two, a double quote a backslash and "&quot;".
// Each code unit is escaped on its own, so the escaped form of a leading part
// of a text is the same leading part of the text's escaped form, in braces.
void escapeText(std::u16string& text);
// For u from 0 to the text's length, how many units of the escaped text (inside
// its braces) the first u units of the text make.
std::vector<size_t> escapedEnds(const std::u16string& text);
// The escaped form of a leading part from that of the whole text: `escaped` is
// escapeText's result for the text, `end` the part's escapedEnds.
std::u16string escapedPrefix(const std::u16string& escaped, size_t end);

// Field `index` (from 0) of the text cut at each separator; an index beyond the
// last separator gives the last field.
std::u16string splitField(const std::u16string& text, const std::u16string& separator, int index);
std::u16string splitCommaField(const std::u16string& text, int index);

// Fills the font from its text form: fourteen comma-separated fields in the
// order of the record's members, the face name last. A text with fewer fields
// repeats its last one. The face name is converted to the process code page and
// cut to what lfFaceName holds (never inside a character), always ended by NUL.
void parseLogFont(LOGFONTA& font, const std::u16string& text);

// The lengths, in code units, of the text's leading 1, 2, ... characters, the
// whole text last: a surrogate pair is one character.
std::vector<size_t> characterPrefixLengths(const std::u16string& text);
