// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include <charconv>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Every byte up to and including the space counts as blank, so tabs and line breaks are trimmed as
// well.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view s, size_t i)
{
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    return i;
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int32_t> ParseWhole(std::string_view text)
{
    text = TrimBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // An empty text, or a lone sign, leaves no digits and fails here.
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stopping once the value passes INT32_MAX + 1 keeps the int64 from overflowing on long
        // digit strings. The one extra value lets "-2147483648" through, while "2147483648" fails
        // the range check below.
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<double> ParseReal(std::string_view text, std::string_view decimalSeparator)
{
    text = TrimBlanks(text);
    std::string plain; // the same number with a '.' for strtod in the C locale
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    // Either side of the separator may be empty, but not both: "5." and ".5" parse, while "."
    // fails at the anyDigits test.
    const size_t integerEnd = SkipDigits(text, i);
    plain.append(text.substr(i, integerEnd - i));
    bool anyDigits = integerEnd > i;
    i = integerEnd;
    // Any other separator is rewritten as '.', so with "," the text "1,5e3" becomes "1.5e3" before
    // strtod reads it.
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
        i += decimalSeparator.size();
        const size_t fractionEnd = SkipDigits(text, i);
        plain += '.';
        plain.append(text.substr(i, fractionEnd - i));
        anyDigits = anyDigits || fractionEnd > i;
        i = fractionEnd;
    }
    if (!anyDigits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        const size_t exponentEnd = SkipDigits(text, i);
        // An exponent mark with no digits after it, as in "2e" or "2e+", makes the text fail
        // rather than reading as 2.
        if (exponentEnd == i)
            return std::nullopt;
        plain.append(text.substr(i, exponentEnd - i));
        i = exponentEnd;
    }
    // Leftover text fails the whole parse. That includes a grouping mark, a second separator or a
    // separator of the wrong kind.
    if (i != text.size())
        return std::nullopt;
    errno = 0;
    const double value = std::strtod(plain.c_str(), nullptr);
    // ERANGE with a magnitude above 1 means overflow, which fails. ERANGE from underflow leaves a
    // tiny value, which is kept.
    if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1.0))
        return std::nullopt;
    return value;
}

std::string FormatGeneral(double value, std::string_view decimalSeparator)
{
    // Zero gives "0". Infinities and NaN give an empty string.
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? "0" : std::string();
    char buffer[40];
    // "%.14e" gives 15 significant digits and the exponent. For 1234.5 the buffer is
    // "1.23450000000000e+03", which leaves digits "12345" after trimming and exponent 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde[+-]XX
    std::string digits;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p))
            digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    // Exponents from -4 to 14 print in fixed notation. 1234.5 has integerDigits 4 and gives
    // "1234", the separator and "5". 0.001 has exponent -3 and gives "0", the separator, "00" and
    // "1".
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= 0) {
            const auto integerDigits = static_cast<size_t>(exponent) + 1;
            // When there are fewer digits than integer places, zeros fill the rest, so 1500
            // (digits "15", exponent 3) becomes "1500" with no separator.
            if (digits.size() <= integerDigits) {
                text += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits);
                text += decimalSeparator;
                text += digits.substr(integerDigits);
            }
        } else {
            text += "0";
            text += decimalSeparator;
            text += std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        // Outside that range one digit goes before the separator, then "E" and the plain exponent:
        // 0.00005 gives "5E-5" and 1e15 gives "1E15".
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += decimalSeparator;
            text += digits.substr(1);
        }
        text += "E";
        text += std::to_string(exponent);
    }
    return text;
}

std::string ShortestText(double value)
{
    char text[32];
    // to_chars with no format or precision writes the shortest text that reads back as the same
    // double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
