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
