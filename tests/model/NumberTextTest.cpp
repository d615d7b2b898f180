// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DayText.h"
#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exponent form is used below 0.0001 and from 1e15, with a capital E and no plus sign. The cases
// keep fewer than seventeen digits: 0.1 + 0.2, stored as 0.30000000000000004, prints as 0.3, while
// all fifteen digits of 123456789012345 stay.
TEST(NumberText, GeneralFormatTable)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.0, "0"},          {1.0, "1"},           {0.5, "0.5"},          {0.00005, "5E-5"},
        {0.0001, "0.0001"},  {-0.0001, "-0.0001"}, {100.0, "100"},        {0.1 + 0.2, "0.3"},
        {1e15, "1E15"},      {123456789012345.0, "123456789012345"},      {1.5e-7, "1.5E-7"},
        {-1000.25, "-1000.25"}, {0.95 + 0.1, "1.05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatGeneral(c.value, "."), c.text) << c.value;
    // The second argument replaces the decimal point; the exponent form has no point to replace.
    EXPECT_EQ(FormatGeneral(2.5, ","), "2,5");
    EXPECT_EQ(FormatGeneral(0.00005, ","), "5E-5");
}

TEST(NumberText, TenStepsOfATenthReadBackAsOne)
{
    double value = 0.0;
    // Each step reads back the printed sum, so the rounding of the text carries forward. Summed as
    // plain doubles, ten tenths give 0.9999999999999999 rather than 1.
    for (int i = 0; i < 10; ++i)
        value = *ParseReal(FormatGeneral(value + 0.1, "."), ".");
    EXPECT_EQ(FormatGeneral(value, "."), "1");
}

// Surrounding spaces and a sign are allowed. Anything outside the 32-bit range is refused, as are
// a fraction, an exponent, hex, an inner space and a bare sign.
TEST(NumberText, WholeReads)
{
    EXPECT_EQ(ParseWhole(" 42 "), 42);
    EXPECT_EQ(ParseWhole("-1000"), -1000);
    EXPECT_EQ(ParseWhole("+7"), 7);
    EXPECT_EQ(ParseWhole("2147483647"), 2147483647);
    EXPECT_EQ(ParseWhole("-2147483648"), INT32_MIN);
    for (const char *bad : {"2147483648", "12.5", "", "-", "1e3", "0x10", "1 2", "99999999999999999999"})
        EXPECT_FALSE(ParseWhole(bad).has_value()) << bad;
}

// A point may open or close the number, and the exponent may carry a sign. A value too small reads
// as 0, while one too large is refused. Infinities, NaN, hex floats, grouping commas and a
// separator other than the given one are refused too.
TEST(NumberText, RealReads)
{
    EXPECT_EQ(ParseReal("0.95", "."), 0.95);
    EXPECT_EQ(ParseReal(".5", "."), 0.5);
    EXPECT_EQ(ParseReal("5.", "."), 5.0);
    EXPECT_EQ(ParseReal("5E-5", "."), 0.00005);
    EXPECT_EQ(ParseReal("-1e+2", "."), -100.0);
    EXPECT_EQ(ParseReal("2,5", ","), 2.5);
    EXPECT_EQ(ParseReal("1e-400", "."), 0.0);
    for (const char *bad : {"1,000.5", "1-2", "", "e5", ".", "1e", "inf", "nan", "1e400", "0x1p3", "2,5"})
        EXPECT_FALSE(ParseReal(bad, ".").has_value()) << bad;
}

} // namespace

// Times with units: days as given, months of 30.4375 days and years of
// 365.25, rounded to the nearest day where a whole number is taken.
TEST(DayText, UnitsGiveDaysAndWholeDaysRound)
{
    // A plain number must be whole to give whole days, so "730.5" is refused. A number with a unit
    // rounds to the nearest day: 24m is 730.5 days, read as 731, and -3m is -91.3125, read as -91.
    // No space is allowed, not even a leading one, and 1e12y is too large for a whole day.
    const struct {
        const char *text;
        std::optional<double> days;
        std::optional<int32_t> whole;
    } cases[] = {
        {"730", 730.0, 730},      {"730d", 730.0, 730},         {"24m", 730.5, 731},   {"2y", 730.5, 731},
        {"1y", 365.25, 365},      {"18m", 547.875, 548},        {"0.5m", 15.21875, 15}, {"-3m", -91.3125, -91},
        {"1e2d", 100.0, 100},     {"730.5", 730.5, std::nullopt}, {"m", std::nullopt, std::nullopt},
        {"3x", std::nullopt, std::nullopt}, {"3 m", std::nullopt, std::nullopt}, {" 3m", std::nullopt, std::nullopt},
        {"1e12y", 365.25e12, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ParseDays(c.text), c.days) << c.text;
        EXPECT_EQ(ParseWholeDays(c.text), c.whole) << c.text;
    }
}

// Months beside days, to a tenth, where a design runs a year or more.
TEST(DayText, DaysReadWithMonthsBeside)
{
    const struct {
        double days;
        bool withMonths;
        const char *text;
    } cases[] = {
        {426.125, true, "426 days (14 months)"}, {1095, true, "1095 days (36 months)"},
        {730, true, "730 days (24 months)"},    {400, true, "400 days (13.1 months)"},
        {30.4375, true, "30 days (1 month)"},   {1, false, "1 day"},
        {90.4, false, "90 days"},
    };
    // Days print whole and months to a tenth, with a trailing .0 dropped. 400 / 30.4375 = 13.14
    // gives 13.1, while 426.125 / 30.4375 is exactly 14.
    for (const auto &c : cases)
        EXPECT_EQ(DaysText(c.days, c.withMonths), c.text) << c.days;
    // Months are shown from 365 days on.
    EXPECT_FALSE(MonthsAreNatural(364));
    EXPECT_TRUE(MonthsAreNatural(365));
}
