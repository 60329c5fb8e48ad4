/*
 * Converts between text in the process's current multibyte code page, read once at construction,
 * and UTF-16. Each direction makes two passes: the first asks the API for the needed size, the
 * second converts into a buffer of exactly that size.
 */
#include "style/stringutil.h"

#include "platform/codepage.h"

#include <climits>

StringUtil::StringUtil() : codePage(static_cast<UINT>(_getmbcp())) {}

std::u16string StringUtil::toWide(const std::string& text) const
{
    // Input the int-sized API length cannot carry gives an empty result, as does empty input. So
    // does a failing first pass or a second pass that writes a different count.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, nullptr, 0);
    std::u16string wide(static_cast<size_t>(size), u'\0');
    if (size == 0 || MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, wide.data(), size) != size)
        return {};
    return wide;
}

std::string StringUtil::toNarrow(const std::u16string& text) const
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    if (size == 0 || WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, nullptr) != size)
        return {};
    return narrow;
}
