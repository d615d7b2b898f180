// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Error.h"
#include "model/HazardFunction.h"

#include "ErrorOf.h"

#include <gtest/gtest.h>

namespace {

TEST(HazardFunction, CreateSpreadsMagnitudesOverTheSpanAndPrintsBothPieces)
{
    // Arguments read as lead, rise total, rise steepness, decline total, decline steepness and
    // span. Each total is spread over the 1000-day span: 0.2 / 1000 gives the rise magnitude
    // 0.0002, and 0.1 / 1000 gives the decline magnitude 0.0001.
    const auto h = tHazardFunction::Create(30, 0.2, 0.005, 0.1, 0.01, 1000);
    EXPECT_DOUBLE_EQ(h.riseMagnitude(), 0.0002);
    EXPECT_DOUBLE_EQ(h.declineMagnitude(), 0.0001);
    EXPECT_EQ(h.riseAnchorDay(), 1000);
    EXPECT_EQ(h.declineLead(), 30);
    EXPECT_EQ(h.AsText(), "0.00010 * exp(0.01000 * (30-t)) + 0.00020 * exp(0.00500 * (t-1000))");
    // At day 1000 the rise piece is 0.0002 * exp(0). The decline piece is 0.0001 * exp(0.01 * (30
    // - 1000)) = 0.0001 * exp(-9.7), about 6.1e-9, so the sum is about 0.0002000061.
    EXPECT_NEAR(h.Evaluate(1000), 0.000200006, 5e-10);
}

TEST(HazardFunction, TextFormCases)
{
    struct Case {
        const char *name;
        tHazardFunction h;
        const char *text;
    };
    // A piece is dropped only when its magnitude is exactly zero. 0.000001 prints as 0.00000 but
    // keeps its piece, and with both pieces dropped the text is "0". A negative lead prints as it
    // stands.
    const Case cases[] = {
        {"all zero", tHazardFunction::CreateRising(500, 0.0, 0.01), "0"},
        {"rise only", tHazardFunction::Create(10, 0.5, 0.001, 0.0, 0.2, 500), "0.00100 * exp(0.00100 * (t-500))"},
        {"decline only", tHazardFunction::Create(10, 0.0, 0.001, 0.5, 0.2, 500), "0.00100 * exp(0.20000 * (10-t))"},
        {"tiny magnitude keeps its piece", tHazardFunction::CreateRising(1, 0.000001, 0.0),
         "0.00000 * exp(0.00000 * (t-1))"},
        {"negative lead", tHazardFunction::Create(-1000, 0.0, 0.0, 1.0, 0.0, 1),
         "1.00000 * exp(0.00000 * (-1000-t))"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.h.AsText(), c.text) << c.name;
}

TEST(HazardFunction, FlatAndZeroHazards)
{
    const auto zero = tHazardFunction::CreateRising(500, 0.0, 0.01);
    for (int day = 1; day <= 500; ++day)
        ASSERT_EQ(zero.Evaluate(day), 0.0);
    const auto flat = tHazardFunction::CreateRising(365, 3.65, 0.0);
    for (int day = 1; day <= 365; ++day)
        ASSERT_DOUBLE_EQ(flat.Evaluate(day), 0.01);
    const auto rising = tHazardFunction::CreateRising(200, 2.0, 0.37);
    // At its anchor day the rise piece is the magnitude times exp(0), so the two compare exactly
    // equal.
    EXPECT_EQ(rising.Evaluate(200), rising.riseMagnitude());
}

TEST(HazardFunction, ZeroSpanFails)
{
    // With a span of 0, 0.5 / 0 raises divide-by-zero and 0 / 0 raises invalid.
    EXPECT_EQ(ErrorOf([] { tHazardFunction::Create(0, 0.5, 0, 0, 0, 0); }), msg::kFloatDivideByZero);
    EXPECT_EQ(ErrorOf([] { tHazardFunction::Create(0, 0.0, 0, 0.5, 0, 0); }), msg::kFloatInvalid);
    EXPECT_EQ(ErrorOf([] { tHazardFunction::CreateRising(0, 0.0, 0.0); }), msg::kFloatInvalid);
    // A negative span is no error: 1.0 / -10 = -0.1.
    const auto negative = tHazardFunction::CreateRising(-10, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(negative.riseMagnitude(), -0.1);
}

TEST(HazardFunction, OverflowIsAnErrorEvenForAZeroMagnitude)
{
    // exp(999) is beyond the double range once multiplied and rounded.
    const auto steepDecline = tHazardFunction::Create(1000, 0.0, 0.0, 0.5, 1.0, 365);
    // At day 1 the decline piece is (0.5 / 365) * exp(1.0 * (1000 - 1)).
    EXPECT_EQ(ErrorOf([&] { steepDecline.Evaluate(1); }), msg::kFloatOverflow);
    // exp(999000) overflows the extended range itself: no term is skipped.
    const auto zeroButSteep = tHazardFunction::Create(1000, 0.0, 0.0, 0.0, 1000.0, 365);
    EXPECT_EQ(ErrorOf([&] { zeroButSteep.Evaluate(1); }), msg::kFloatOverflow);
    // Large but finite in extended precision, zero magnitude: no error.
    const auto wide = tHazardFunction::Create(1000, 0.0, 0.0, 0.0, 1.0, 365);
    EXPECT_EQ(wide.Evaluate(1), 0.0);
    // Underflow is silent.
    const auto vanishing = tHazardFunction::Create(-1000, 0.0, 0.0, 1.0, 1000.0, 365);
    // At day 1000 the exponent is 1000 * (-1000 - 1000) = -2,000,000, which underflows to 0.
    EXPECT_EQ(vanishing.Evaluate(1000), 0.0);
}

} // namespace
