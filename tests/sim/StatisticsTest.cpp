// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "ReferenceTrial.h"
#include "model/Error.h"
#include "sim/LogTexts.h"
#include "sim/Statistics.h"

#include "ErrorOf.h"

#include <gtest/gtest.h>

#include <cmath>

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
    const auto gehan = ComputeGehan(ledger, 2, 10, 10);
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
    const auto gehan = ComputeGehan(ledger, 2, 10, 10);
    EXPECT_NEAR(gehan.W, 0.5, 1e-12);
    EXPECT_NEAR(gehan.SD, 5.5659, 5e-5);
    EXPECT_NEAR(gehan.Z, 0.0898, 5e-5);
    EXPECT_NEAR(ComputeLogRank(ledger, 2).Z, 0.1783, 5e-5);
    EXPECT_DOUBLE_EQ(gehan.totalDeaths, 0.29875);
}

TEST(Statistics, GuardsGiveZeroWithoutErrors)
{
    const tLedger noDeaths = {Day(10, 0, 0, 10, 0, 0), Day(10, 0, 10, 10, 0, 10), Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(noDeaths, 2, 10, 10);
    EXPECT_EQ(gehan.W, 0.0);
    EXPECT_EQ(gehan.SD, 0.0);
    EXPECT_EQ(gehan.Z, 0.0);
    EXPECT_EQ(ComputeLogRank(noDeaths, 2).Z, 0.0);
    // A one-day trial compares its deaths with nobody: W = 0.
    EXPECT_EQ(ComputeGehan({Day(10, 1, 9, 10, 2, 8), Day(0, 0, 0, 0, 0, 0)}, 1, 10, 10).Z, 0.0);
    // Fewer than one subject at risk ends the log-rank sums.
    const tLedger thin = {Day(10, 1, 0, 10, 2, 0), Day(0.4, 0.1, 0, 0.5, 0.3, 0), Day(0, 0, 0, 0, 0, 0)};
    EXPECT_DOUBLE_EQ(ComputeLogRank(thin, 2).deaths, 3.0);
}

TEST(Statistics, ExactlyOneSubjectAtRiskFails)
{
    const tLedger noDeath = {Day(0, 0, 0, 1, 0, 1), Day(0, 0, 0, 0, 0, 0)};
    EXPECT_EQ(ErrorOf([&] { ComputeLogRank(noDeath, 1); }), msg::kFloatInvalid);
    const tLedger halves = {Day(0.5, 0.1, 0, 0.5, 0.1, 0), Day(0, 0, 0, 0, 0, 0)};
    EXPECT_EQ(ErrorOf([&] { ComputeLogRank(halves, 1); }), msg::kFloatDivideByZero);
}

TEST(Statistics, ArmSizesWithoutPairsFail)
{
    const tLedger ledger = {Day(0, 0, 0, 0, 0, 0)};
    EXPECT_EQ(ErrorOf([&] { ComputeGehan(ledger, 0, 1, 0); }), msg::kFloatInvalid);
    EXPECT_EQ(ErrorOf([&] { ComputeGehan(ledger, 0, -5, 5); }), msg::kFloatDivideByZero);
    // Arm sizes far beyond the configured range do not overflow.
    const tLedger big = {Day(100000, 10, 0, 100000, 20, 0), Day(99990, 0, 99990, 99980, 0, 99980),
                         Day(0, 0, 0, 0, 0, 0)};
    const auto gehan = ComputeGehan(big, 2, 100000, 100000);
    EXPECT_GT(gehan.SD, 0.0);
    EXPECT_TRUE(std::isfinite(gehan.Z));
}

TEST(Statistics, OneSubjectAtRiskInASimulatedTrial)
{
    const auto scenario = MakeScenario({{tParam::RandomizedND, 10}, {tParam::RandomizedOD, 11},
                                        {tParam::RecruitmentPeriod, 21}, {tParam::CensorAfter, 100000},
                                        {tParam::MaximumTrialLength, 365}});
    tSimulationState state;
    tCollectedLog log;
    tTrialRunner runner(scenario, state, log, [] {});
    EXPECT_EQ(ErrorOf([&] { runner.RunOneTrial(); }), msg::kFloatInvalid);
    // The day table was written before the statistics failed; no result line.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().substr(0, 4), " 356");
}

} // namespace
