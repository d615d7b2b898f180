// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds chosen per analysis, against one-dimensional quadrature of the
// bivariate normal of two looks: Z2 given Z1 = z is normal with mean
// mu2 + rho (z - mu1) and variance 1 - rho^2, rho = sqrt(t1 / t2).
#include "sim/GroupSequential.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double Density(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

// P(low < Z1 < high, Z2 >= c) by Simpson's rule on a fine grid.
double ContinueThenCross(double low, double high, double c, double mu1, double mu2, double rho)
{
    low = std::max(low, mu1 - 12.0);
    high = std::min(high, mu1 + 12.0);
    if (!(high > low))
        return 0.0;
    const int n = 4000;
    const double h = (high - low) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double z = low + i * h;
        const double f =
            Density(z - mu1) * (1.0 - Phi((c - mu2 - rho * (z - mu1)) / std::sqrt(1.0 - rho * rho)));
        sum += f * (i == 0 || i == n ? 1.0 : i % 2 ? 4.0 : 2.0);
    }
    return sum * h / 3.0;
}

TEST(Looks, FixedFutilityBoundsOfTwoAnalysesByHand)
{
    const std::vector<double> t = {0.5, 1.0};
    const double alpha = 0.025, rho = std::sqrt(0.5);
    const tSpending ldof{tSpendingKind::OBrienFleming, 0.0};
    for (const bool binding : {false, true}) {
        const tOneSidedBounds bounds = OneSidedBounds(t, alpha, ldof, std::nullopt, 0.2, binding, {}, {0.0});
        const double b1 = bounds.efficacy[0], b2 = bounds.efficacy[1];
        EXPECT_EQ(bounds.futility[0], 0.0);
        // The first look spends the function's share either way.
        EXPECT_NEAR(1.0 - Phi(b1), ldof.OneSided(0.5, alpha), 1e-9);
        // Non-binding: the level holds without the futility stop; binding:
        // counting it, so the final bound is lower.
        const double below = binding ? 0.0 : -40.0;
        EXPECT_NEAR(1.0 - Phi(b1) + ContinueThenCross(below, b1, b2, 0.0, 0.0, rho), alpha, 1e-7) << binding;
        // Power under a drift of 3: the futility stop takes its share.
        const double mu1 = 3.0 * std::sqrt(0.5), mu2 = 3.0;
        const tCrossing crossing = CrossingProbabilities(t, {mu1 * std::sqrt(0.5), mu2 * 1.0},
                                                         bounds.futility, bounds.efficacy);
        const double byHand = 1.0 - Phi(b1 - mu1) + ContinueThenCross(0.0, b1, b2, mu1, mu2, rho);
        EXPECT_NEAR(crossing.upper[0] + crossing.upper[1], byHand, 1e-6) << binding;
        EXPECT_NEAR(crossing.lower[0], Phi(0.0 - mu1), 1e-7);
    }
    // A fixed futility bound at or above the efficacy bound is refused.
    EXPECT_THROW(OneSidedBounds(t, alpha, ldof, std::nullopt, 0.2, false, {}, {3.5}), std::invalid_argument);
}

TEST(Looks, AFutilityOnlyLookSpendsNoAlphaAndTheNextSpendsItAll)
{
    // Three analyses: futility only at 1/3, efficacy only at 2/3, the end.
    const std::vector<double> t = {1.0 / 3.0, 2.0 / 3.0, 1.0};
    const double alpha = 0.025;
    const tSpending ldof{tSpendingKind::OBrienFleming, 0.0};
    const tSpending futility{tSpendingKind::HwangShihDeCani, -2.0};
    const tOneSidedBounds bounds =
        OneSidedBounds(t, alpha, ldof, futility, 0.1, false, {tLook::Futility, tLook::Efficacy});
    EXPECT_GE(bounds.efficacy[0], kNoBound);
    EXPECT_LE(bounds.futility[1], -kNoBound);
    // Non-binding: look 2 spends alpha(2/3) alone, as if look 1 were not there.
    const double b2 = bounds.efficacy[1], b3 = bounds.efficacy[2];
    EXPECT_NEAR(1.0 - Phi(b2), ldof.OneSided(2.0 / 3.0, alpha), 1e-9);
    const double rho = std::sqrt((2.0 / 3.0) / 1.0);
    EXPECT_NEAR(1.0 - Phi(b2) + ContinueThenCross(-40.0, b2, b3, 0.0, 0.0, rho), alpha, 1e-7);
    // The futility bound of look 1 spends beta's share at 1/3 under the drift.
    const double mu1 = bounds.drift * std::sqrt(1.0 / 3.0);
    EXPECT_NEAR(Phi(bounds.futility[0] - mu1), futility.OneSided(1.0 / 3.0, 0.1), 1e-7);
    // The same design without looks differs: its first look spends alpha.
    const tOneSidedBounds both = OneSidedBounds(t, alpha, ldof, futility, 0.1, false);
    EXPECT_LT(both.efficacy[0], kNoBound);
    EXPECT_GT(both.efficacy[1], b2);
}

} // namespace
