// The best-trial search on three scenarios, with every log line formatted
// into a sink that discards it; beside it, where it finishes in reasonable
// time, the straightforward search that simulates every length from scratch.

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
    tParameterValues v;
    v.SetReal(tParam::RelativeRisk, 0.7);
    v.SetWhole(tParam::MaximumTrialLength, 3650);
    if (which == 'a') {
        v.SetWhole(tParam::RandomizedOD, 100);
        v.SetWhole(tParam::RandomizedND, 100);
        v.SetWhole(tParam::RecruitmentPeriod, 1);
        v.SetWhole(tParam::CensorAfter, 100000);
        v.SetReal(tParam::HazardFinalMagnitude, 0.5);
    } else {
        const bool large = which == 'c';
        v.SetWhole(tParam::RandomizedOD, large ? 15000 : 1000);
        v.SetWhole(tParam::RandomizedND, large ? 15000 : 1000);
        v.SetWhole(tParam::RecruitmentPeriod, large ? 1000 : 365);
        v.SetWhole(tParam::MaximumTrialLength, large ? 10000 : 3650);
        v.SetWhole(tParam::CensorAfter, 100000);
        v.SetReal(tParam::HazardInitialMagnitude, 0.1);
        v.SetReal(tParam::HazardInitialSteepness, 0.01);
        v.SetWhole(tParam::HazardInitialLead, 0);
        v.SetReal(tParam::HazardFinalMagnitude, 0.3);
        v.SetReal(tParam::HazardFinalSteepness, 0.001);
        v.SetReal(tParam::DropInMagnitude, 0.2);
        v.SetReal(tParam::DropInSteepness, 0.0005);
        v.SetReal(tParam::DropOutMagnitude, 0.1);
        v.SetReal(tParam::DropOutSteepness, 0.001);
        v.SetReal(tParam::LTFUMagnitude, 0.05);
        v.SetReal(tParam::LTFUSteepness, 0.001);
    }
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, v, quiet);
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

BENCHMARK_MAIN();
