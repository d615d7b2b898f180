// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "ReferenceTrial.h"
#include "model/Error.h"
#include "sim/LogTexts.h"
#include "sim/Statistics.h"
#include "sim/TrialSweep.h"

#include "ErrorOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

tDayOfParticipation Day(double ndStart, double ndDied, double ndCensored, double odStart, double odDied,
                        double odCensored)
{
    tDayOfParticipation day;
    day.arm[ND] = {ndStart, ndDied, ndCensored};
    day.arm[OD] = {odStart, odDied, odCensored};
    return day;
}

TEST(Statistics, WorkedExampleWithWholeNumbers)
{
    const tLedger ledger = {Day(10, 1, 0, 10, 2, 0), Day(9, 1, 8, 8, 2, 6), Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(ledger, 2);
    EXPECT_DOUBLE_EQ(gehan.W, 10.0);
    EXPECT_NEAR(gehan.SD, std::sqrt((36.0 + 588 + 1110) * 100 / 380), 1e-12);
    EXPECT_NEAR(gehan.SD, 21.3615, 5e-5);
    EXPECT_NEAR(gehan.Z, 0.4681, 5e-5);
    EXPECT_DOUBLE_EQ(gehan.totalDeaths, 6.0);
    const auto logRank = ComputeLogRank(ledger, 2);
    EXPECT_NEAR(logRank.Z, 0.9454, 5e-5);
    EXPECT_EQ(logtext::ResultLine(false, 2, gehan, logRank), "   2         6            10     0.468     0.945");
    EXPECT_EQ(logtext::ResultLine(true, 2, gehan, logRank),
              "Gehan's W = 10.0, SD(W) 21.36, Z(W) = 0.47, Z(log-rank) = 0.95");
}

TEST(Statistics, WorkedExampleFromTheSimulatedLedger)
{
    const tLedger ledger = {Day(10, 0.05, 0, 10, 0.1, 0), Day(9.95, 0.04975, 9.90025, 9.9, 0.099, 9.801),
                            Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(ledger, 2);
    EXPECT_NEAR(gehan.W, 0.5, 1e-12);
    EXPECT_NEAR(gehan.SD, 5.5659, 5e-5);
    EXPECT_NEAR(gehan.Z, 0.0898, 5e-5);
    EXPECT_NEAR(ComputeLogRank(ledger, 2).Z, 0.1783, 5e-5);
    EXPECT_DOUBLE_EQ(gehan.totalDeaths, 0.29875);
}

TEST(Statistics, GuardsGiveZeroWithoutErrors)
{
    const tLedger noDeaths = {Day(10, 0, 0, 10, 0, 0), Day(10, 0, 10, 10, 0, 10), Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(noDeaths, 2);
    EXPECT_EQ(gehan.W, 0.0);
    EXPECT_EQ(gehan.SD, 0.0);
    EXPECT_EQ(gehan.Z, 0.0);
    EXPECT_EQ(ComputeLogRank(noDeaths, 2).Z, 0.0);
    // A one-day trial compares its deaths with nobody: W = 0.
    EXPECT_EQ(ComputeGehan({Day(10, 1, 9, 10, 2, 8), Day(0, 0, 0, 0, 0, 0)}, 1).Z, 0.0);
    // Fewer than two subjects at risk end the log-rank sums.
    const tLedger thin = {Day(10, 1, 0, 10, 2, 0), Day(0.9, 0.1, 0, 1.0, 0.3, 0), Day(0, 0, 0, 0, 0, 0)};
    EXPECT_DOUBLE_EQ(ComputeLogRank(thin, 2).deaths, 3.0);
}

TEST(Statistics, OneSubjectAtRiskEndsTheLogRankSumsWithoutError)
{
    // Exactly one at risk, and just above one, where (n - d) / (n - 1) would
    // explode: neither day is used.
    for (const double n : {1.0, 1.00005, 1.9999}) {
        const tLedger ledger = {Day(10, 1, 0, 10, 2, 0), Day(n / 2, 0.1, 0, n / 2, 0.2, 0), Day(0, 0, 0, 0, 0, 0)};
        const tLedger firstDayOnly = {Day(10, 1, 0, 10, 2, 0), Day(0, 0, 0, 0, 0, 0)};
        EXPECT_EQ(ComputeLogRank(ledger, 2).Z, ComputeLogRank(firstDayOnly, 1).Z) << n;
        EXPECT_DOUBLE_EQ(ComputeLogRank(ledger, 2).deaths, 3.0) << n;
    }
    // Two at risk is still a comparison: 1 - 1/2 of a death in OD expected.
    const tLedger two = {Day(1, 0, 0, 1, 1, 0), Day(0, 0, 0, 0, 0, 0)};
    EXPECT_NEAR(ComputeLogRank(two, 1).Z, 0.5 / std::sqrt(0.25), 1e-12);
}

TEST(Statistics, GehanCountsOnlyTheSubjectsWhoHaveEntered)
{
    // Fewer than two entered: nothing to compare, no error, deaths still counted.
    for (const auto &[nd, od] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{-5.0, 5.0}}) {
        const tLedger ledger = {Day(nd, 0.25, 0, od, 0.25, 0), Day(0, 0, 0, 0, 0, 0)};
        const auto gehan = ComputeGehan(ledger, 1);
        EXPECT_EQ(gehan.W, 0.0);
        EXPECT_EQ(gehan.SD, 0.0);
        EXPECT_EQ(gehan.Z, 0.0);
        EXPECT_DOUBLE_EQ(gehan.totalDeaths, 0.5);
    }
    // Arm sizes far beyond the configured range do not overflow.
    const tLedger big = {Day(100000, 10, 0, 100000, 20, 0), Day(99990, 0, 99990, 99980, 0, 99980),
                         Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(big, 2);
    EXPECT_GT(gehan.SD, 0.0);
    EXPECT_TRUE(std::isfinite(gehan.Z));
}

TEST(Statistics, OneSubjectAtRiskInASimulatedTrialIsNoError)
{
    // Only the one old-drug subject of day 11's cohort reaches day 355.
    const auto scenario = MakeScenario({{tParam::RandomizedND, 10}, {tParam::RandomizedOD, 11},
                                        {tParam::RecruitmentPeriod, 21}, {tParam::CensorAfter, 100000},
                                        {tParam::MaximumTrialLength, 365}});
    tSimulationState state;
    tCollectedLog log;
    tTrialRunner runner(scenario, state, log, [] {});
    runner.RunOneTrial();
    EXPECT_EQ(log.lines.back(), "Gehan's W = 0.0, SD(W) 0.00, Z(W) = 0.00, Z(log-rank) = 0.00");
}

// Z of every trial length 1..T of a design, from one sweep.
std::vector<std::pair<double, double>> ZByLength(const tTrialSetup &setup)
{
    tTrialSweep sweep(setup, setup.MaximumTrialLength);
    std::vector<std::pair<double, double>> z;
    for (int32_t n = 1; n <= setup.MaximumTrialLength; ++n) {
        sweep.SimulateTo(n);
        z.emplace_back(ComputeGehan(sweep.Ledger(), n).Z, ComputeLogRank(sweep.Ledger(), n).Z);
    }
    return z;
}

TEST(Statistics, LogRankZHasNoOneDayDipsWhereFewAreAtRisk)
{
    // Late days of participation are reached by a handful of early cohorts,
    // so the number at risk passes 1 and 2 at a different day for each
    // length. One more day of trial changes Z by a little, never by a dip.
    const auto z = ZByLength(tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 60},
                                                              {tParam::RandomizedND, 60},
                                                              {tParam::RecruitmentPeriod, 100},
                                                              {tParam::RelativeRisk, 0.6},
                                                              {tParam::MaximumTrialLength, 800},
                                                              {tParam::CensorAfter, 100000},
                                                              {tParam::HazardFinalMagnitude, 2.5}})));
    for (size_t n = 200; n < z.size(); ++n)
        EXPECT_NEAR(z[n].second, z[n - 1].second, 0.01) << "length " << n + 1;
}

TEST(Statistics, GehanJudgesATrialByTheSubjectsInIt)
{
    // 2000 per arm over 730 days, stopped at day 360: about half have entered.
    // The same trial recruited as exactly those subjects over 360 days has
    // nearly the same ledger, so it must give nearly the same Z(W); counting
    // the subjects still to come as survivors would halve it.
    const auto design = [](int32_t perArm, int32_t recruitment) {
        return MakeScenario({{tParam::RandomizedOD, perArm},
                             {tParam::RandomizedND, perArm},
                             {tParam::RecruitmentPeriod, recruitment},
                             {tParam::RelativeRisk, 0.6},
                             {tParam::MaximumTrialLength, 360},
                             {tParam::CensorAfter, 100000},
                             {tParam::HazardFinalMagnitude, 0.73}});
    };
    const tTrialSetup planned = tTrialSetup::From(design(2000, 730));
    tTrialSweep sweep(planned, 360);
    sweep.SimulateTo(360);
    const auto entered = static_cast<int32_t>(std::lround(sweep.Ledger()[0].arm[OD].start));
    EXPECT_EQ(entered, 986); // 2000/730 a day on days 1 to 360
    const double zPlanned = ComputeGehan(sweep.Ledger(), 360).Z;
    const double zEntered = ZByLength(tTrialSetup::From(design(entered, 360))).back().first;
    EXPECT_NEAR(zPlanned, zEntered, 0.02 * zEntered);
    EXPECT_GT(zPlanned, 2.0);
}

} // namespace

namespace {

// A delayed effect and the weighted test on a two-day trial worked by hand:
// 10 per arm in one cohort, a daily hazard of 0.01 (0.02 over the 2 days),
// relative risk 0.5 but 2.0
// on the first day of participation.
TEST(WeightedTest, TwoDaysByHand)
{
    const tScenario scenario = MakeScenario({{tParam::RandomizedOD, 10},
                                             {tParam::RandomizedND, 10},
                                             {tParam::RelativeRisk, 0.5},
                                             {tParam::MaximumTrialLength, 2},
                                             {tParam::CensorAfter, 100000},
                                             {tParam::HazardFinalMagnitude, 0.02}});
    tTrialSetup setup = tTrialSetup::From(scenario);
    setup.effect = {1, 2.0};
    setup.early_ = {2.0, 1.0};
    tTrialSweep sweep(setup, 2);
    sweep.SimulateTo(2);
    const tLedger &ledger = sweep.Ledger();
    EXPECT_NEAR(ledger[0].arm[ND].died, 0.01 * 10 * 2.0, 1e-12) << "the early relative risk on day 1";
    EXPECT_NEAR(ledger[0].arm[OD].died, 0.1, 1e-12);
    EXPECT_NEAR(ledger[1].arm[ND].start, 9.8, 1e-12);
    EXPECT_NEAR(ledger[1].arm[ND].died, 0.01 * 9.8 * 0.5, 1e-12) << "the relative risk after the delay";

    // G(0, 1): day 1 weighs (1 - S(1-))^1 = 0; day 2 weighs 1 - 0.3 / 20.
    const double n2 = 9.8 + 9.9, d2 = 0.049 + 0.099, p2 = 9.9 / n2, w2 = 0.3 / 20;
    const double U = w2 * (0.099 - p2 * d2);
    const double V = w2 * w2 * d2 * p2 * (1 - p2) * (n2 - d2) / (n2 - 1);
    const tLogRankResult fh = ComputeFlemingHarrington(ledger, 2, {0.0, 1.0});
    EXPECT_NEAR(fh.U, U, 1e-12);
    EXPECT_NEAR(fh.V, V, 1e-14);
    EXPECT_NEAR(fh.Z, U / std::sqrt(V), 1e-9);
    // G(1, 0) weighs day 1 by 1 and day 2 by S = 0.985.
    const double n1 = 20, d1 = 0.3, p1 = 0.5;
    const double U10 = (0.1 - p1 * d1) + (1 - w2) * (0.099 - p2 * d2);
    const double V10 = d1 * p1 * (1 - p1) * (n1 - d1) / (n1 - 1) +
                       (1 - w2) * (1 - w2) * d2 * p2 * (1 - p2) * (n2 - d2) / (n2 - 1);
    EXPECT_NEAR(ComputeFlemingHarrington(ledger, 2, {1.0, 0.0}).Z, U10 / std::sqrt(V10), 1e-9);
}

// G(0, 0) is the log-rank test, to the bit, on every length of a search.
TEST(WeightedTest, UnweightedIsTheLogRankTest)
{
    const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 200},
                                                              {tParam::RandomizedND, 150},
                                                              {tParam::RecruitmentPeriod, 100},
                                                              {tParam::RelativeRisk, 0.6},
                                                              {tParam::MaximumTrialLength, 400},
                                                              {tParam::CensorAfter, 300},
                                                              {tParam::HazardFinalMagnitude, 1.5}}));
    tTrialSweep sweep(setup, 400);
    for (int32_t n = 1; n <= 400; ++n) {
        sweep.SimulateTo(n);
        ASSERT_EQ(ComputeFlemingHarrington(sweep.Ledger(), n, {0.0, 0.0}).Z, ComputeLogRank(sweep.Ledger(), n).Z) << n;
    }
}

} // namespace
