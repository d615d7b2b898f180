// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringFormat.h"

#include <cstdarg>
#include <cstdio>

std::string StringFormat(const char *format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return {};
    }
    if (static_cast<size_t>(length) < sizeof small) {
        va_end(copy);
        return std::string(small, static_cast<size_t>(length));
    }
    std::string result(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, copy);
    va_end(copy);
    result.resize(static_cast<size_t>(length));
    return result;
}

std::string PluralCount(long long count, const std::string &noun)
{
    if (count == 1)
        return "1 " + noun;
    return StringFormat("%lld %ss", count, noun.c_str());
}

std::string Int128Text(__int128 value)
{
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return (negative ? "-" : "") + digits;
}
