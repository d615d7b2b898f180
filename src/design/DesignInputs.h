// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/ParameterValues.h"

#include <cstdint>
#include <string>
#include <vector>

// Every input of a design as one value: the seventeen scenario values, the
// level and target, a delayed effect, the weighted test, the interim analyses
// and the random trials' count and seed.
struct tDesignInputs {
    static constexpr int64_t kDefaultSimulationTrials = 10'000;

    tParameterValues values;
    int64_t simulationTrials = kDefaultSimulationTrials;
    uint64_t seed = 1;
};

// The kinds of result a design holds. Each reads only some of the inputs, so
// a level changed leaves a search's rows standing but not a sample size.
enum class tResultKind {
    Path,                 // the log-rank sums of every trial length: the scenario and a margin
    Search,               // rows of every trial length: the scenario, the weighted test and a margin
    SampleSize,           // the fixed design's arms: with the level and target
    SequentialSampleSize, // the sequential design's arms: with the interims, not the weights
    InterimDesign,        // the sequential design itself: the scenario, level and interims
    BestInterim,          // the best interim day: the scenario, level, target and spending
    Simulation,           // random trials: the scenario, weights, level, count and seed
    Timing,               // an answer in time: the scenario, level, target and interims
    TwoHypotheses,        // both hypotheses along the graph: with the second's inputs
    TwoHypothesesTrials,  // random trials of both: with the trials' count and seed
};

// The parts of the description a run may read. Each is a group of inputs
// that one reading takes whole (the level is the significance level with the
// test's sides and margin).
enum class tInput {
    Scenario,   // the seventeen values, a delayed effect, the recruitment pace
    Weights,    // the weighted test
    Level,      // the significance level, sides and margin
    RowsMargin, // the margin the rows' score test is formed at
    Target,     // the target power
    Spending,   // the alpha spending function
    Interims,   // the analyses' placement, spending and futility bounds
    Trials,     // the random trials' count and seed
    Second,     // a second hypothesis: its kind, own inputs and the graph
};

// What a result of that kind is computed from: its run's declaration.
std::vector<tInput> InputsRead(tResultKind kind);
// One part as a text equal exactly when the inputs are: reals bit for bit.
std::string InputKey(const tDesignInputs &inputs, tInput input);
// The key of everything a result of that kind reads.
std::string InputsKey(const tDesignInputs &inputs, tResultKind kind);

// The inputs as a source reads them, with the random trials' settings.
tDesignInputs InputsFrom(const tParameterSource &source, int64_t simulationTrials = tDesignInputs::kDefaultSimulationTrials,
                         uint64_t seed = 1);
