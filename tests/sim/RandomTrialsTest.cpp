// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"
#include "sim/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

tTrialSetup Design(double relativeRisk, int32_t od = 120, int32_t nd = 100)
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, od},
                                           {tParam::RandomizedND, nd},
                                           {tParam::RecruitmentPeriod, 60},
                                           {tParam::RelativeRisk, relativeRisk},
                                           {tParam::MaximumTrialLength, 200},
                                           {tParam::CensorAfter, 150},
                                           {tParam::HazardFinalMagnitude, 0.8},
                                           {tParam::DropInMagnitude, 0.1},
                                           {tParam::DropInSteepness, 0.01},
                                           {tParam::DropOutMagnitude, 0.05},
                                           {tParam::LTFUMagnitude, 0.05}}));
}

// Trial k draws from its own stream: the counts do not depend on the number
// of threads, and two slices add up to the whole run exactly.
TEST(RandomTrials, ThreadsAndSlicesGiveTheSameCounts)
{
    const tTrialSetup setup = Design(0.6);
    tSimulationRequest whole;
    whole.seed = 20261213;
    whole.last = 600;
    whole.weighted = tWeightedTest{0, 1};
    const auto one = SimulateTrials(setup, whole, 1);
    const auto two = SimulateTrials(setup, whole, 2);
    ASSERT_TRUE(one && two);
    tSimulationRequest first = whole, second = whole;
    first.last = 250;
    second.first = 250;
    auto merged = *SimulateTrials(setup, first, 2);
    merged += *SimulateTrials(setup, second, 1);
    const tSimulationCounts &reference = *one;
    for (const tSimulationCounts *counts : {static_cast<const tSimulationCounts *>(&*two), static_cast<const tSimulationCounts *>(&merged)}) {
        EXPECT_EQ(counts->trials, reference.trials);
        for (const auto member : {&tSimulationCounts::gehan, &tSimulationCounts::logRank, &tSimulationCounts::fh}) {
            EXPECT_EQ((counts->*member).rejections, (reference.*member).rejections);
            EXPECT_TRUE((counts->*member).sumZ == (reference.*member).sumZ);
            EXPECT_TRUE((counts->*member).sumZ2 == (reference.*member).sumZ2);
        }
    }
}

// The random trial's expected tallies are the program's ledger: the mean of
// many random ledgers lies within a few standard errors of it, day by day.
TEST(RandomTrials, AveragesApproachTheDeterministicLedger)
{
    const tTrialSetup setup = Design(0.6, 40, 30);
    const int32_t T = setup.MaximumTrialLength;
    tTrialSweep sweep(setup, T);
    sweep.SimulateTo(T);
    const tLedger &expected = sweep.Ledger();
    const int trials = 4000;
    std::vector<std::array<double, 6>> sum(static_cast<size_t>(T)), sumSquares(static_cast<size_t>(T));
    for (int k = 0; k < trials; ++k) {
        const tLedger ledger = RandomLedger(setup, 7, k);
        for (size_t d = 0; d < static_cast<size_t>(T); ++d) {
            const double values[6] = {ledger[d].arm[ND].start, ledger[d].arm[ND].died, ledger[d].arm[ND].censored,
                                      ledger[d].arm[OD].start, ledger[d].arm[OD].died, ledger[d].arm[OD].censored};
            for (int v = 0; v < 6; ++v) {
                sum[d][static_cast<size_t>(v)] += values[v];
                sumSquares[d][static_cast<size_t>(v)] += values[v] * values[v];
            }
        }
    }
    int checked = 0;
    for (size_t d = 0; d < static_cast<size_t>(T); ++d) {
        const double values[6] = {expected[d].arm[ND].start, expected[d].arm[ND].died, expected[d].arm[ND].censored,
                                  expected[d].arm[OD].start, expected[d].arm[OD].died, expected[d].arm[OD].censored};
        for (size_t v = 0; v < 6; ++v) {
            const double mean = sum[d][v] / trials;
            const double variance = std::max(0.0, sumSquares[d][v] / trials - mean * mean);
            const double standardError = std::sqrt(variance / trials);
            // Five standard errors, and a floor for days where nearly nothing happens.
            EXPECT_NEAR(mean, values[v], 5 * standardError + 1e-3) << "day " << d + 1 << " value " << v;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6 * T);
}

// Without an effect the tests reject about as often as their level says.
TEST(RandomTrials, NoEffectRejectsAtTheLevel)
{
    tSimulationRequest request;
    request.seed = 99;
    request.last = 4000;
    request.alpha = 0.05;
    const auto counts = SimulateTrials(Design(1.0, 150, 150), request, 2);
    ASSERT_TRUE(counts);
    for (const tTestCounts *test : {&counts->gehan, &counts->logRank}) {
        const auto [low, high] = WilsonInterval(test->rejections, counts->trials);
        EXPECT_LT(low, 0.05 + 0.01);
        EXPECT_GT(high, 0.05 - 0.01);
    }
    // Both Zs keep their sign: about N(0, 1) without an effect.
    for (const tTestCounts *test : {&counts->gehan, &counts->logRank}) {
        EXPECT_NEAR(test->MeanZ(counts->trials), 0.0, 0.1);
        EXPECT_NEAR(test->SdZ(counts->trials), 1.0, 0.08);
    }
}

// Pearson's chi-square of values in `bins` equal bins, in standard deviations
// of its distribution away from its mean.
double ChiSquareDeviation(const std::vector<int64_t> &counts)
{
    int64_t total = 0;
    for (const int64_t c : counts)
        total += c;
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double chi2 = 0.0;
    for (const int64_t c : counts)
        chi2 += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    const double df = static_cast<double>(counts.size() - 1);
    return (chi2 - df) / std::sqrt(2.0 * df);
}

// Trials draw independently: the first draws of neighbouring trials, alone
// and in pairs, fill their bins as chance does, for several seeds. Too even
// a spread fails as surely as too uneven a one: trials seeded as streams of
// one PCG state spread their first draws ten standard deviations too evenly.
TEST(RandomTrials, TrialsDrawIndependently)
{
    for (const uint64_t seed : {uint64_t{1}, uint64_t{7}, uint64_t{20261213}}) {
        std::vector<int64_t> single(1024), pairs(256);
        uint32_t previous = 0;
        for (int64_t k = 0; k < 400000; ++k) {
            const uint32_t first = TrialDraws(seed, k, 1)[0];
            ++single[first >> 22];
            if (k > 0)
                ++pairs[((previous >> 28) << 4) | (first >> 28)];
            previous = first;
        }
        EXPECT_LT(std::fabs(ChiSquareDeviation(single)), 5.0) << "seed " << seed;
        EXPECT_LT(std::fabs(ChiSquareDeviation(pairs)), 5.0) << "seed " << seed;
    }
}

TEST(RandomTrials, WilsonIntervalAgainstAPublishedExample)
{
    // 81 of 263: 0.2553 to 0.3662 (Newcombe 1998, method 3).
    const auto [low, high] = WilsonInterval(81, 263);
    EXPECT_NEAR(low, 0.2553, 1e-4);
    EXPECT_NEAR(high, 0.3662, 1e-4);
}

} // namespace
