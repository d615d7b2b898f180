// SPDX-License-Identifier: GPL-3.0-or-later
// The best-trial search on three scenarios, with every log line formatted
// into a sink that discards it; beside it, where it finishes in reasonable
// time, the straightforward search that simulates every length from scratch.

#include "TestScenario.h"
#include "sim/ReferenceTrial.h"

#include "model/ParameterValues.h"
#include "sim/BestTrialSearch.h"

#include <benchmark/benchmark.h>


namespace {

struct tDiscardingLog : tLogSink {
    size_t bytes = 0;
    void AddToLog(std::string_view line) override { bytes += line.size() + 1; }
};

tScenario Scenario(char which)
{
    using P = tParam;
    const bool large = which == 'c';
    // (a) a flat primary hazard alone; (b) and (c) all four hazards non-zero;
    // (d) (c)'s trial with its primary hazard alone.
    const tParameterValues values =
        which == 'd'
            ? MakeValues({{P::RandomizedOD, 15000}, {P::RandomizedND, 15000}, {P::RecruitmentPeriod, 1000},
                          {P::MaximumTrialLength, 10000}, {P::CensorAfter, 100000}, {P::RelativeRisk, 0.7},
                          {P::HazardInitialMagnitude, 0.1}, {P::HazardInitialSteepness, 0.01},
                          {P::HazardInitialLead, 0}, {P::HazardFinalMagnitude, 0.3}, {P::HazardFinalSteepness, 0.001}})
        : which == 'a'
            ? MakeValues({{P::RandomizedOD, 100}, {P::RandomizedND, 100}, {P::RecruitmentPeriod, 1},
                          {P::MaximumTrialLength, 3650}, {P::CensorAfter, 100000}, {P::RelativeRisk, 0.7},
                          {P::HazardFinalMagnitude, 0.5}})
            : MakeValues({{P::RandomizedOD, large ? 15000 : 1000}, {P::RandomizedND, large ? 15000 : 1000},
                          {P::RecruitmentPeriod, large ? 1000 : 365}, {P::MaximumTrialLength, large ? 10000 : 3650},
                          {P::CensorAfter, 100000}, {P::RelativeRisk, 0.7}, {P::HazardInitialMagnitude, 0.1},
                          {P::HazardInitialSteepness, 0.01}, {P::HazardInitialLead, 0},
                          {P::HazardFinalMagnitude, 0.3}, {P::HazardFinalSteepness, 0.001},
                          {P::DropInMagnitude, 0.2}, {P::DropInSteepness, 0.0005}, {P::DropOutMagnitude, 0.1},
                          {P::DropOutSteepness, 0.001}, {P::LTFUMagnitude, 0.05}, {P::LTFUSteepness, 0.001}});
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, values, quiet);
    return scenario;
}

template <typename Search> void Run(benchmark::State &state, char which, Search search)
{
    const tScenario scenario = Scenario(which);
    for (auto _ : state) {
        tSimulationState simulation;
        tDiscardingLog log;
        search(scenario, simulation, log);
        benchmark::DoNotOptimize(log.bytes);
    }
}

void Sweep(benchmark::State &state, char which)
{
    Run(state, which, [](const tScenario &scenario, tSimulationState &simulation, tLogSink &log) {
        tTrialRunner(scenario, simulation, log, [] {}).FindBestTrial(false);
    });
}

void Straightforward(benchmark::State &state, char which)
{
    Run(state, which, [](const tScenario &scenario, tSimulationState &simulation, tLogSink &log) {
        ReferenceFindBestTrial(scenario, simulation, log, [] {}, false);
    });
}

} // namespace

BENCHMARK_CAPTURE(Sweep, a_100_per_arm_R1_T3650, 'a')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Straightforward, a_100_per_arm_R1_T3650, 'a')->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Sweep, b_1000_per_arm_R365_T3650, 'b')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Straightforward, b_1000_per_arm_R365_T3650, 'b')->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Sweep, c_15000_per_arm_R1000_T10000, 'c')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sweep, d_15000_per_arm_R1000_T10000_one_hazard, 'd')->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
