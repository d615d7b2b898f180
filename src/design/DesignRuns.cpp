// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignRuns.h"

#include "DesignDescription.h"
#include "DesignSimulation.h"

#include "model/Error.h"
#include "sim/AverageHazardRatio.h"
#include "sim/LogSink.h"
#include "sim/MaxCombo.h"
#include "sim/TrialSweep.h"

#include <algorithm>

namespace {

// A sink that drops every line. The runner is given it when hooks.log is null, so it always has a
// sink to write to.
class tNoLog : public tLogSink {
public:
    void AddToLog(std::string_view) override {}
};

// A listener with only the base behaviour, so ScenarioOf can capture without a window listening.
class tNoListener : public tCaptureListener {};

// Thrown from the runner's callback to unwind RunOneTrial when KeepGoing turns false. It is caught
// only there.
struct tStopped {};

} // namespace

// The settings are read from the stamp's inputs, not from the current ones, so the line tells the
// spending, level and test that produced this solution.
std::string SolveLineOf(const tStamped<tSequentialSampleSize> &solve)
{
    const tSequentialSettings sequential = solve.stamp.inputs.values.SequentialSettings();
    const tPowerSettings power = solve.stamp.inputs.values.PowerSettings();
    return SequentialSolveLine(solve.value, SpendingOf(sequential), power.alpha, power.targetPower,
                               TestOf(sequential, power));
}

tScenario ScenarioOf(const tDesignInputs &inputs)
{
    tScenario scenario;
    tNoListener listener;
    CaptureBasicData(scenario, inputs.values, listener);
    return scenario;
}

// Only the interims and byInformation change. Every other sequential setting, spending included,
// is kept.
tDesignInputs WithInterimOnDay(const tDesignInputs &inputs, int32_t day)
{
    tDesignInputs with = inputs;
    tSequentialSettings sequential = inputs.values.SequentialSettings();
    sequential.byInformation = false;
    sequential.interims = {static_cast<double>(day)};
    with.values.WriteSequentialSettings(sequential);
    return with;
}

tStamped<tSearchResult> RunSearch(const tDesignInputs &inputs, tSimulationState &records, bool verbose,
                                  const tRunHooks &hooks)
{
    const tScenario scenario = ScenarioOf(inputs);
    tNoLog noLog;
    // The stamp starts with no stoppedAt, which marks the search as complete unless a stop sets it
    // below.
    tStamped<tSearchResult> result{{}, {inputs, std::nullopt}};
    result.value.maximumLength = scenario.MaximumTrialLength;
    result.value.weighted = WeightedOf(inputs.values);
    // The stop flag is read where the search reads it: at its yields.
    tTrialRunner runner(scenario, records, hooks.log ? *hooks.log : noLog,
                        [&] { records.stop = records.stop || !hooks.KeepGoing(); });
    runner.SetTrialObserver([&](const tTrialRow &row) {
        result.value.rows.push_back(row);
        if (hooks.row)
            hooks.row(row);
    });
    runner.SetWeightedTest(result.value.weighted);
    runner.SetMargin(inputs.values.PowerSettings().margin);
    runner.FindBestTrial(verbose);
    // A stop records the length of the last row received, or 0 before any row. For example, rows
    // up to length 400 and then Esc give stoppedAt 400.
    if (records.stop)
        result.stamp.stoppedAt = result.value.rows.empty() ? 0 : result.value.rows.back().length;
    // MaxCombo of the fixed design, told after a whole search.
    if (const std::vector<tWeightedTest> combo = ComboOf(inputs.values); !records.stop && !combo.empty() && hooks.log) {
        const tPowerSettings power = inputs.values.PowerSettings();
        hooks.log->AddToLog(power.margin != 1.0
                                ? std::string("MaxCombo: no non-inferiority form; it is not formed against a margin.")
                                : ComboLine(MaxComboOf(tTrialSetup::From(scenario), combo, power.alpha, power.sided),
                                            power.alpha, power.sided));
    }
    return result;
}

bool RunOneTrial(const tDesignInputs &inputs, tSimulationState &records, const tRunHooks &hooks)
{
    const tScenario scenario = ScenarioOf(inputs);
    tNoLog noLog;
    // Throwing leaves the trial mid-run. Any exception other than tStopped passes to the caller.
    tTrialRunner runner(scenario, records, hooks.log ? *hooks.log : noLog, [&] {
        if (!hooks.KeepGoing())
            throw tStopped{};
    });
    try {
        runner.RunOneTrial();
    } catch (const tStopped &) {
        return false;
    }
    return true;
}

std::optional<tStamped<tSampleSizeSolution>> RunSampleSize(const tDesignInputs &inputs, const tRunHooks &hooks)
{
    const tPowerSettings power = inputs.values.PowerSettings();
    int designs = 0;
    auto solution = SolveSampleSize(
        tTrialSetup::From(ScenarioOf(inputs)), RuleOf(power), power.targetPower,
        [&] {
            // Progress is told on the 16th, 32nd and every further sixteenth design looked at. The
            // keep-going answer is returned on every call.
            if (++designs % 16 == 0 && hooks.progress)
                hooks.progress("finding the sample size (Esc stops it): " + std::to_string(designs) +
                               " designs looked at");
            return hooks.KeepGoing();
        },
        WeightedOf(inputs.values));
    if (!solution)
        return std::nullopt;
    return tStamped<tSampleSizeSolution>{std::move(*solution), {inputs, std::nullopt}};
}

std::optional<tStamped<tTimingResult>> RunTimingSolve(const tDesignInputs &inputs, tSolveKind kind,
                                                      const tRunHooks &hooks)
{
    const tPowerSettings power = inputs.values.PowerSettings();
    const tSequentialSettings sequential = inputs.values.SequentialSettings();
    // Without a design the placement, spending and test keep their value-initialised state, which
    // makes a fixed design.
    tTimingDesign design{RuleOf(power), power.targetPower, {}, {}, {}};
    if (sequential.HasDesign()) {
        design.placement = PlacementOf(sequential);
        design.spending = SpendingOf(sequential);
        design.test = TestOf(sequential, power);
    }
    // The check comes before any solving, so the error costs no work.
    if (kind == tSolveKind::Events && !design.placement.byEvents)
        throw tError("the fewest deaths are found for analyses placed at numbers of deaths on the interim analyses tab");
    if (hooks.progress)
        hooks.progress("finding the answer in time (Esc stops it)");
    const auto keepGoing = [&] { return hooks.KeepGoing(); };
    auto solve = kind == tSolveKind::Length        ? SolveLength(inputs.values, design, keepGoing)
                 : kind == tSolveKind::Recruitment ? SolveRecruitment(inputs.values, design, keepGoing)
                                                   : SolveEvents(inputs.values, design, keepGoing);
    if (!solve)
        return std::nullopt;
    const char *what = kind == tSolveKind::Length        ? "shortest trial length"
                       : kind == tSolveKind::Recruitment ? "shortest recruitment period"
                                                         : "fewest deaths";
    tTimingResult result{kind, *solve, TimingSolveLine(what, *solve, design)};
    return tStamped<tTimingResult>{std::move(result), {inputs, std::nullopt}};
}

std::optional<tStamped<tSequentialSampleSize>> RunSequentialSampleSize(const tDesignInputs &inputs,
                                                                       const tRunHooks &hooks)
{
    const tPowerSettings power = inputs.values.PowerSettings();
    const tSequentialSettings sequential = inputs.values.SequentialSettings();
    if (hooks.progress)
        hooks.progress("finding the sequential design's sample size (Esc stops it)");
    auto solution = SolveSequentialSampleSize(tTrialSetup::From(ScenarioOf(inputs)), PlacementOf(sequential),
                                              power.alpha, power.targetPower, SpendingOf(sequential),
                                              [&] { return hooks.KeepGoing(); }, TestOf(sequential, power));
    if (!solution)
        return std::nullopt;
    return tStamped<tSequentialSampleSize>{std::move(*solution), {inputs, std::nullopt}};
}

std::optional<tLogRankPath> RunPath(const tDesignInputs &inputs, const std::optional<tLogRankPath> &held,
                                    const tRunHooks &hooks)
{
    // A held path is returned without comparing it to these inputs. Matching it to the scenario is
    // the caller's part.
    if (held)
        return held;
    const tScenario scenario = ScenarioOf(inputs);
    if (hooks.progress)
        hooks.progress("simulating every trial length for the interim analyses (Esc stops it)");
    tLogRankPath path = PathOf(tTrialSetup::From(scenario), [&] { return hooks.KeepGoing(); },
                               inputs.values.PowerSettings().margin);
    // A stop after the sweep discards it. An empty path counts as stopped only when the scenario
    // has days; a maximum length of 0 gives an empty path that is valid.
    if (!hooks.KeepGoing() || (path.empty() && scenario.MaximumTrialLength > 0))
        return std::nullopt;
    return path;
}

namespace {

// The sums of the trial without an effect beside `path`: the path itself
// when the scenario has no effect.
std::optional<tLogRankPath> NullPathBeside(const tDesignInputs &inputs, const tLogRankPath &path,
                                           const std::optional<tLogRankPath> &held, const tRunHooks &hooks)
{
    // A held null path is reused only when its length matches the path's.
    if (held && held->size() == path.size())
        return held;
    const tTrialSetup setup = tTrialSetup::From(ScenarioOf(inputs));
    // With no effect the null sums equal the path, so no second sweep is run.
    if (HasNoEffect(setup))
        return path;
    if (hooks.progress)
        hooks.progress("simulating the trial without an effect for the interim analyses (Esc stops it)");
    tLogRankPath null =
        PathOf(NullSetupOf(setup), [&] { return hooks.KeepGoing(); }, inputs.values.PowerSettings().margin);
    if (!hooks.KeepGoing() || null.size() != path.size())
        return std::nullopt;
    return null;
}

// Against a margin, the sums of the trial whose relative risk is the margin:
// what the design's size is read from. Empty without a margin.
std::optional<tLogRankPath> MarginPathBeside(const tDesignInputs &inputs, const tLogRankPath &path,
                                             const tRunHooks &hooks)
{
    const double margin = inputs.values.PowerSettings().margin;
    // An empty path means "no margin", while nullopt means stopped. RunInterimDesign turns the
    // empty path into a null pointer for Design.
    if (margin == 1.0)
        return tLogRankPath{};
    if (hooks.progress)
        hooks.progress("simulating the trial at the margin for the interim analyses (Esc stops it)");
    tLogRankPath atMargin = PathOf(MarginSetupOf(tTrialSetup::From(ScenarioOf(inputs)), margin),
                                   [&] { return hooks.KeepGoing(); }, margin);
    if (!hooks.KeepGoing() || atMargin.size() != path.size())
        return std::nullopt;
    return atMargin;
}

} // namespace

std::optional<tStamped<tInterimResult>> RunInterimDesign(const tDesignInputs &inputs,
                                                         const std::optional<tLogRankPath> &held, const tRunHooks &hooks,
                                                         const std::optional<tLogRankPath> &heldNull)
{
    std::optional<tLogRankPath> path = RunPath(inputs, held, hooks);
    if (!path)
        return std::nullopt;
    const tSequentialSettings sequential = inputs.values.SequentialSettings();
    // A placement that makes no design says so before the second sweep.
    AnalysisDays(*path, PlacementOf(sequential));
    std::optional<tLogRankPath> nullPath = NullPathBeside(inputs, *path, heldNull, hooks);
    if (!nullPath)
        return std::nullopt;
    const std::optional<tLogRankPath> marginPath = MarginPathBeside(inputs, *path, hooks);
    if (!marginPath)
        return std::nullopt;
    const tPowerSettings power = inputs.values.PowerSettings();
    tSequentialDesign design = Design(*path, PlacementOf(sequential), power.alpha, SpendingOf(sequential), &*nullPath,
                                      TestOf(sequential, power), marginPath->empty() ? nullptr : &*marginPath);
    AddAverageHazardRatios(design, tTrialSetup::From(ScenarioOf(inputs)), power.alpha);
    // Stop is checked once more, after the last work, so a stop during the hazard ratios still
    // gives nothing.
    if (!hooks.KeepGoing())
        return std::nullopt;
    return tStamped<tInterimResult>{{std::move(*path), std::move(*nullPath), std::move(design)}, {inputs, std::nullopt}};
}

std::optional<tBestInterimRun> RunBestInterim(const tDesignInputs &inputs, const std::optional<tLogRankPath> &held,
                                              const tRunHooks &hooks)
{
    // Both preconditions throw before any sweep is run.
    if (inputs.values.SequentialSettings().HasFutility() || !inputs.values.PowerSettings().DefaultTest())
        throw tError("the best interim day is found for a two-sided design without futility bounds or a margin");
    std::optional<tLogRankPath> path = RunPath(inputs, held, hooks);
    if (!path)
        return std::nullopt;
    const tPowerSettings power = inputs.values.PowerSettings();
    const tSpending spending = SpendingOf(inputs.values.SequentialSettings());
    const auto T = static_cast<int32_t>(path->size());
    const auto best = BestInterim(*path, power.alpha, power.targetPower, spending, [&](int32_t day) {
        // Progress is told at days 0, 256, 512 and so on, against the path's length T.
        if (day % 256 == 0 && hooks.progress)
            hooks.progress("finding the best interim day (Esc stops it): day " + std::to_string(day) + " of " +
                           std::to_string(T));
        return hooks.KeepGoing();
    });
    // A stop is tested before the empty result, so stopping never raises the "no interim day"
    // error.
    if (!hooks.KeepGoing())
        return std::nullopt;
    if (!best)
        throw tError("no interim day gives a design: the trial has no information before its end");
    // The best day is returned without a design when it misses the target power.
    if (!best->keepsTarget)
        return tBestInterimRun{{*best, {inputs, std::nullopt}}, std::nullopt};
    const tDesignInputs with = WithInterimOnDay(inputs, best->length);
    // The null path is swept fresh here, not taken from a held one.
    std::optional<tLogRankPath> nullPath = NullPathBeside(inputs, *path, std::nullopt, hooks);
    if (!nullPath)
        return std::nullopt;
    tSequentialDesign design =
        Design(*path, {false, {static_cast<double>(best->length)}}, power.alpha, spending, &*nullPath);
    // The best day is stamped with the caller's inputs, and the design with the inputs that carry
    // that day as their interim.
    return tBestInterimRun{{*best, {inputs, std::nullopt}},
                           tStamped<tInterimResult>{{std::move(*path), std::move(*nullPath), std::move(design)},
                                                    {with, std::nullopt}}};
}

std::optional<tStamped<tSimulationResult>> RunSimulation(const tDesignInputs &inputs, int threads,
                                                         const tRunHooks &hooks)
{
    const tTrialSetup setup = tTrialSetup::From(ScenarioOf(inputs));
    tDesignSimulation plan = PlanSimulation(setup, inputs.values, inputs.seed);
    // The trial count replaces the plan's last trial, and progress reports against it.
    plan.request.last = inputs.simulationTrials;
    auto counts = SimulateTrials(setup, plan.request, threads, [&](int64_t done) {
        if (hooks.progress)
            hooks.progress("simulating random trials (Esc stops it): " + std::to_string(done) + " of " +
                           std::to_string(plan.request.last));
        return hooks.KeepGoing();
    });
    if (!counts)
        return std::nullopt;
    return tStamped<tSimulationResult>{{std::move(*counts), std::move(plan.design)}, {inputs, std::nullopt}};
}

// Steps run in order: search, sample size, and then, only with a design, the interim design and
// its sample size. Each result is stored as soon as it is done.
bool CompleteForReport(tDesignState &state, tSimulationState &records, const tRunHooks &hooks)
{
    const tDesignInputs inputs = state.inputs();
    if (!state.Current(tResultKind::Search, state.search)) {
        tStamped<tSearchResult> search = RunSearch(inputs, records, false, hooks);
        const bool stopped = !search.stamp.complete();
        // A stopped search is still stored, with its partial rows and stoppedAt, before false is
        // returned.
        state.search = std::move(search);
        if (stopped)
            return false;
    }
    if (!state.Current(tResultKind::SampleSize, state.sampleSize)) {
        auto solution = RunSampleSize(inputs, hooks);
        if (!solution)
            return false;
        state.sampleSize = std::move(*solution);
    }
    if (!inputs.values.SequentialSettings().HasDesign())
        return true;
    if (!state.Current(tResultKind::InterimDesign, state.interim)) {
        // The interim design reuses the state's current path when it has one, saving the sweep.
        auto design = RunInterimDesign(inputs, state.CurrentPath(), hooks);
        if (!design)
            return false;
        state.interim = std::move(*design);
    }
    if (!state.Current(tResultKind::SequentialSampleSize, state.sequentialSampleSize)) {
        auto solution = RunSequentialSampleSize(inputs, hooks);
        if (!solution)
            return false;
        state.sequentialSampleSize = std::move(*solution);
    }
    return true;
}
