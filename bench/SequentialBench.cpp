// SPDX-License-Identifier: GPL-3.0-or-later
// Interim analyses on 306 + 306 subjects over 365 days in a 1460-day trial:
// a design of five analyses from the log-rank sums at hand, and the best day
// for one interim analysis, which must take well under a second.

#include "TestScenario.h"
#include "sim/SequentialDesign.h"

#include <benchmark/benchmark.h>

namespace {

tTrialSetup Setup()
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 306},
                                           {tParam::RandomizedND, 306},
                                           {tParam::RecruitmentPeriod, 365},
                                           {tParam::RelativeRisk, 0.7},
                                           {tParam::MaximumTrialLength, 1460},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, 0.73}}));
}

const tLogRankPath &Path()
{
    static const tLogRankPath path = PathOf(Setup());
    return path;
}

void FiveAnalyses(benchmark::State &state)
{
    const tLogRankPath &path = Path();
    for (auto _ : state)
        benchmark::DoNotOptimize(Design(path, {true, {0.2, 0.4, 0.6, 0.8}}, 0.05, tSpending{}));
}
BENCHMARK(FiveAnalyses)->Unit(benchmark::kMillisecond);

void BestInterimDay(benchmark::State &state)
{
    const tLogRankPath &path = Path();
    for (auto _ : state)
        benchmark::DoNotOptimize(BestInterim(path, 0.05, 0.8, tSpending{}));
}
BENCHMARK(BestInterimDay)->Unit(benchmark::kMillisecond);

// The log-rank sums of every length when no search has left them.
void SweepOfEveryLength(benchmark::State &state)
{
    const tTrialSetup setup = Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(PathOf(setup));
}
BENCHMARK(SweepOfEveryLength)->Unit(benchmark::kMillisecond);

// The sequential sample size at the top of the input ranges: 15000 per arm
// to start from, recruitment over 1000 days, a 10000-day trial, relative
// risk 0.9, power 0.9999, one-sided with HSD(-2) futility at two and four
// analyses.
void SequentialSolveAtTheTopOfTheRanges(benchmark::State &state)
{
    const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 15000},
                                                              {tParam::RandomizedND, 15000},
                                                              {tParam::RecruitmentPeriod, 1000},
                                                              {tParam::RelativeRisk, 0.9},
                                                              {tParam::MaximumTrialLength, 10000},
                                                              {tParam::CensorAfter, 100000},
                                                              {tParam::HazardFinalMagnitude, 0.73}}));
    tDesignTest test;
    test.sided = 1;
    test.futility = tSpending{tSpendingKind::HwangShihDeCani, -2.0};
    test.beta = 0.0001;
    const tInterimPlacement placement = state.range(0) == 2 ? tInterimPlacement{true, {0.5}}
                                                            : tInterimPlacement{true, {0.25, 0.5, 0.75}};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SolveSequentialSampleSize(setup, placement, 0.025, 0.9999, tSpending{}, [] { return true; }, test));
}
BENCHMARK(SequentialSolveAtTheTopOfTheRanges)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
