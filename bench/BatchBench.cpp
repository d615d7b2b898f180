// SPDX-License-Identifier: GPL-3.0-or-later
// The sample-size search, one scenario of the batch runner, and a grid of a
// thousand of them on every core: the grid should take about a thousand
// single runs divided by the cores.

#include "batch/GridRun.h"
#include "batch/ScenarioRun.h"
#include "model/ParameterValues.h"
#include "sim/LogSink.h"
#include "sim/SampleSize.h"

#include <benchmark/benchmark.h>

namespace {

struct tNoLog : tLogSink {
    void AddToLog(std::string_view) override {}
};

// R = 365, T = 1460, 300 per arm.
tParameterValues Design(double relativeRisk = 0.7)
{
    tParameterValues values;
    values.SetWhole(tParam::RandomizedOD, 300);
    values.SetWhole(tParam::RandomizedND, 300);
    values.SetWhole(tParam::RecruitmentPeriod, 365);
    values.SetReal(tParam::RelativeRisk, relativeRisk);
    values.SetWhole(tParam::MaximumTrialLength, 1460);
    values.SetWhole(tParam::CensorAfter, 100000);
    values.SetReal(tParam::HazardFinalMagnitude, 0.73);
    return values;
}

void BM_SolveSampleSize(benchmark::State &state)
{
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, Design(), quiet);
    const tTrialSetup setup = tTrialSetup::From(scenario);
    for (auto _ : state)
        benchmark::DoNotOptimize(SolveSampleSize(setup, {0.05}, 0.8, [] { return true; }));
}
BENCHMARK(BM_SolveSampleSize)->Unit(benchmark::kMillisecond);

// The top of the ranges: R = 1000, T = 10000, relative risk 0.9, power
// 0.9999 (the answer is 12060 per arm for the log-rank test), with and
// without drop-in, whose calendar dependence leaves only the slower scan.
void BM_SolveAtTheTopOfTheRanges(benchmark::State &state)
{
    tParameterValues values = Design(0.9);
    values.SetWhole(tParam::RecruitmentPeriod, 1000);
    values.SetWhole(tParam::MaximumTrialLength, 10000);
    if (state.range(0) != 0) {
        values.SetReal(tParam::DropInMagnitude, 0.05);
        values.SetReal(tParam::DropInSteepness, 0.0005);
    }
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, values, quiet);
    const tTrialSetup setup = tTrialSetup::From(scenario);
    for (auto _ : state)
        benchmark::DoNotOptimize(SolveSampleSize(setup, {0.05}, 0.9999, [] { return true; }));
}
BENCHMARK(BM_SolveAtTheTopOfTheRanges)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneScenario(benchmark::State &state)
{
    const tParameterValues values = Design();
    for (auto _ : state) {
        tNoLog log;
        benchmark::DoNotOptimize(RunScenario(values, tRunMode::Search, false, false, log));
    }
}
BENCHMARK(BM_OneScenario)->Unit(benchmark::kMillisecond);

// A thousand scenarios (relative risks 0.5 to 0.999) on every core, in grid
// order, formatted as the csv rows are.
void BM_Grid1000(benchmark::State &state)
{
    const int jobs = state.range(0) > 0 ? static_cast<int>(state.range(0)) : UsableCores();
    std::vector<std::string> risks;
    for (int i = 0; i < 1000; ++i)
        risks.push_back(std::to_string(0.5 + i * 0.0005));
    const tGrid grid({{"RelativeRisk", risks, true}});
    const tParameterValues base = Design();
    for (auto _ : state) {
        size_t bytes = 0;
        tRunControl control;
        control.jobs = jobs;
        RunInOrder(
            0, *grid.Size(), control,
            [&](size_t index) {
                const tGridPlace place = grid.Place(index);
                tParameterValues values = base;
                for (const auto &[name, value] : place.varied)
                    ApplyValue(values, name, value);
                tNoLog log;
                const tScenarioOutcome outcome = RunScenario(values, tRunMode::Search, false, false, log);
                return tTaskResult{GridCsvRow(place, outcome, false), outcome.error.has_value(), {}};
            },
            [&](size_t, tTaskResult &&result) {
                bytes += result.text.size();
                return true;
            },
            [](size_t) {});
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["jobs"] = jobs;
}
BENCHMARK(BM_Grid1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
