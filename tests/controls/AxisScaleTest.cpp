// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/AxisScale.h"

#include <gtest/gtest.h>

namespace {

// The arguments run minimum, maximum, axis length in pixels, label size in pixels, then separation
// in percent. Each expected step is the one whose labels fit in the pixel budget that the trailing
// comments work out.
TEST(AxisScale, LabelStepFitsTheAxis)
{
    // 500 pixels, 10-pixel labels with 30 % separation: 13 pixels a label, 38 fit.
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 0.004, 500, 10, 30), 0.0002);
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(1, 10000, 600, 40, 10), 1000); // 44 pixels a label: 14 fit
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 1000, 400, 15, 50), 100); // 23 pixels a label: 17 fit
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 3, 400, 0, 10), 5) << "a zero label size fits one label";
    // A range from 0 to 0 still gets a positive step, 1e-12, and not zero.
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 0, 400, 10, 10), 1e-12);
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 5, 3, 10, 10), 10) << "a tiny axis still ends, with one label";
    // 1460 days on 240 pixels with 30-pixel labels: 8 labels of 200 days
    // would take 264 pixels and run into each other; 500 days give 4.
    EXPECT_DOUBLE_EQ(axisscale::LabelStep(0, 1460, 240, 30, 10), 500);
}

// LabelValues lists the labels from the maximum down to the minimum, one step apart. For 1 to 3 by
// 0.5, both ends are included, giving five values that start at 3.
TEST(AxisScale, LabelValues)
{
    EXPECT_EQ(axisscale::LabelValues(1, 3, 0.5), (std::vector<double>{3, 2.5, 2, 1.5, 1}));
    // 0.0045 is not a multiple of 0.001, so the top label is 0.004. EXPECT_EQ compares exactly, so
    // each value must equal its decimal literal and not something close to it.
    EXPECT_EQ(axisscale::LabelValues(0, 0.0045, 0.001), (std::vector<double>{0.004, 0.003, 0.002, 0.001, 0}));
    EXPECT_EQ(axisscale::LabelValues(0, 0, 1e-12), (std::vector<double>{0}));
    EXPECT_TRUE(axisscale::LabelValues(0, 10000, 1).empty()) << "10000 steps or more: no labels";
}

TEST(AxisScale, NumberPatterns)
{
    // Both locales are built explicitly, so the results do not depend on the machine's default
    // locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const char *pattern;
        const char *text;
    };
    // "0.000000" always shows six decimals and never groups, even at 1234.5. "#,##0.###" groups
    // thousands and keeps up to three decimals with no trailing zeros. Values that round to zero,
    // -0.0001 among them, show as "0" with no sign.
    const Case cases[] = {
        {0.00025, "0.000000", "0.000250"}, {0, "0.000000", "0.000000"}, {1234.5, "0.000000", "1234.500000"},
        {1000, "#,##0.###", "1,000"},      {2.5, "#,##0.###", "2.5"},   {0.0004, "#,##0.###", "0"},
        {1234567.125, "#,##0.###", "1,234,567.125"}, {-0.0001, "#,##0.###", "0"}, {-12, "#,##0.###", "-12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(axisscale::FormatValue(c.value, QString::fromLatin1(c.pattern), english).toStdString(), c.text)
            << c.value;
    // The German locale swaps the separators: a full stop groups the thousands and a comma marks
    // the decimals.
    EXPECT_EQ(axisscale::FormatValue(1000.5, QStringLiteral("#,##0.###"), german), QStringLiteral("1.000,5"));
}

TEST(AxisScale, ValueToPixel)
{
    // The arguments are value, range minimum, range maximum, pixel at the minimum and pixel at the
    // maximum. The pixel ends may run downward, as on a vertical axis whose top is pixel 0, so 0
    // maps to 100 and 10 maps to 0.
    EXPECT_EQ(axisscale::ValueToPixel(0, 0, 10, 100, 0), 100);
    EXPECT_EQ(axisscale::ValueToPixel(10, 0, 10, 100, 0), 0);
    EXPECT_EQ(axisscale::ValueToPixel(2.5, 0, 10, 0, 100), 25);
    // With minimum equal to maximum there is no slope, so any value maps to the midpoint of 20 and
    // 80, which is 50.
    EXPECT_EQ(axisscale::ValueToPixel(7, 3, 3, 20, 80), 50) << "an empty range puts everything in the middle";
}

} // namespace
