// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// Store files of the two shapes that once took time growing with the square
// of their size: one key of many values, and one value with a long name and
// hex data continued over many lines.
namespace largestores {

inline std::string ManyValues(size_t values)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\big]\r\n";
    for (size_t i = 0; i < values; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:00000001\r\n";
    return text;
}

// Every value written, then deleted again ("name"=-), and as many keys
// created and deleted ([-key]): the third shape.
inline std::string ManyDeletions(size_t count)
{
    std::string text = ManyValues(count);
    for (size_t i = 0; i < count; ++i)
        text += "\"v" + std::to_string(i) + "\"=-\r\n";
    for (size_t i = 0; i < count; ++i)
        text += "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\k" + std::to_string(i) + "]\r\n\"a\"=dword:00000001\r\n";
    for (size_t i = 0; i < count; ++i)
        text += "[-HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\k" + std::to_string(i) + "]\r\n";
    return text;
}

inline std::string LongContinuedValue(size_t nameBytes, size_t lines)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\big]\r\n\"";
    text.append(nameBytes, 'n');
    text += "\"=hex:00,\\\r\n";
    for (size_t i = 1; i < lines; ++i)
        text += "  00,\\\r\n";
    text += "  00\r\n";
    return text;
}

} // namespace largestores
