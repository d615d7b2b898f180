// SPDX-License-Identifier: GPL-3.0-or-later
// One-sided boundaries with and without futility, against published designs
// and against the probabilities they must spend.
#include "TestScenario.h"
#include "model/Error.h"
#include "sim/GroupSequential.h"
#include "sim/Power.h"
#include "sim/SequentialDesign.h"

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

tTrialSetup TrialOf(int32_t arm = 300)
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, arm},
                                           {tParam::RandomizedND, arm},
                                           {tParam::RecruitmentPeriod, 365},
                                           {tParam::RelativeRisk, 0.7},
                                           {tParam::MaximumTrialLength, 1460},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, 0.73}}));
}

tDesignTest OneSided()
{
    tDesignTest test;
    test.sided = 1;
    return test;
}

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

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

// One analysis of a one-sided test, for superiority and against a margin:
// the power by hand from the trial's own score test at the margin, its U and
// V and their spread, Phi((U / sqrt(V) - c) / s), s^2 = (varU - c covUV /
// sqrt(V) + c^2 varV / (4 V)) / V.
// Spending on deaths: the first bound spends O'Brien-Fleming's one-sided
// alpha at the interim's fraction of the final deaths, 2 - 2 Phi(z_0.9875 /
// sqrt(t)) at 0.025, so that b_1 = Phi^-1(1 - that), worked out here; spending on
// information reads the same function at the information fraction. Two-
// and one-sided designs alike, and the final analysis spends the rest.
TEST(OneSidedDesign, BoundsSpendOnTheFractionOfDeathsWhenAsked)
{
    const tLogRankPath path = PathOf(TrialOf());
    const double z = 2.241402727604947; // z_0.9875
    for (const int sided : {1, 2}) {
        tDesignTest test;
        test.sided = sided;
        const double alpha = sided == 1 ? 0.025 : 0.05;
        const tSequentialDesign byInformation = Design(path, {false, {0.5, 240}, true}, alpha, tSpending{}, nullptr, test);
        test.spendOnDeaths = true;
        const tSequentialDesign byDeaths = Design(path, {false, {0.5, 240}, true}, alpha, tSpending{}, nullptr, test);
        const tAnalysis &interim = byDeaths.analyses.front();
        const double t = interim.deaths / byDeaths.analyses.back().deaths;
        EXPECT_NEAR(interim.spendingTime, t, 1e-12);
        const double spent = 2.0 - 2.0 * Phi(z / std::sqrt(t)); // one-sided, at 0.025
        EXPECT_NEAR(interim.bound, ZQuantile(1.0 - spent), 1e-5) << sided;
        const double fraction = byInformation.analyses.front().informationFraction;
        EXPECT_NEAR(byInformation.analyses.front().bound, ZQuantile(1.0 - (2.0 - 2.0 * Phi(z / std::sqrt(fraction)))),
                    1e-5) << sided;
        EXPECT_NE(interim.bound, byInformation.analyses.front().bound);
        EXPECT_NEAR(byDeaths.analyses.back().alphaSpent, alpha, 1e-15);
    }
}

TEST(OneSidedDesign, FixedPowerFromUAndV)
{
    const double c = ZQuantile(0.975);
    for (const double margin : {1.0, 1.1, 1.3}) {
        const tLogRankPath path = PathOf(TrialOf(), {}, margin);
        const tPathPoint &last = path.back();
        const double U = last.U, V = last.V;
        const tSpread &spread = last.spread;
        const double s = std::sqrt((spread.varU - c * spread.covUV / std::sqrt(V) + c * c * spread.varV / (4 * V)) / V);
        tDesignTest test;
        test.sided = 1;
        test.margin = margin;
        const tSequentialDesign design = DesignAt(path, {1460}, 0.025, tSpending{}, nullptr, test);
        const double byHand = Phi((U / std::sqrt(V) - c) / s);
        EXPECT_NEAR(design.power, byHand, 1e-7) << margin;
        EXPECT_NEAR(design.fixedPower, byHand, 1e-9) << margin;
        EXPECT_NEAR(design.analyses[0].bound, c, 1e-7);
        if (margin != 1.0) {
            // The sums of another margin are no sums of this test.
            EXPECT_THROW(DesignAt(PathOf(TrialOf()), {1460}, 0.025, tSpending{}, nullptr, test), tError);
        }
    }
    // One-sided at 0.025 has nearly the power of two-sided at 0.05.
    const tLogRankPath path = PathOf(TrialOf());
    EXPECT_NEAR(DesignAt(path, {1460}, 0.025, tSpending{}, nullptr, OneSided()).power,
                tPowerReader({0.05}).Power(path.back().U / std::sqrt(path.back().V), path.back().spread), 1e-3);
}

// With futility: the stops on both bounds and reaching the end add up to one,
// futility stops are fewer under the design than without an effect, and the
// expected length is below the plain one-sided design's.
TEST(OneSidedDesign, FutilityStopsOnTheDesignsPath)
{
    const tTrialSetup setup = TrialOf();
    const tLogRankPath path = PathOf(setup), nullPath = PathOf(NullSetupOf(setup));
    tDesignTest test;
    test.sided = 1;
    const tSequentialDesign plain = DesignAt(path, {600, 900, 1460}, 0.025, tSpending{}, &nullPath, test);
    test.futility = kHsdMinus2;
    test.beta = 0.2;
    const tSequentialDesign design = DesignAt(path, {600, 900, 1460}, 0.025, tSpending{}, &nullPath, test);
    double total = 0.0;
    for (const tAnalysis &a : design.analyses)
        total += a.efficacyStop + (std::isnan(a.futilityStop) ? 0.0 : a.futilityStop);
    const tAnalysis &last = design.analyses.back();
    total += last.reach - last.efficacyStop; // ends at the final analysis without crossing
    EXPECT_NEAR(total, 1.0, 1e-9);
    EXPECT_TRUE(std::isnan(last.futilityBound));
    EXPECT_LT(design.analyses[0].futilityStop, design.futilityStopNull);
    EXPECT_GT(design.futilityStopNull, 0.3) << "without an effect most trials stop early for futility";
    EXPECT_LT(design.expectedLengthNull, plain.expectedLengthNull);
    EXPECT_LE(design.power, plain.power + 1e-12) << "non-binding futility only takes power away";
}

// The sequential sample size with futility straddles the target: m reaches
// it, m - 1 does not.
TEST(OneSidedDesign, SampleSizeWithFutilityStraddlesTheTarget)
{
    tDesignTest test;
    test.sided = 1;
    test.futility = kHsdMinus2;
    test.beta = 0.2;
    const tInterimPlacement placement{true, {0.5}};
    const auto solution = SolveSequentialSampleSize(TrialOf(), placement, 0.025, 0.8, tSpending{}, [] { return true; }, test);
    ASSERT_TRUE(solution && solution->reachable && solution->below);
    const auto powerAt = [&](int32_t arm) { return Design(PathOf(TrialOf(arm)), placement, 0.025, tSpending{}, nullptr, test).power; };
    EXPECT_GE(powerAt(solution->at.RandomizedOD), 0.8);
    EXPECT_LT(powerAt(solution->below->RandomizedOD), 0.8);
    EXPECT_EQ(solution->below->RandomizedOD, solution->at.RandomizedOD - 1);
}
