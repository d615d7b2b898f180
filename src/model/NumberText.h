// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number texts as the spin edits read and write them. The separators are the
// user's locale's, passed in, so the rules stay testable without a window.

// The text without leading and trailing blanks (any control character or space).
std::string_view TrimBlanks(std::string_view text);

// A whole decimal number with an optional sign that fits 32 bits.
std::optional<int32_t> ParseWhole(std::string_view text);

// A decimal real with an optional sign, the given decimal separator and an
// optional exponent after "E" or "e"; no grouping. Results outside the range of
// a double do not parse.
std::optional<double> ParseReal(std::string_view text, std::string_view decimalSeparator);

// The general form: 15 significant digits, no trailing zeros, fixed notation
// for magnitudes from 0.0001 with at most 15 integer digits, else "5E-5".
std::string FormatGeneral(double value, std::string_view decimalSeparator);

// The shortest text that reads back as the same double.
std::string ShortestText(double value);
