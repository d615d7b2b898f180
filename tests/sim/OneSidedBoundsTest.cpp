// SPDX-License-Identifier: GPL-3.0-or-later
// One-sided boundaries with and without futility, against published designs
// and against the probabilities they must spend.
#include "sim/GroupSequential.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::vector<double> kThirds = {1.0 / 3.0, 2.0 / 3.0, 1.0};
const tSpending kHsdMinus4{tSpendingKind::HwangShihDeCani, -4.0};
const tSpending kHsdMinus2{tSpendingKind::HwangShihDeCani, -2.0};

double ZQuantile(double p) // by bisection on the normal distribution, p in (0, 1)
{
    double low = -10.0, high = 10.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2.0;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? low : high) = mid;
    }
    return (low + high) / 2.0;
}

std::vector<double> Means(const std::vector<double> &t, double drift)
{
    std::vector<double> means;
    for (const double f : t)
        means.push_back(drift * f);
    return means;
}

} // namespace

// The usual default of group-sequential software: three analyses at thirds,
// one-sided 0.025, beta 0.1, HSD(-4) efficacy and HSD(-2) non-binding
// futility. Published bounds: efficacy 3.01, 2.55, 2.00; futility -0.24,
// 0.94, 2.00; 1.07 times the fixed design's sample size.
TEST(OneSidedBoundsTest, ThePublishedDefaultDesign)
{
    const tOneSidedBounds bounds = OneSidedBounds(kThirds, 0.025, kHsdMinus4, kHsdMinus2, 0.1, false);
    const double efficacy[] = {3.01, 2.55, 2.00}, futility[] = {-0.24, 0.94, 2.00};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(bounds.efficacy[k], efficacy[k], 0.005) << k;
        EXPECT_NEAR(bounds.futility[k], futility[k], 0.005) << k;
    }
    const double fixedDrift = ZQuantile(0.975) + ZQuantile(0.9);
    EXPECT_NEAR(std::pow(bounds.drift / fixedDrift, 2.0), 1.07, 0.005);
}

// Non-binding efficacy bounds spend alpha under the null without the futility
// bounds, binding ones with them; either way the bounds meet at the end and
// the design has the power asked for at its drift.
TEST(OneSidedBoundsTest, SpendAlphaAndBetaAsDefined)
{
    const std::vector<double> t = {0.25, 0.6, 1.0};
    const std::vector<double> none(3, -kNoBound);
    for (const bool binding : {false, true}) {
        const tOneSidedBounds bounds =
            OneSidedBounds(t, 0.025, tSpending{}, tSpending{tSpendingKind::PowerFamily, 2.0}, 0.15, binding);
        EXPECT_NEAR(bounds.futility.back(), bounds.efficacy.back(), 1e-9) << binding;
        const tCrossing null =
            CrossingProbabilities(t, Means(t, 0.0), binding ? bounds.futility : none, bounds.efficacy);
        double alpha = 0.0;
        for (const double p : null.upper)
            alpha += p;
        EXPECT_NEAR(alpha, 0.025, 1e-6) << binding;
        const tCrossing alternative = CrossingProbabilities(t, Means(t, bounds.drift), bounds.futility, bounds.efficacy);
        double power = 0.0;
        for (const double p : alternative.upper)
            power += p;
        EXPECT_NEAR(power, 0.85, 1e-6) << binding;
        if (binding) {
            EXPECT_LT(bounds.efficacy.back(), OneSidedBounds(t, 0.025, tSpending{}).efficacy.back())
                << "binding futility leaves more alpha for the end";
        }
    }
}

// Without futility, one analysis: the one-sided critical value.
TEST(OneSidedBoundsTest, OneAnalysisIsTheFixedTest)
{
    EXPECT_NEAR(OneSidedBounds({1.0}, 0.025, tSpending{}).efficacy[0], ZQuantile(0.975), 1e-8);
    EXPECT_NEAR(OneSidedBounds({1.0}, 0.05, tSpending{}).efficacy[0], ZQuantile(0.95), 1e-8);
}
