// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "sim/Power.h"
#include "sim/GrowingArms.h"
#include "sim/SampleSize.h"
#include "sim/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Expected values from an independent normal distribution (Python's
// statistics.NormalDist).
TEST(Power, FromZAgainstAnIndependentNormal)
{
    const struct {
        double z, alpha, power;
    } cases[] = {
        {1.96, 0.05, 0.5000586491909869}, {2.8, 0.05, 0.7995568714356516}, {0.0, 0.05, 0.050000000000000044},
        {-2.8, 0.05, 0.7995568714356516}, {3.0, 0.01, 0.6642793473059214}, {1.0, 0.5, 0.6746197303569024},
        {5.0, 0.0001, 0.8663729181048268},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(PowerFromZ(c.z, c.alpha), c.power, 1e-12) << c.z << " " << c.alpha;
}

tTrialRow Row(int32_t length, double ZW, double ZLogRank)
{
    tTrialRow row;
    row.length = length;
    row.ZW = ZW;
    row.ZLogRank = ZLogRank;
    return row;
}

TEST(Power, FirstLengthReachingTheTarget)
{
    const std::vector<tTrialRow> rows = {Row(1, 1.0, 0.5), Row(2, 2.9, 1.0), Row(3, 3.0, 3.1)};
    EXPECT_EQ(ReadLengths(rows, tTest::Gehan, {0.05}, 0.8).firstReaching(), 2);
    EXPECT_EQ(ReadLengths(rows, tTest::LogRank, {0.05}, 0.8).firstReaching(), 3);
    EXPECT_EQ(ReadLengths(rows, tTest::LogRank, {0.05}, 0.99).firstReaching(), std::nullopt);
}

// Hand calculations with Phi from the error function: one-sided c = 1.959964
// at 0.025 and 1.644854 at 0.05, two-sided 1.959964 at 0.05. Against a
// margin the log-rank statistic is the row's score test at that margin; a
// row formed for another margin gives none. A spread makes each side's
// chance Phi((z - c) / s(c)), s(c)^2 = (varU - c covUV / sqrt(V) + c^2 varV /
// (4 V)) / V.
TEST(Power, OneSidedAndNonInferiorityReadings)
{
    tTrialRow row;
    row.ZW = 0.5;        // |W| / SD
    row.ZWSigned = -0.5; // the old drug ahead
    row.ZLogRank = 1.2;
    row.V = 100.0;
    row.ZFH = 2.9;
    row.margin = 1.3;
    row.ZMargin = 1.2 + std::log(1.3) * 10.0;
    struct tCase {
        tPowerRule rule;
        tTest test;
        double power; // NaN: no form under the rule
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const tCase cases[] = {
        {{0.025, 1, 1.0}, tTest::Gehan, 0.006947547944716359},
        {{0.05, 1, 1.0}, tTest::FlemingHarrington, 0.8952871855761564},
        {{0.025, 1, 1.3}, tTest::LogRank, 0.9688165780413018},
        {{0.025, 1, 1.2}, tTest::LogRank, none}, // the row's margin is 1.3
        {{0.025, 1, 1.3}, tTest::Gehan, none},
        {{0.025, 1, 1.3}, tTest::FlemingHarrington, none},
    };
    for (const tCase &c : cases) {
        const double power = tPowerReader(c.rule).Power(row, c.test);
        if (std::isnan(c.power))
            EXPECT_TRUE(std::isnan(power));
        else
            EXPECT_NEAR(power, c.power, 1e-12) << static_cast<int>(c.test);
    }
    // Two-sided readings without a spread are those the program always gave.
    EXPECT_EQ(tPowerReader({0.05}).Power(row, tTest::Gehan), PowerFromZ(0.5, 0.05));
    EXPECT_EQ(tPowerReader({0.05}).Power(0.0), 0.05) << "the level itself at Z = 0";
    EXPECT_TRUE(tPowerReader({0.025, 1, 1.0}).Rejects(1.97));
    EXPECT_FALSE(tPowerReader({0.025, 1, 1.0}).Rejects(-3.0));
    EXPECT_TRUE(tPowerReader({0.05}).Rejects(-3.0));

    // V 100, varU 64, covUV 40, varV 900: s(1.959964) = 0.8050058 and
    // s(-1.959964) = 0.8971240 (Python's statistics.NormalDist); at Z = -2.5
    // two-sided power is Phi((-2.5 - c) / s(c)) + Phi((2.5 - c) / s(-c)).
    const tSpread spread{100.0, 64.0, 40.0, 900.0};
    EXPECT_NEAR(spread.Sd(1.959963984540054), 0.805005754068886, 1e-9);
    EXPECT_NEAR(spread.Sd(-1.959963984540054), 0.8971239506596733, 1e-9);
    EXPECT_NEAR(tPowerReader({0.025, 1, 1.0}).Power(2.5, spread), 0.7488411254130712, 1e-9);
    EXPECT_NEAR(tPowerReader({0.05}).Power(-2.5, spread), 0.7264008509313666, 1e-9);
    EXPECT_EQ(tSpread{}.Sd(1.96), 1.0) << "not formed: unit variance";
}

tTrialSetup ConstantHazardDesign(double relativeRisk)
{
    // A daily hazard of 0.0005 (0.73 over the 1460 days), recruitment over a
    // year, no switches and no losses.
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 300},
                                           {tParam::RandomizedND, 300},
                                           {tParam::RecruitmentPeriod, 365},
                                           {tParam::RelativeRisk, relativeRisk},
                                           {tParam::MaximumTrialLength, 1460},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, 0.73}}));
}

tDesignPoint Rerun(const tTrialSetup &base, int32_t od, int32_t nd, tTest test, double alpha)
{
    tTrialSetup setup = base;
    setup.RandomizedOD = od;
    setup.RandomizedND = nd;
    tTrialSweep sweep(setup, setup.MaximumTrialLength);
    sweep.SimulateTo(setup.MaximumTrialLength);
    const int32_t T = setup.MaximumTrialLength;
    if (test == tTest::Gehan) {
        const double z = ComputeGehan(sweep.Ledger(), T).Z;
        return {od, nd, T, z, PowerFromZ(z, alpha), 0.0, {}};
    }
    const tLogRankResult logRank = ComputeLogRank(sweep.Ledger(), T);
    return {od, nd, T, logRank.Z, tPowerReader({alpha}).Power(logRank.Z, logRank.spread), 0.0, logRank.spread};
}

// The arms found reach the target and the arms one smaller do not, each
// confirmed by a trial simulated afresh.
TEST(SampleSize, SolutionStraddlesTheTarget)
{
    const tTrialSetup setup = ConstantHazardDesign(0.7);
    const auto solution = SolveSampleSize(setup, {0.05}, 0.8, [] { return true; });
    ASSERT_TRUE(solution);
    for (const tTest test : {tTest::Gehan, tTest::LogRank}) {
        const tSampleSizeResult &result = test == tTest::Gehan ? solution->gehan : solution->logRank;
        ASSERT_TRUE(result.reachable);
        ASSERT_TRUE(result.below);
        EXPECT_EQ(result.at.RandomizedND, result.at.RandomizedOD) << "the arms keep their ratio";
        EXPECT_EQ(result.below->RandomizedOD, result.at.RandomizedOD - 1);
        const tDesignPoint at = Rerun(setup, result.at.RandomizedOD, result.at.RandomizedND, test, 0.05);
        const tDesignPoint below = Rerun(setup, result.below->RandomizedOD, result.below->RandomizedND, test, 0.05);
        EXPECT_GE(at.power, 0.8);
        EXPECT_LT(below.power, 0.8);
        EXPECT_EQ(at.Z, result.at.Z);
    }
    // Schoenfeld's events for a constant hazard ratio, 4 (z₀.₉₇₅ + z₀.₈)² / ln(0.7)²,
    // about 247: the log-rank design needs close to that many.
    const double schoenfeld = 4 * std::pow(1.959963984540054 + 0.8416212335729143, 2) / std::pow(std::log(0.7), 2);
    EXPECT_NEAR(solution->logRank.at.deaths / schoenfeld, 1.0, 0.1);
}

// Non-inferiority against a margin of 1.3, one-sided at 0.025, of two equal
// drugs: the answer reaches the target and one subject fewer does not, each
// read from a fresh trial's score test at the margin, and the events are
// close to Schoenfeld's 4 (z.975 + z.8)^2 / ln(1.3)^2.
// Gehan's test has no margin form and is not solved.
TEST(SampleSize, NonInferioritySolveStraddlesTheTarget)
{
    const tTrialSetup setup = ConstantHazardDesign(1.0);
    const tPowerRule rule{0.025, 1, 1.3};
    const auto solution = SolveSampleSize(setup, rule, 0.8, [] { return true; });
    ASSERT_TRUE(solution);
    EXPECT_FALSE(solution->gehan.reachable);
    ASSERT_TRUE(solution->logRank.reachable);
    ASSERT_TRUE(solution->logRank.below);
    const auto handPower = [&](int32_t m) {
        tTrialSetup arms = setup;
        arms.RandomizedOD = arms.RandomizedND = m;
        tTrialSweep sweep(arms, arms.MaximumTrialLength);
        sweep.SimulateTo(arms.MaximumTrialLength);
        const tLogRankResult r = ComputeLogRank(sweep.Ledger(), arms.MaximumTrialLength, 1.3);
        return tPowerReader(rule).Power(r.Z, r.spread);
    };
    const int32_t m = solution->logRank.at.RandomizedOD;
    EXPECT_GE(handPower(m), 0.8);
    EXPECT_LT(handPower(m - 1), 0.8);
    EXPECT_NEAR(solution->logRank.at.power, handPower(m), 1e-12);
    const double schoenfeld = 4 * std::pow(1.959963984540054 + 0.8416212335729143, 2) / std::pow(std::log(1.3), 2);
    EXPECT_NEAR(solution->logRank.at.deaths / schoenfeld, 1.0, 0.1);
    EXPECT_NE(SampleSizeLines(*solution, 0.8).front().find("no non-inferiority form"), std::string::npos);
}

// Whole-number daily shares of the recruitment make power dip as the arms
// grow. The answer is the
// first m of a scan of every arm size, simulated afresh, whatever the arms
// the search starts from.
TEST(SampleSize, TheAnswerIsTheSmallestOfABruteForceScan)
{
    const struct {
        int32_t recruitment, maximum, od, nd;
        double relativeRisk, finalMagnitude, target;
    } designs[] = {
        {365, 200, 200, 200, 0.5, 1.0, 0.9405},
        {365, 200, 300, 300, 0.5, 1.0, 0.9405},
        // Unequal arms, where rounding the new-drug arm adds to the dips;
        // halving alone answers 870, 864 and 351 here.
        {282, 231, 322, 135, 0.678, 1.675, 0.8514},
        {218, 74, 486, 212, 0.611, 2.633, 0.6866},
        {187, 92, 486, 403, 0.623, 2.877, 0.672},
    };
    for (const auto &d : designs) {
        const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, d.od},
                                                                  {tParam::RandomizedND, d.nd},
                                                                  {tParam::RecruitmentPeriod, d.recruitment},
                                                                  {tParam::RelativeRisk, d.relativeRisk},
                                                                  {tParam::MaximumTrialLength, d.maximum},
                                                                  {tParam::CensorAfter, 100000},
                                                                  {tParam::HazardFinalMagnitude, d.finalMagnitude}}));
        const auto solution = SolveSampleSize(setup, {0.05}, d.target, [] { return true; });
        ASSERT_TRUE(solution);
        for (const tTest test : {tTest::Gehan, tTest::LogRank}) {
            const tSampleSizeResult &result = test == tTest::Gehan ? solution->gehan : solution->logRank;
            ASSERT_TRUE(result.reachable);
            int32_t first = 0;
            for (int32_t m = 1; first == 0; ++m) {
                const auto n = static_cast<int32_t>(NewDrugArmFor(m, d.od, d.nd));
                if (Rerun(setup, m, n, test, 0.05).power >= d.target)
                    first = m;
            }
            EXPECT_EQ(result.at.RandomizedOD, first) << d.od << " " << (test == tTest::Gehan ? "Gehan" : "log-rank");
            ASSERT_TRUE(result.below);
            EXPECT_LT(result.below->power, d.target);
        }
    }
}

// One-sided, and one-sided against a margin, the answer is still the first m
// of a scan of every arm size, each simulated afresh: Phi(Z - c) with Gehan's
// signed W / SD, c = 1.959964 at one-sided 0.025, and the log-rank score
// test at the margin read with its spread.
TEST(SampleSize, OneSidedAnswersAreTheSmallestOfABruteForceScan)
{
    const struct {
        int32_t recruitment, maximum, od, nd;
        double relativeRisk, finalMagnitude;
    } designs[] = {{282, 231, 322, 135, 0.678, 1.675}, {218, 74, 486, 212, 0.611, 2.633}};
    const auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double c = 1.959963984540054;
    for (const auto &d : designs) {
        const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, d.od},
                                                                  {tParam::RandomizedND, d.nd},
                                                                  {tParam::RecruitmentPeriod, d.recruitment},
                                                                  {tParam::RelativeRisk, d.relativeRisk},
                                                                  {tParam::MaximumTrialLength, d.maximum},
                                                                  {tParam::CensorAfter, 100000},
                                                                  {tParam::HazardFinalMagnitude, d.finalMagnitude}}));
        for (const double margin : {1.0, 1.2}) {
            const auto solution = SolveSampleSize(setup, {0.025, 1, margin}, 0.85, [] { return true; });
            ASSERT_TRUE(solution);
            for (const tTest test : {tTest::Gehan, tTest::LogRank}) {
                if (margin != 1.0 && test == tTest::Gehan)
                    continue; // no margin form: not solved
                const tSampleSizeResult &result = test == tTest::Gehan ? solution->gehan : solution->logRank;
                ASSERT_TRUE(result.reachable);
                const auto handPower = [&](int32_t m) {
                    tTrialSetup arms = setup;
                    arms.RandomizedOD = m;
                    arms.RandomizedND = static_cast<int32_t>(NewDrugArmFor(m, d.od, d.nd));
                    tTrialSweep sweep(arms, arms.MaximumTrialLength);
                    sweep.SimulateTo(arms.MaximumTrialLength);
                    const int32_t T = arms.MaximumTrialLength;
                    if (test == tTest::Gehan)
                        return phi(ComputeGehan(sweep.Ledger(), T).signedZ - c);
                    const tLogRankResult r = ComputeLogRank(sweep.Ledger(), T, margin);
                    return tPowerReader({0.025, 1, margin}).Power(r.Z, r.spread);
                };
                int32_t first = 0;
                for (int32_t m = 1; first == 0; ++m)
                    if (handPower(m) >= 0.85)
                        first = m;
                EXPECT_EQ(result.at.RandomizedOD, first) << d.od << " margin " << margin << " test " << int(test);
                EXPECT_NEAR(result.at.power, handPower(first), 1e-12);
            }
        }
    }
}

// A grown ledger is the simulated trial's ledger summed in another order:
// its statistics agree to rounding, far inside the margin the solve allows
// them, with drop-in (grown subject by subject) and without (one trajectory
// for every entry day), for arms grown in steps and, without drop-in, in any
// order.
TEST(SampleSize, GrownLedgersAgreeWithSimulatedTrials)
{
    for (const auto &[dropIn, pace] : {std::pair{0.0, ""}, std::pair{0.3, ""}, std::pair{0.0, "1:10,3"},
                                       std::pair{0.3, "1:10,3"}}) {
        tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 100},
                                                                  {tParam::RandomizedND, 150},
                                                                  {tParam::RecruitmentPeriod, 37},
                                                                  {tParam::RelativeRisk, 0.7},
                                                                  {tParam::MaximumTrialLength, 300},
                                                                  {tParam::CensorAfter, 120},
                                                                  {tParam::HazardFinalMagnitude, 1.5},
                                                                  {tParam::DropInMagnitude, dropIn},
                                                                  {tParam::DropInSteepness, 0.01},
                                                                  {tParam::LTFUMagnitude, 0.2}}));
        setup.pace = *tRecruitmentPace::Parse(pace, nullptr);
        tGrowingArms arms(setup, 300);
        EXPECT_EQ(arms.calendarFree(), dropIn == 0.0);
        for (const int32_t m : {1, 5, 36, 37, 38, 80, 111, 500}) {
            const int32_t n = static_cast<int32_t>(NewDrugArmFor(m, 100, 150));
            const tLedger &grown = arms.LedgerFor(m, n);
            for (const tTest test : {tTest::Gehan, tTest::LogRank}) {
                const double z = test == tTest::Gehan ? ComputeGehan(grown, 300).Z : ComputeLogRank(grown, 300).Z;
                const double simulated = Rerun(setup, m, n, test, 0.05).Z;
                EXPECT_NEAR(z, simulated, 1e-11 * std::max(1.0, std::fabs(simulated)))
                    << "drop-in " << dropIn << ", pace '" << pace << "', m " << m;
            }
        }
        if (!arms.calendarFree())
            continue;
        const tLedger &back = arms.LedgerFor(7, NewDrugArmFor(7, 100, 150));
        EXPECT_NEAR(ComputeLogRank(back, 300).Z, Rerun(setup, 7, 10, tTest::LogRank, 0.05).Z, 1e-11);
    }
}

TEST(SampleSize, UnequalArmsKeepTheirRatio)
{
    EXPECT_EQ(NewDrugArmFor(100, 300, 600), 200);
    EXPECT_EQ(NewDrugArmFor(3, 300, 100), 1);
    EXPECT_EQ(NewDrugArmFor(1, 300, 100), 1) << "at least one subject";
    EXPECT_EQ(NewDrugArmFor(5, 2, 3), 8) << "7.5 rounds to the nearest even whole number";
}

TEST(SampleSize, NoEffectIsUnreachableAndAStopEndsTheSearch)
{
    const auto none = SolveSampleSize(ConstantHazardDesign(1.0), {0.05}, 0.8, [] { return true; });
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->gehan.reachable);
    EXPECT_FALSE(none->logRank.reachable);
    EXPECT_EQ(none->logRank.at.RandomizedOD, kMaxArmForSampleSize);
    EXPECT_NE(SampleSizeLine(tTest::LogRank, none->logRank, {0.05}, 0.8).find("is not reached with up to 10000000"),
              std::string::npos);

    int runs = 0;
    EXPECT_FALSE(SolveSampleSize(ConstantHazardDesign(0.7), {0.05}, 0.8, [&] { return ++runs < 3; }));
}

} // namespace

namespace {

TEST(SampleSize, AFigureShortOfTheTargetNeverReadsAsReachingIt)
{
    tSampleSizeResult result;
    result.reachable = true;
    result.at = {306, 306, 1460, 2.806, 0.8006, 250, {}};
    result.below = tDesignPoint{305, 305, 1460, 2.801, 0.79996, 249, {}};
    EXPECT_EQ(SampleSizeLine(tTest::LogRank, result, {0.05}, 0.8),
              "log-rank method: 306 + 306 subjects (old drug + new drug) give power 80.1 % at two-sided level 0.05 "
              "(Z 2.806, 250 events) in a 1460-day trial; 305 + 305 give 79.996 %.");
}

} // namespace

namespace {

// A power just short of its target reads short of it, one just reaching it
// reads as reaching it, and the target shows its own decimals.
TEST(Power, PercentsNeverContradictTheTarget)
{
    const struct {
        double power, target;
        const char *shown, *targetShown;
    } cases[] = {
        {0.79996, 0.8, "79.996 %", "80.0 %"},    {0.7999999, 0.8, "79.99999 %", "80.0 %"},
        {0.8, 0.8, "80.0 %", "80.0 %"},          {0.80004, 0.8, "80.0 %", "80.0 %"},
        {0.99989, 0.9999, "99.989 %", "99.99 %"}, {0.999949, 0.9999, "99.99 %", "99.99 %"},
        {0.94049, 0.9405, "94.049 %", "94.05 %"}, {0.9, 0.8, "90.0 %", "80.0 %"},
        {0.12, 0.8, "12.0 %", "80.0 %"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PowerPercent(c.power, c.target), c.shown) << c.power;
        EXPECT_EQ(TargetPercent(c.target), c.targetShown) << c.target;
    }
}

} // namespace
