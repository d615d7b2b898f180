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

} // namespace

BENCHMARK_MAIN();
