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
    // The crossing reads the far side (below -c, a chance of 1e-7 here) with
    // the spread of the near one.
    EXPECT_NEAR(fixed.power, fixed.fixedPower, 1e-6);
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
    // Every trial reaches the first analysis; each later one is reached by
    // those that did not stop for efficacy before it, and the efficacy stops
    // add up to the design's power.
    double reach = 1.0, efficacy = 0.0;
    for (const tAnalysis &a : three.analyses) {
        EXPECT_NEAR(a.reach, reach, 1e-12);
        reach -= a.efficacyStop;
        efficacy += a.efficacyStop;
    }
    EXPECT_NEAR(efficacy, three.power, 1e-12);
    EXPECT_NEAR(three.analyses.back().stopProbability, three.analyses.back().reach, 0.0);
    EXPECT_GE(three.analyses[0].informationFraction, 0.4);
}

// Without an effect the trial has more deaths than with one: the expected
// deaths under the null are of the trial without an effect, whose stops are
// rare, so they come close to that trial's final deaths and above the final
// deaths of the trial with the effect. A scenario without an effect is its
// own null: both expectations agree.
TEST(SequentialDesign, ExpectationsWithoutAnEffectAreOfTheTrialWithoutOne)
{
    const tTrialSetup setup = Design();
    const tLogRankPath path = PathOf(setup), nullPath = PathOf(NullSetupOf(setup));
    const tLogRankPath relativeRiskOne = PathOf(tTrialSetup::From(MakeScenario(
        {{tParam::RandomizedOD, 300}, {tParam::RandomizedND, 300}, {tParam::RecruitmentPeriod, 365},
         {tParam::RelativeRisk, 1.0}, {tParam::MaximumTrialLength, 1460}, {tParam::CensorAfter, 100000},
         {tParam::HazardFinalMagnitude, 0.73}})));
    EXPECT_EQ(nullPath.back().deaths, relativeRiskOne.back().deaths);
    const tSequentialDesign design = Design(path, {false, {560, 966}}, 0.05, tSpending{}, &nullPath);
    EXPECT_GT(design.expectedDeathsNull, path.back().deaths);
    EXPECT_LE(design.expectedDeathsNull, nullPath.back().deaths);
    EXPECT_GT(design.expectedDeathsNull, 0.97 * nullPath.back().deaths) << "stops without an effect are rare";
    EXPECT_GT(design.expectedLengthNull, 1440.0);

    // Up to the spread that the trial's own hazards give Z, within 1e-4 of
    // the variance without an effect here.
    const tSequentialDesign own = Design(relativeRiskOne, {false, {560, 966}}, 0.05, tSpending{}, &relativeRiskOne);
    EXPECT_NEAR(own.expectedDeathsNull / own.expectedDeaths, 1.0, 1e-3);
    EXPECT_NEAR(own.expectedLengthNull / own.expectedLength, 1.0, 1e-3);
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
        // Named as given, not rounded to 1.
        {{true, {0.9999999}}, "fraction 0.9999999 is reached only at the final analysis"},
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
    // A little more than the fixed design's arms.
    const auto fixed = SolveSampleSize(setup, {0.05}, 0.8, [] { return true; });
    ASSERT_TRUE(fixed && fixed->logRank.reachable);
    EXPECT_GT(solution->at.RandomizedOD, fixed->logRank.at.RandomizedOD);
    EXPECT_LT(solution->at.RandomizedOD, fixed->logRank.at.RandomizedOD * 1.08);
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
            if (design.power >= 0.8) {
                EXPECT_GE(design.expectedLength, best->expectedLength - 1e-9) << day;
            }
        } catch (const tError &) {
        }
    }
    const tSequentialDesign at = DesignAt(path, {best->length, 1460}, 0.05, tSpending{});
    EXPECT_NEAR(at.power, best->power, 1e-12);
    EXPECT_NEAR(at.expectedLength, best->expectedLength, 1e-9);
}

// Arms too small for the target: no day keeps it, the scan says so with the
// highest power any day gives, and the line names no day.
TEST(SequentialDesign, NoInterimDayKeepsAnUnreachableTarget)
{
    tTrialSetup setup = Design();
    setup.RandomizedOD = setup.RandomizedND = 290; // the fixed design gives 79 %
    const tLogRankPath path = PathOf(setup);
    const auto best = BestInterim(path, 0.05, 0.8, tSpending{});
    ASSERT_TRUE(best);
    EXPECT_FALSE(best->keepsTarget);
    double highest = 0.0;
    for (int32_t day = 1; day < 1460; day += 7) {
        try {
            highest = std::max(highest, DesignAt(path, {day, 1460}, 0.05, tSpending{}).power);
        } catch (const tError &) {
        }
    }
    EXPECT_LT(highest, 0.8);
    EXPECT_GE(best->power, highest - 1e-12);
    const std::string line = BestInterimLine(*best, 0.8);
    EXPECT_EQ(line.rfind("no interim day keeps the target power of 80.0 %", 0), 0u) << line;
    EXPECT_EQ(line.find("day " + std::to_string(best->length)), std::string::npos) << line;
}

} // namespace

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// P(|Z1| < b1, |Z2| >= b2) under the null for information I1 < I2, by a
// plain midpoint sum over Z1: an integral that does not share the program's
// grid.
double SecondCrossing(double I1, double I2, double b1, double b2)
{
    const int steps = 400000;
    const double h = 2 * b1 / steps, sd = std::sqrt(I2 - I1);
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        const double z1 = -b1 + (i + 0.5) * h;
        const double s = z1 * std::sqrt(I1);
        const double density = std::exp(-0.5 * z1 * z1) / std::sqrt(2 * M_PI);
        sum += density * (Phi((s - b2 * std::sqrt(I2)) / sd) + Phi((-b2 * std::sqrt(I2) - s) / sd)) * h;
    }
    return sum;
}

// Analyses a day apart: the second bound is the one whose crossing spends
// what is left of alpha, as an independent integral finds it, however close
// the analyses stand.
TEST(GroupSequential, CloseAnalysesKeepTheirLevel)
{
    for (const double increment : {0.5, 0.05, 0.003, 1e-4}) {
        const std::vector<double> information = {1.0, 1.0 + increment};
        const auto bounds = SpendingBounds(information, 0.05, tSpending{});
        const double first = 2.0 * Phi(-bounds[0]);
        EXPECT_NEAR(first + SecondCrossing(information[0], information[1], bounds[0], bounds[1]), 0.05, 1e-7)
            << "increment " << increment;
        const auto crossing = CrossingProbabilities(information, {0.0, 0.0}, bounds);
        EXPECT_NEAR(crossing.At(1), SecondCrossing(information[0], information[1], bounds[0], bounds[1]), 1e-8)
            << "increment " << increment;
    }
}

// Ten analyses on ten neighbouring days still spend alpha exactly: the null
// crossing of the last two agrees with a finer reckoning of the same design.
TEST(GroupSequential, TenNeighbouringAnalyses)
{
    std::vector<double> information;
    for (int k = 0; k < 10; ++k)
        information.push_back(100.0 + 0.15 * k);
    const auto bounds = SpendingBounds(information, 0.05, tSpending{tSpendingKind::Pocock, 0.0});
    const tCrossing crossing = CrossingProbabilities(information, std::vector<double>(10, 0.0), bounds);
    EXPECT_NEAR(crossing.Total(), 0.05, 1e-7);
    // The first two analyses alone, against the independent integral.
    const auto two = CrossingProbabilities({information[0], information[1]}, {0.0, 0.0}, {bounds[0], bounds[1]});
    EXPECT_NEAR(two.At(1), SecondCrossing(information[0], information[1], bounds[0], bounds[1]), 1e-8);
}

// Two neighbouring interims and a later final analysis: the density after
// the close pair keeps the first interim's cut nearly as a step, and the
// design still spends alpha exactly, by a nested midpoint sum that shares
// nothing with the program's grid.
TEST(GroupSequential, AClosePairBeforeALaterFinalAnalysis)
{
    const std::vector<double> information = {200.0, 200.3, 240.0};
    const auto b = SpendingBounds(information, 0.05, tSpending{});
    const double r1 = std::sqrt(information[0]), r2 = std::sqrt(information[1]), r3 = std::sqrt(information[2]);
    const double sd12 = std::sqrt(information[1] - information[0]), sd23 = std::sqrt(information[2] - information[1]);
    const int n1 = 3000, n2 = 3000;
    const double h1 = 2 * b[0] / n1, h2 = 2 * b[1] / n2;
    double total = 2.0 * Phi(-b[0]);
    for (int i = 0; i < n1; ++i) {
        const double z1 = -b[0] + (i + 0.5) * h1;
        const double f1 = std::exp(-0.5 * z1 * z1) / std::sqrt(2 * M_PI);
        const double s1 = z1 * r1;
        // Crossing at the second analysis, then at the third from inside.
        total += f1 * h1 * (Phi((s1 - b[1] * r2) / sd12) + Phi((-b[1] * r2 - s1) / sd12));
        for (int j = 0; j < n2; ++j) {
            const double z2 = -b[1] + (j + 0.5) * h2;
            const double s2 = z2 * r2;
            const double u = (s2 - s1) / sd12;
            if (std::fabs(u) > 9.0)
                continue;
            const double f2 = std::exp(-0.5 * u * u) / std::sqrt(2 * M_PI) * r2 / sd12;
            total += f1 * h1 * f2 * h2 * (Phi((s2 - b[2] * r3) / sd23) + Phi((-b[2] * r3 - s2) / sd23));
        }
    }
    EXPECT_NEAR(total, 0.05, 2e-6);
}

// Hwang-Shih-DeCani spending is continuous through gamma = 0, where it is
// linear, down to the smallest gamma a double holds.
TEST(Spending, HwangShihDeCaniNearZeroIsLinear)
{
    for (const double gamma : {1e-17, 1e-16, -1e-17, 5e-324, -5e-324, 1e-9, -1e-7, 9e-7, 2e-6}) {
        const tSpending spending{tSpendingKind::HwangShihDeCani, gamma};
        for (const double t : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            // The first-order term of the series bounds the distance from 0.05 t.
            EXPECT_NEAR(spending.Spent(t, 0.05), 0.05 * t, 0.05 * std::fabs(gamma) + 1e-15) << gamma << " at " << t;
        }
        const auto bounds = SpendingBounds({1.0, 2.0, 3.0}, 0.05, spending);
        const auto linear = SpendingBounds({1.0, 2.0, 3.0}, 0.05, tSpending{tSpendingKind::HwangShihDeCani, 0.0});
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(bounds[k], linear[k], 1e-5) << gamma;
    }
    // Either side of the switch to the series agrees.
    const tSpending below{tSpendingKind::HwangShihDeCani, 0.999999e-8}, above{tSpendingKind::HwangShihDeCani, 1.000001e-8};
    EXPECT_NEAR(below.Spent(0.3, 0.05), above.Spent(0.3, 0.05), 1e-15);
}

// Published two-sided boundaries at level 0.05 for five analyses at equal
// information (DeMets and Lan, 1994): Lan-DeMets Pocock type 2.438, 2.427,
// 2.410, 2.397, 2.386; O'Brien-Fleming type 4.877, 3.357, 2.680, 2.290,
// 2.031. And Hwang-Shih-DeCani with gamma -4 at thirds: 3.01, 2.55, 2.00,
// spending less early than gamma 1, and gamma 1 less than gamma 4.
TEST(Spending, PublishedBoundariesOfEachFamily)
{
    const std::vector<double> five = {1, 2, 3, 4, 5};
    const struct {
        tSpending spending;
        std::vector<double> bounds;
    } cases[] = {{{tSpendingKind::Pocock, 0.0}, {2.438, 2.427, 2.410, 2.397, 2.386}},
                 {{tSpendingKind::OBrienFleming, 0.0}, {4.877, 3.357, 2.680, 2.290, 2.031}}};
    for (const auto &c : cases) {
        const auto bounds = SpendingBounds(five, 0.05, c.spending);
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR(bounds[k], c.bounds[k], 2e-3) << c.spending.Name() << " analysis " << k + 1;
    }
    const auto hsd = SpendingBounds({1, 2, 3}, 0.05, tSpending{tSpendingKind::HwangShihDeCani, -4.0});
    EXPECT_NEAR(hsd[0], 3.01, 6e-3);
    EXPECT_NEAR(hsd[1], 2.55, 6e-3);
    EXPECT_NEAR(hsd[2], 2.00, 6e-3);
    const tSpending gentle{tSpendingKind::HwangShihDeCani, 1.0}, eager{tSpendingKind::HwangShihDeCani, 4.0};
    EXPECT_LT(tSpending({tSpendingKind::HwangShihDeCani, -4.0}).Spent(0.3, 0.05), gentle.Spent(0.3, 0.05));
    EXPECT_LT(gentle.Spent(0.3, 0.05), eager.Spent(0.3, 0.05));
    // gamma 4 spends 0.05 (1 - e^-1.2) / (1 - e^-4) by t = 0.3.
    EXPECT_NEAR(eager.Spent(0.3, 0.05), 0.05 * (1 - std::exp(-1.2)) / (1 - std::exp(-4.0)), 1e-15);
}

} // namespace
