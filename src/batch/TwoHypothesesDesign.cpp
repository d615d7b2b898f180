// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoHypothesesDesign.h"

#include "SecondHypothesis.h"
#include "design/DesignDescription.h"
#include "model/Scenario.h"
#include "sim/UsableCores.h"

namespace {

// Builds one hypothesis's trial setup by capturing the values into a fresh scenario. The listener
// lives only inside this call, so anything it collects is dropped on return.
tTrialSetup SetupOf(const tParameterValues &values)
{
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, values, quiet);
    return tTrialSetup::From(scenario);
}

} // namespace

std::optional<tTwoHypothesesOutcome> DesignTwoHypotheses(const tBatchOptions &options, const tParameterValues &values,
                                                         const std::function<bool()> &keepGoing)
{
    // Only a one-sided test is accepted here; any other value of sided fails before anything is
    // parsed.
    const tPowerSettings power = values.PowerSettings();
    if (power.sided != 1)
        throw tInputError("two hypotheses are tested one-sided, each in the new drug's favour: choose the one-sided test (--sided 1)");
    const tSequentialSettings sequential = values.SequentialSettings();
    // What a stored set may bring beside its second hypothesis.
    if (power.margin != 1.0 || sequential.HasFutility() || !sequential.tests.empty() || options.parted ||
        !options.mergeFiles.empty() || options.oneTrial || options.bestInterim ||
        options.solveKind != tSolveKind::Arms)
        throw tInputError("two hypotheses are designed with efficacy bounds only: not with a margin, futility "
                          "bounds, analyses that test one side, slices of random trials (--part, --merge), "
                          "--one-trial, --best-interim or --solve other than the arms");
    // Parse failures are rethrown as tInputError, so callers only ever see that one error type
    // from this function.
    tSecondParts parts;
    try {
        parts = ParseSecond(values.SecondSettings());
    } catch (const tError &error) {
        throw tInputError(error.what());
    }
    // H2 starts as a copy of the design's values, so every input that H2 does not name equals
    // H1's. Only the first value of each assignment is applied, and a failure is prefixed with the
    // input's name, as in "H2.Name: ...".
    tParameterValues second = values;
    for (const tAssignment &assignment : parts.inputs) {
        try {
            ApplyValue(second, assignment.name, assignment.values.front());
        } catch (const tError &error) {
            throw tInputError("H2." + assignment.name + ": " + error.what());
        }
    }
    tTwoHypothesesRequest request{.kind = parts.kind, .first = SetupOf(values), .second = SetupOf(second)};
    request.share = parts.share;
    request.correlation = parts.correlation;
    request.useCorrelation = parts.useCorrelation;
    // H1's placement and spending are set only when the sequential settings hold a design;
    // otherwise the request keeps its own defaults.
    if (sequential.HasDesign()) {
        request.placement = PlacementOf(sequential);
        request.spending = SpendingOf(sequential);
    }
    request.secondPlacement = parts.placement;
    request.secondSpending = parts.spending;
    request.graph = parts.graph;
    request.alpha = power.alpha;
    std::optional<tTwoHypotheses> result;
    try {
        result = TwoHypothesesOf(request, keepGoing);
    } catch (const tError &error) {
        throw tInputError(error.what());
    }
    // An empty result means keepGoing asked to stop, and the run ends with nothing.
    if (!result)
        return std::nullopt;
    // Each hypothesis's target: the design's, or H2.TargetPower.
    const std::array<double, 2> targets = {power.targetPower, second.PowerSettings().targetPower};
    std::optional<tTwoHypothesesSolve> solve;
    if (options.solve) {
        try {
            solve = SolveTwoHypotheses(request, targets, keepGoing);
        } catch (const tError &error) {
            throw tInputError(error.what());
        }
        if (!solve)
            return std::nullopt;
    }
    std::optional<tPairedCounts> simulation;
    // Uses --jobs when it is positive and otherwise the usable cores. With no keepGoing the
    // callback always continues, and it ignores its argument.
    if (options.simulate > 0) {
        try {
            simulation = SimulateTwoHypotheses(request, *result, options.simulate, options.seed,
                                               options.jobs > 0 ? options.jobs : UsableCores(),
                                               [&](int64_t) { return !keepGoing || keepGoing(); });
        } catch (const tError &error) {
            throw tInputError(error.what());
        }
        if (!simulation)
            return std::nullopt;
    }
    return tTwoHypothesesOutcome{request, *result, targets, solve, simulation};
}

