// SPDX-License-Identifier: GPL-3.0-or-later
// 10,000 random trials of 400 + 380 subjects recruited over 365 days in a
// 1460-day trial, on every core: at most 2 s on two cores.

#include "TestScenario.h"
#include "sim/RandomTrials.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

void TenThousandTrials(benchmark::State &state)
{
    const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 400},
                                                              {tParam::RandomizedND, 380},
                                                              {tParam::RecruitmentPeriod, 365},
                                                              {tParam::RelativeRisk, 0.7},
                                                              {tParam::MaximumTrialLength, 1460},
                                                              {tParam::CensorAfter, 100000},
                                                              {tParam::HazardFinalMagnitude, 0.73}}));
    tSimulationRequest request;
    request.last = 10'000;
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SimulateTrials(setup, request, threads));
    state.counters["trials_per_second"] = benchmark::Counter(10'000.0 * static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(TenThousandTrials)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
