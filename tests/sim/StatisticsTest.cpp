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
    const auto entered = static_cast<int32_t>(sweep.Ledger()[0].arm[OD].start);
    EXPECT_EQ(entered, 890); // 2 a day on days 1 to 190, 3 a day on days 191 to 360
    const double zPlanned = ComputeGehan(sweep.Ledger(), 360).Z;
    const double zEntered = ZByLength(tTrialSetup::From(design(entered, 360))).back().first;
    EXPECT_NEAR(zPlanned, zEntered, 0.02 * zEntered);
    EXPECT_GT(zPlanned, 2.0);
}

} // namespace
