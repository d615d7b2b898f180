// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "ErrorOf.h"
#include "sim/GroupSequential.h"
#include "sim/Power.h"
#include "sim/SampleSize.h"
#include "sim/SequentialDesign.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lan-DeMets O'Brien-Fleming type boundaries for three analyses at equal
// information, two-sided level 0.05, as published (3.7103, 2.5114, 1.9930).
TEST(GroupSequential, PublishedBoundaries)
{
    const auto bounds = SpendingBounds({1.0, 2.0, 3.0}, 0.05, tSpending{});
    ASSERT_EQ(bounds.size(), 3u);
    EXPECT_NEAR(bounds[0], 3.710, 1e-3);
    EXPECT_NEAR(bounds[1], 2.511, 1e-3);
    EXPECT_NEAR(bounds[2], 1.993, 1e-3);
    // One analysis is the fixed design's critical value.
    EXPECT_NEAR(SpendingBounds({5.0}, 0.05, tSpending{})[0], 1.959963984540054, 1e-9);
}

// Under the null hypothesis the design crosses with probability alpha in all,
// and by each analysis with what the spending function allows.
TEST(GroupSequential, TheNullCrossesWithProbabilityAlpha)
{
    const std::vector<double> information = {0.7, 1.9, 2.4, 3.9, 5.0};
    const tSpending families[] = {{tSpendingKind::OBrienFleming, 0}, {tSpendingKind::Pocock, 0},
                                  {tSpendingKind::HwangShihDeCani, -4}, {tSpendingKind::HwangShihDeCani, 0},
                                  {tSpendingKind::HwangShihDeCani, 40}, {tSpendingKind::PowerFamily, 0.1},
                                  {tSpendingKind::PowerFamily, 3}};
    for (const double alpha : {0.05, 0.01, 0.2}) {
        for (const tSpending &spending : families) {
            const auto bounds = SpendingBounds(information, alpha, spending);
            const tCrossing crossing = CrossingProbabilities(information, std::vector<double>(5, 0.0), bounds);
            EXPECT_NEAR(crossing.Total(), alpha, 1e-6) << spending.Name() << " " << alpha;
            double cumulative = 0.0;
            for (size_t k = 0; k < information.size(); ++k) {
                cumulative += crossing.At(k);
                EXPECT_NEAR(cumulative, spending.Spent(information[k] / 5.0, alpha), 1e-6)
                    << spending.Name() << " analysis " << k;
                EXPECT_NEAR(crossing.upper[k], crossing.lower[k], 1e-12) << "symmetric";
            }
        }
    }
}

// Power with no interim analysis is the fixed design's; with drift, a
// brute-force integral of one interim agrees with the recursive one.
TEST(GroupSequential, PowerAgainstIndependentIntegrals)
{
    const double theta = 2.8;
    const auto fixed = CrossingProbabilities({4.0}, {theta * 2.0}, {1.959963984540054});
    EXPECT_NEAR(fixed.Total(), PowerFromZ(theta, 0.05), 1e-9);

    // Two analyses at information 1 and 4, score means 1.2 and 5.1, bounds 2.8
    // and 2.0: the second crossing by a plain midpoint sum over Z_1.
    const double b1 = 2.8, b2 = 2.0, m1 = 1.2, m2 = 5.1;
    const auto crossing = CrossingProbabilities({1.0, 4.0}, {m1, m2}, {b1, b2});
    double second = 0.0;
    const int steps = 200000;
    const double h = 2 * b1 / steps;
    for (int i = 0; i < steps; ++i) {
        const double z1 = -b1 + (i + 0.5) * h;
        const double density = std::exp(-0.5 * (z1 - m1) * (z1 - m1)) / std::sqrt(2 * M_PI);
        const double s = z1 + (m2 - m1); // the score at analysis 2 has sd sqrt(3) about this
        const double up = 0.5 * std::erfc(-((s - b2 * 2.0) / std::sqrt(3.0)) / std::sqrt(2.0));
        const double down = 0.5 * std::erfc(-((-b2 * 2.0 - s) / std::sqrt(3.0)) / std::sqrt(2.0));
        second += density * (up + down) * h;
    }
    EXPECT_NEAR(crossing.At(0), 0.5 * std::erfc((b1 - m1) / std::sqrt(2.0)) + 0.5 * std::erfc((b1 + m1) / std::sqrt(2.0)),
                1e-12);
    EXPECT_NEAR(crossing.At(1), second, 1e-7);
}

tTrialSetup Design()
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 300},
                                           {tParam::RandomizedND, 300},
                                           {tParam::RecruitmentPeriod, 365},
                                           {tParam::RelativeRisk, 0.7},
                                           {tParam::MaximumTrialLength, 1460},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, 0.73}}));
}

TEST(SequentialDesign, OneAnalysisIsTheFixedDesign)
{
    const tLogRankPath path = PathOf(Design());
    const tSequentialDesign fixed = Design(path, {}, 0.05, tSpending{});
    ASSERT_EQ(fixed.analyses.size(), 1u);
    EXPECT_NEAR(fixed.power, fixed.fixedPower, 1e-9);
    EXPECT_EQ(fixed.expectedLength, 1460.0);
    const tSequentialDesign three = Design(path, {true, {0.4, 0.7}}, 0.05, tSpending{});
    ASSERT_EQ(three.analyses.size(), 3u);
    EXPECT_LT(three.power, three.fixedPower);
    EXPECT_GT(three.power, three.fixedPower - 0.02) << "O'Brien-Fleming costs little power";
    EXPECT_LT(three.expectedLength, 1460.0);
    EXPECT_NEAR(three.analyses.back().cumulativePower, three.power, 1e-12);
    double stops = 0.0;
    for (const tAnalysis &a : three.analyses)
        stops += a.stopProbability;
    EXPECT_NEAR(stops, 1.0, 1e-12);
    EXPECT_GE(three.analyses[0].informationFraction, 0.4);
}

TEST(SequentialDesign, BadPlacementsAreRefusedWithTheirCause)
{
    const tLogRankPath path = PathOf(Design());
    const struct {
        tInterimPlacement placement;
        const char *cause;
    } cases[] = {
        {{false, {700, 500}}, "increasing days"},
        {{false, {1460}}, "whole number from 1 to 1459"},
        {{false, {2.5}}, "whole number"},
        {{true, {0.0}}, "strictly between 0 and 1"},
        {{true, {0.5, 0.5}}, "increasing days"},
        {{false, {1}}, "no information"},
        {{false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, "at most 10 analyses"},
    };
    for (const auto &c : cases)
        EXPECT_NE(ErrorOf([&] { Design(path, c.placement, 0.05, tSpending{}); }).find(c.cause), std::string::npos)
            << c.cause << ": " << ErrorOf([&] { Design(path, c.placement, 0.05, tSpending{}); });
}

// The sequential solve straddles the target: m reaches it, m - 1 does not,
// each confirmed by a design computed afresh.
TEST(SequentialDesign, SampleSizeStraddlesTheTarget)
{
    const tTrialSetup setup = Design();
    const tInterimPlacement placement{true, {0.5}};
    const auto solution = SolveSequentialSampleSize(setup, placement, 0.05, 0.8, tSpending{}, [] { return true; });
    ASSERT_TRUE(solution && solution->reachable && solution->below);
    const auto powerAt = [&](int32_t od, int32_t nd) {
        tTrialSetup design = setup;
        design.RandomizedOD = od;
        design.RandomizedND = nd;
        return Design(PathOf(design), placement, 0.05, tSpending{}).power;
    };
    EXPECT_GE(powerAt(solution->at.RandomizedOD, solution->at.RandomizedND), 0.8);
    EXPECT_LT(powerAt(solution->below->RandomizedOD, solution->below->RandomizedND), 0.8);
    EXPECT_EQ(solution->below->RandomizedOD, solution->at.RandomizedOD - 1);
    // A little more than the fixed design's 306.
    EXPECT_GT(solution->at.RandomizedOD, 306);
    EXPECT_LT(solution->at.RandomizedOD, 330);
}

// The best interim day keeps the target at the smallest expected length: no
// other day does better, as a scan of every day shows.
TEST(SequentialDesign, BestInterimAgainstAScanOfEveryDay)
{
    tTrialSetup setup = Design();
    setup.RandomizedOD = setup.RandomizedND = 360;
    const tLogRankPath path = PathOf(setup);
    const auto best = BestInterim(path, 0.05, 0.8, tSpending{});
    ASSERT_TRUE(best && best->keepsTarget);
    for (int32_t day = 1; day < 1460; ++day) {
        try {
            const tSequentialDesign design = DesignAt(path, {day, 1460}, 0.05, tSpending{});
            if (design.power >= 0.8)
                EXPECT_GE(design.expectedLength, best->expectedLength - 1e-9) << day;
        } catch (const tError &) {
        }
    }
    const tSequentialDesign at = DesignAt(path, {best->length, 1460}, 0.05, tSpending{});
    EXPECT_NEAR(at.power, best->power, 1e-12);
    EXPECT_NEAR(at.expectedLength, best->expectedLength, 1e-9);
}

} // namespace
