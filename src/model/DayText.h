// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A time as an input takes it: plain days ("730"), or a number with a unit,
// "730d" (days), "24m" (months of 30.4375 days) or "2y" (years of 365.25
// days); C-locale decimals, no blanks.
inline constexpr double kDaysPerMonth = 30.4375;
inline constexpr double kDaysPerYear = 365.25;

// Whether the text ends in a unit (d, m or y) after a digit.
bool HasDayUnit(std::string_view text);
// The days the text gives, not rounded; none for text that is no time.
std::optional<double> ParseDays(std::string_view text);
// The nearest whole number of days (half days away from zero), a plain number
// taken only when it is whole; none for text that is no time or leaves 32 bits.
std::optional<int32_t> ParseWholeDays(std::string_view text);

// Months are the natural unit of a design of a year or more: its times are
// then shown in months beside the days.
inline constexpr int32_t kMonthsNaturalFrom = 365;
inline bool MonthsAreNatural(double designDays) { return designDays >= kMonthsNaturalFrom; }
// "14 months" (to a tenth, shortest): the months of a number of days.
std::string MonthsText(double days);
// "426 days", or with months beside them "426 days (14 months)"; "1 day".
std::string DaysText(double days, bool withMonths);
// A calendar day as a table shows it: "548", or "548 (18 months)".
std::string DayNumberText(int32_t day, bool withMonths);
