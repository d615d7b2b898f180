// SPDX-License-Identifier: GPL-3.0-or-later
// How the log-rank statistic varies under a design's own hazards, and the
// power read with it, against the program's random trials of the same
// designs: a route that shares nothing with the delta method.
#include "TestScenario.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"
#include "sim/TestReading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct tArms {
    int32_t nd, od;
};

tTrialSetup Trial(tArms arms, double relativeRisk, double magnitude, int32_t recruitment, int32_t length,
                  int32_t censorAfter)
{
    tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, arms.od},
                                                        {tParam::RandomizedND, arms.nd},
                                                        {tParam::RecruitmentPeriod, recruitment},
                                                        {tParam::MaximumTrialLength, length},
                                                        {tParam::CensorAfter, censorAfter},
                                                        {tParam::HazardFinalMagnitude, magnitude}}));
    // Relative risks above 1 (a trial at a margin) are no input: set directly.
    setup.eventMultiplier[ND] = relativeRisk;
    return setup;
}

tLedger ExpectedLedger(const tTrialSetup &setup)
{
    tTrialSweep sweep(setup, setup.MaximumTrialLength);
    sweep.SimulateTo(setup.MaximumTrialLength);
    return sweep.Ledger();
}

// Random trials' rejections at one-sided 0.025.
double Rejected(const tTrialSetup &setup, const tPowerRule &rule, int64_t trials, uint64_t seed)
{
    tSimulationRequest request;
    request.seed = seed;
    request.last = trials;
    request.rule = rule;
    const auto counts = SimulateTrials(setup, request, 2);
    return static_cast<double>(counts->logRank.rejections) / static_cast<double>(trials);
}

// At a true relative risk equal to the margin, the score test at the margin
// is centred at 0 whatever the allocation, and rejects as often as the
// log-rank test of the same allocation does without an effect: in random
// trials within two standard errors of their difference. Z + log(M) sqrt(V),
// centred at the margin only with 1:1 allocation, rejected in 8.8 % of the
// trials at 3:1 with M 2 and in 0.5 % at 1:3. The log-rank test's own level
// is off under unequal allocation with some 200 deaths (3.0 % at 3:1, 2.2 %
// at 1:3 one-sided at 2.5 %, in random trials): the expected-value trial,
// read with its spread, says so within 0.3 points, and at 1:1 gives the level
// within 1e-3.
TEST(NonInferiority, TheScoreTestAtTheMarginHasTheLevelOfTheTestWithoutAnEffect)
{
    constexpr int64_t kTrials = 20'000;
    const double alpha = 0.025;
    for (const tArms arms : {tArms{100, 300}, tArms{200, 200}, tArms{300, 150}, tArms{300, 100}}) {
        const std::string allocation = std::to_string(arms.nd) + ":" + std::to_string(arms.od);
        const tTrialSetup null = Trial(arms, 1.0, 0.7, 100, 800, 700);
        const double level = Rejected(null, {alpha, 1, 1.0}, kTrials, 20261213);
        for (const double margin : {1.1, 1.5, 2.0}) {
            const tTrialSetup setup = Trial(arms, margin, 0.7, 100, 800, 700);
            const tPowerReader reader({alpha, 1, margin});
            const tTestReading reading = ReadTest(ExpectedLedger(setup), 800, tTest::LogRank, std::nullopt, reader);
            EXPECT_NEAR(reading.z, 0.0, 1e-9) << allocation << " M " << margin;
            const double rejected = Rejected(setup, reader.rule(), kTrials, 20261214);
            const double se = std::sqrt(level * (1 - level) / kTrials + rejected * (1 - rejected) / kTrials);
            EXPECT_NEAR(rejected, level, 2 * se) << allocation << " M " << margin;
            EXPECT_NEAR(reading.Power(reader), rejected, 0.003) << allocation << " M " << margin;
            if (arms.nd == arms.od) {
                EXPECT_NEAR(reading.Power(reader), alpha, 1e-3) << allocation << " M " << margin;
            }
        }
    }
}

// Without an effect a one-sided sequential design's level is read on its
// upper side whatever the sign of a score that is 0 give or take rounding:
// with O'Brien-Fleming's spending it lies within 0.2 points of the fixed
// design's level, which the test above holds to random trials, at 1:3 and
// 3:1 alike and wherever the interim stands (read on the lower side it was
// 1.8 % against 3.1 %).
TEST(AlternativeSpread, ASequentialLevelIsReadOnTheSideItRejects)
{
    for (const tArms arms : {tArms{100, 300}, tArms{300, 100}}) {
        const tTrialSetup null = Trial(arms, 1.0, 0.7, 100, 800, 700);
        const tLogRankPath path = PathOf(null);
        const tPowerReader reader({0.025, 1, 1.0});
        const double fixed = ReadTest(ExpectedLedger(null), 800, tTest::LogRank, std::nullopt, reader).Power(reader);
        tDesignTest test;
        test.sided = 1;
        for (const double at : {0.1, 0.5, 0.9}) {
            const tSequentialDesign design =
                Design(path, {true, {at}, false}, 0.025, tSpending{}, &path, test);
            EXPECT_NEAR(design.power, fixed, 0.002) << arms.nd << ":" << arms.od << " at " << at;
            EXPECT_NEAR(design.earlyEfficacyNull + design.analyses.back().efficacyStop, design.power, 1e-9);
        }
    }
}

// The spread of U and V that the delta method gives is that of random
// trials: U's variance, V's variance and their covariance within 6 %, on
// designs with a strong effect whose arms deplete unevenly.
TEST(AlternativeSpread, VariancesAgreeWithRandomTrials)
{
    for (const tArms arms : {tArms{300, 100}, tArms{100, 300}, tArms{200, 200}}) {
        const tTrialSetup setup = Trial(arms, 0.4, 1.5, 20, 300, 250);
        const tLogRankResult expected = ComputeLogRank(ExpectedLedger(setup), 300);
        constexpr int kTrials = 6000;
        double u = 0, v = 0, uu = 0, vv = 0, uv = 0;
        for (int k = 0; k < kTrials; ++k) {
            const tLogRankResult r = ComputeLogRank(RandomLedger(setup, 99, k), 300, 1.0, false);
            u += r.U, v += r.V, uu += r.U * r.U, vv += r.V * r.V, uv += r.U * r.V;
        }
        const double n = kTrials;
        const double varU = (uu - u * u / n) / (n - 1), varV = (vv - v * v / n) / (n - 1),
                     covUV = (uv - u * v / n) / (n - 1);
        const std::string allocation = std::to_string(arms.nd) + ":" + std::to_string(arms.od);
        EXPECT_NEAR(expected.spread.varU / varU, 1.0, 0.06) << allocation;
        EXPECT_NEAR(expected.spread.varV / varV, 1.0, 0.06) << allocation;
        EXPECT_NEAR(expected.spread.covUV / covUV, 1.0, 0.06) << allocation;
    }
}

// Power read with the spread against random trials, within 1.5 points, on
// strong effects at 3:1, 1:1 and 1:3 (new:old; Z's standard deviation runs
// from 0.83 to 1.18 there) and an ordinary design, 16000 trials each (a
// standard error below 0.4 points).
TEST(AlternativeSpread, PowerAgreesWithRandomTrials)
{
    const struct {
        tTrialSetup setup;
        const char *name;
    } designs[] = {
        {Trial({48, 16}, 0.3, 1.5, 10, 212, 182), "3:1, relative risk 0.3"},
        {Trial({24, 24}, 0.3, 1.5, 10, 212, 182), "1:1, relative risk 0.3"},
        {Trial({16, 48}, 0.3, 1.5, 10, 212, 182), "1:3, relative risk 0.3"},
        {Trial({300, 300}, 0.7, 0.73, 300, 1460, 100000), "300 + 300, relative risk 0.7"},
    };
    const tPowerReader reader({0.025, 1, 1.0});
    for (const auto &d : designs) {
        const int32_t T = d.setup.MaximumTrialLength;
        const tTestReading reading = ReadTest(ExpectedLedger(d.setup), T, tTest::LogRank, std::nullopt, reader);
        const double empirical = Rejected(d.setup, reader.rule(), 16'000, 7);
        EXPECT_NEAR(reading.Power(reader), empirical, 0.015) << d.name;
    }
}

} // namespace
