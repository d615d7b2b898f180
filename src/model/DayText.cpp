// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayText.h"

#include "NumberText.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Maps a unit letter to its length in days; any other character gives none, which is how
// HasDayUnit tells a unit from the last digit of a plain number.
std::optional<double> UnitDays(char unit)
{
    switch (unit) {
    case 'd':
        return 1.0;
    case 'm':
        return kDaysPerMonth;
    case 'y':
        return kDaysPerYear;
    default:
        return std::nullopt;
    }
}

} // namespace

bool HasDayUnit(std::string_view text)
{
    // The digit before the letter is required, so a lone "m", or a letter after a blank or a
    // point, is not read as a unit, and such text falls to the plain parse instead.
    return text.size() >= 2 && UnitDays(text.back()) && std::isdigit(static_cast<unsigned char>(text[text.size() - 2]));
}

std::optional<double> ParseDays(std::string_view text)
{
    if (!HasDayUnit(text)) {
        // Plain text is refused when it is infinite or when trimming blanks would change it, so "
        // 730" is no time.
        const auto plain = ParseReal(text, ".");
        return plain && std::isfinite(*plain) && TrimBlanks(text) == text ? plain : std::nullopt;
    }
    const std::string_view number = text.substr(0, text.size() - 1);
    const auto value = ParseReal(number, ".");
    if (!value || TrimBlanks(number) != number || !std::isfinite(*value))
        return std::nullopt;
    // Both long units give the same count for two years: "2y" is 2 × 365.25 = 730.5 days, and
    // "24m" is 24 × 30.4375 = 730.5.
    return *value * *UnitDays(text.back());
}

std::optional<int32_t> ParseWholeDays(std::string_view text)
{
    if (!HasDayUnit(text)) {
        // Plain text goes through ParseWhole rather than being rounded, unlike text with a unit.
        const auto whole = ParseWhole(text);
        return whole && TrimBlanks(text) == text ? whole : std::nullopt;
    }
    const auto days = ParseDays(text);
    if (!days)
        return std::nullopt;
    // std::round takes halves away from zero, so "2y" (730.5 days) becomes 731 and "24m" does too.
    const double rounded = std::round(*days);
    // The negated range test also refuses NaN, which would fail both comparisons.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

std::string MonthsText(double days)
{
    // The rounding is to a tenth of a month. For example, 426 days / 30.4375 = 13.996, which × 10
    // rounds to 140 and is shown as "14 months"; only exactly 1.0 takes the singular.
    const double months = std::round(days / kDaysPerMonth * 10.0) / 10.0;
    return ShortestText(months) + (months == 1.0 ? " month" : " months");
}

std::string DaysText(double days, bool withMonths)
{
    const double whole = std::round(days);
    // The singular is chosen on the rounded value, so 0.6 days reads "1 day".
    std::string text = ShortestText(whole) + (whole == 1.0 ? " day" : " days");
    if (withMonths)
        text += " (" + MonthsText(days) + ")";
    return text;
}

std::string DayNumberText(int32_t day, bool withMonths)
{
    // The months come from the whole day: 548 / 30.4375 = 18.004, which rounds to 18 and gives
    // "548 (18 months)".
    return withMonths ? std::to_string(day) + " (" + MonthsText(day) + ")" : std::to_string(day);
}
