// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"
#include "sim/SequentialDesign.h"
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

void ExpectAveragesApproachTheLedger(const tTrialSetup &setup);

// The random trial's expected tallies are the program's ledger: the mean of
// many random ledgers lies within a few standard errors of it, day by day:
// arms smaller than the recruitment period, whose whole subjects draw their
// entry days, evenly and at a pace that ramps up.
TEST(RandomTrials, AveragesApproachTheDeterministicLedger)
{
    tTrialSetup paced = Design(0.6, 140, 100);
    paced.pace = *tRecruitmentPace::Parse("1:20,4", nullptr);
    for (const tTrialSetup &setup : {Design(0.6, 40, 30), paced})
        ExpectAveragesApproachTheLedger(setup);
}

void ExpectAveragesApproachTheLedger(const tTrialSetup &setup)
{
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
    request.rule.alpha = 0.05;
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
    // One-sided at 0.05 rejects in the upper tail of the two-sided test at
    // 0.1 only, about half as often; against a margin of 1.3 two equal drugs
    // are found non-inferior far more often than at the level.
    request.rule = {0.1, 2, 1.0};
    const auto twoSided = SimulateTrials(Design(1.0, 150, 150), request, 2);
    request.rule = {0.05, 1, 1.0};
    const auto oneSided = SimulateTrials(Design(1.0, 150, 150), request, 2);
    request.rule = {0.05, 1, 1.3};
    const auto margin = SimulateTrials(Design(1.0, 150, 150), request, 2);
    ASSERT_TRUE(twoSided && oneSided && margin);
    EXPECT_LT(oneSided->logRank.rejections, twoSided->logRank.rejections);
    const auto [low, high] = WilsonInterval(oneSided->logRank.rejections, oneSided->trials);
    EXPECT_LT(low, 0.05 + 0.01);
    EXPECT_GT(high, 0.05 - 0.01);
    EXPECT_GT(margin->logRank.rejections, 4 * oneSided->logRank.rejections);
    EXPECT_EQ(margin->gehan.rejections, 0) << "Gehan's test has no margin form";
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

// Interim looks at a design without an effect: the trials cross the
// two-sided boundaries as often as the spending allows, at each look and in
// all, within four standard errors.
TEST(RandomTrials, InterimStopsWithoutAnEffectSpendAlpha)
{
    const tTrialSetup setup = Design(1.0, 150, 150);
    const tSequentialDesign design = DesignAt(PathOf(setup), {100, 200}, 0.05, tSpending{tSpendingKind::Pocock, 0.0});
    tSimulationRequest request;
    request.seed = 5;
    request.last = 20000;
    for (const tAnalysis &analysis : design.analyses) {
        request.analysisDays.push_back(analysis.length);
        request.bounds.push_back(analysis.bound);
    }
    const auto counts = SimulateTrials(setup, request, 2);
    ASSERT_TRUE(counts);
    const double n = static_cast<double>(counts->trials);
    const double first = counts->stops[0] / n, all = (counts->stops[0] + counts->stops[1]) / n;
    const double spentFirst = design.analyses[0].alphaSpent;
    EXPECT_NEAR(first, spentFirst, 4 * std::sqrt(spentFirst * (1 - spentFirst) / n));
    EXPECT_NEAR(all, 0.05, 4 * std::sqrt(0.05 * 0.95 / n));
}

// An interim analysis sees the deaths up to its day only: how often its
// two-sided test at 5 % rejects is the power of the shorter trial, as the
// expected-value trial of that length predicts it (within the normal
// approximation's few points), far from the full trial's.
TEST(RandomTrials, AnInterimCountsTheDeathsUpToItsDay)
{
    const tTrialSetup setup = Design(0.6);
    const tLogRankPath path = PathOf(setup);
    const double atInterim = PowerFromZ(path[59].U / std::sqrt(path[59].V), 0.05);
    const double atEnd = PowerFromZ(path.back().U / std::sqrt(path.back().V), 0.05);
    ASSERT_GT(atEnd - atInterim, 0.2) << "a design where the cut matters";
    tSimulationRequest request;
    request.seed = 11;
    request.last = 6000;
    request.analysisDays = {60, 200};
    request.bounds = {CriticalValue(0.05), 40.0};
    const auto counts = SimulateTrials(setup, request, 2);
    ASSERT_TRUE(counts);
    EXPECT_NEAR(counts->stops[0] / static_cast<double>(counts->trials), atInterim, 0.03);
}

// Subjects who switched drug die on the trial's last day as the drug they
// take does, not their randomized arm: with nearly everyone on the old drug
// switched to a new drug of relative risk 0.2, the old drug's arm dies on the
// last day as the expected-value trial says.
TEST(RandomTrials, TheLastDayFollowsTheDrugTaken)
{
    const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 200},
                                                              {tParam::RandomizedND, 200},
                                                              {tParam::RecruitmentPeriod, 1},
                                                              {tParam::RelativeRisk, 0.2},
                                                              {tParam::MaximumTrialLength, 20},
                                                              {tParam::CensorAfter, 1000},
                                                              {tParam::HazardFinalMagnitude, 2.0},
                                                              {tParam::DropInMagnitude, 5.0}}));
    tTrialSweep sweep(setup, 20);
    sweep.SimulateTo(20);
    const double expected = sweep.Ledger()[19].arm[OD].died;
    const int trials = 20000;
    double sum = 0.0, squares = 0.0;
    for (int k = 0; k < trials; ++k) {
        const double died = RandomLedger(setup, 3, k)[19].arm[OD].died;
        sum += died;
        squares += died * died;
    }
    const double mean = sum / trials;
    const double standardError = std::sqrt(std::max(0.0, squares / trials - mean * mean) / trials);
    EXPECT_NEAR(mean, expected, 5 * standardError);
}

TEST(RandomTrials, WilsonIntervalAgainstAPublishedExample)
{
    // 81 of 263: 0.2553 to 0.3662 (Newcombe 1998, method 3).
    const auto [low, high] = WilsonInterval(81, 263);
    EXPECT_NEAR(low, 0.2553, 1e-4);
    EXPECT_NEAR(high, 0.3662, 1e-4);
}

} // namespace
