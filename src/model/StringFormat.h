// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// printf-style formatting into a std::string, always with the C locale's
// decimal point so that log texts are the same on every desktop.
std::string StringFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "1 day", "0 days", "2 days".
std::string PluralCount(long long count, const std::string &noun);

// A 128-bit whole number in decimal.
std::string Int128Text(__int128 value);
