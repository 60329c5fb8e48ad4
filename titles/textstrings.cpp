#include "titles/textstrings.h"

#include "platform/codepage.h"
#include "platform/widestring.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace {

// What escapeText puts around the escaped text.
const char16_t kOpening[] = u"{";
const char16_t kClosing[] = u"}";

} // namespace

// Builds the result behind the scan: replacing in place would move the rest of
// the text at every match.
void replaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    size_t at = text.find(from);
    if (at == std::u16string::npos)
        return;
    std::u16string result;
    size_t done = 0;
    for (; at != std::u16string::npos; at = text.find(from, done)) {
        result.append(text, done, at - done).append(to);
        done = at + from.size();
    }
    text = std::move(result.append(text, done));
}

void escapeText(std::u16string& text)
{
    // The order matters: ampersands first, so that the marker of step two is the
    // only "&backslash;" step thirteen sees; the quote's C escape gets its
    // entity last.
    static const std::pair<const char16_t*, const char16_t*> kSteps[] = {
        {u"&", u"&amp;"},          {u"\\", u"&backslash;"}, {u"\a", u"\\a"}, {u"\b", u"\\b"},
        {u"\f", u"\\f"},           {u"\n", u"\\n"},         {u"\r", u"\\r"}, {u"\t", u"\\t"},
        {u"\v", u"\\v"},           {u"?", u"\\?"},          {u"'", u"\\'"},  {u"\"", u"\\\""},
        {u"&backslash;", u"\\\\"}, {u"<", u"&lt;"},         {u">", u"&gt;"}, {u"\"", u"&quot;"},
    };
    for (const auto& [from, to] : kSteps)
        replaceAll(text, from, to);
    text = kOpening + text + kClosing;
}

// Each unit is escaped once, whatever its count in the text.
std::vector<size_t> escapedEnds(const std::u16string& text)
{
    std::unordered_map<char16_t, size_t> unitLengths;
    std::vector<size_t> ends{0};
    ends.reserve(text.size() + 1);
    for (char16_t unit : text) {
        auto [known, added] = unitLengths.try_emplace(unit, 0);
        if (added) {
            std::u16string alone(1, unit);
            escapeText(alone);
            known->second = alone.size() - 2;
        }
        ends.push_back(ends.back() + known->second);
    }
    return ends;
}

std::u16string escapedPrefix(const std::u16string& escaped, size_t end)
{
    return escaped.substr(0, std::size(kOpening) - 1 + end) + kClosing;
}

std::u16string splitField(const std::u16string& text, const std::u16string& separator, int index)
{
    size_t start = 0;
    size_t found = text.find(separator, start);
    for (int field = 0; found != std::u16string::npos && field < index; ++field) {
        start = found + separator.size();
        found = text.find(separator, start);
    }
    const size_t length = found == std::u16string::npos ? std::u16string::npos : found - start;
    return text.substr(std::min(start, text.size()), length);
}

std::u16string splitCommaField(const std::u16string& text, int index)
{
    return splitField(text, u",", index);
}

namespace {

LONG numberField(const std::u16string& text, int index)
{
    return _wtol(splitCommaField(text, index).c_str());
}

// As many bytes of the name as fit before the NUL, never the first bytes of a
// character alone: UTF-8 is cut before a lead byte, a double-byte page after a
// whole character (each character is converted on its own to know its bytes).
void copyFaceName(char (&out)[LF_FACESIZE], const std::u16string& name)
{
    std::memset(out, 0, sizeof out);
    size_t used = 0;
    for (size_t length : characterPrefixLengths(name)) {
        const std::string bytes = wideToCodePage(CP_ACP, name.substr(0, length));
        if (bytes.size() >= LF_FACESIZE)
            break;
        used = bytes.size();
        std::memcpy(out, bytes.data(), used);
    }
    out[used] = 0;
}

} // namespace

void parseLogFont(LOGFONTA& font, const std::u16string& text)
{
    font.lfHeight = numberField(text, 0);
    font.lfWidth = numberField(text, 1);
    font.lfEscapement = numberField(text, 2);
    font.lfOrientation = numberField(text, 3);
    font.lfWeight = numberField(text, 4);
    font.lfItalic = static_cast<BYTE>(numberField(text, 5));
    font.lfUnderline = static_cast<BYTE>(numberField(text, 6));
    font.lfStrikeOut = static_cast<BYTE>(numberField(text, 7));
    font.lfCharSet = static_cast<BYTE>(numberField(text, 8));
    font.lfOutPrecision = static_cast<BYTE>(numberField(text, 9));
    font.lfClipPrecision = static_cast<BYTE>(numberField(text, 10));
    font.lfQuality = static_cast<BYTE>(numberField(text, 11));
    font.lfPitchAndFamily = static_cast<BYTE>(numberField(text, 12));
    copyFaceName(font.lfFaceName, splitCommaField(text, 13));
}

std::vector<size_t> characterPrefixLengths(const std::u16string& text)
{
    std::vector<size_t> lengths;
    for (size_t at = 0; at < text.size();) {
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
                          text[at + 1] <= 0xDFFF;
        at += pair ? 2 : 1;
        lengths.push_back(at);
    }
    return lengths;
}
