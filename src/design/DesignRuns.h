// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesignDescription.h"
#include "DesignState.h"
#include "model/Scenario.h"
#include "sim/BestTrialSearch.h"

#include <functional>
#include <optional>
#include <string>

class tLogSink;

// What a run tells as it goes, and how it is told to stop. Every hook may be
// left empty; a run calls them on its own thread.
struct tRunHooks {
    std::function<bool()> keepGoing;                      // asked often: false stops the run
    tLogSink *log = nullptr;                              // the search's and one trial's lines
    std::function<void(const tTrialRow &)> row;           // each trial length of a search
    std::function<void(const std::string &)> progress;    // a line saying how far it is
    bool KeepGoing() const { return !keepGoing || keepGoing(); }
};

// The scenario the inputs describe, captured as the window captures its own.
// Fails as the capture does (a hazard that overflows).
tScenario ScenarioOf(const tDesignInputs &inputs);

// Trials of every length, as "find best trial" runs them, the best-trial
// records kept in `records`. Stopped, the stamp says after which day.
tStamped<tSearchResult> RunSearch(const tDesignInputs &inputs, tSimulationState &records, bool verbose,
                                  const tRunHooks &hooks);

// One verbose trial of the maximum length; false when stopped.
bool RunOneTrial(const tDesignInputs &inputs, tSimulationState &records, const tRunHooks &hooks);

// The runs below give nothing when stopped.
std::optional<tStamped<tSampleSizeSolution>> RunSampleSize(const tDesignInputs &inputs, const tRunHooks &hooks);
std::optional<tStamped<tSequentialSampleSize>> RunSequentialSampleSize(const tDesignInputs &inputs,
                                                                       const tRunHooks &hooks);
// An answer in time for the log-rank test, of the sequential design when the
// inputs have one. Fails with the reason where the answer has no meaning
// (the fewest deaths without analyses placed at deaths).
std::optional<tStamped<tTimingResult>> RunTimingSolve(const tDesignInputs &inputs, tSolveKind kind,
                                                      const tRunHooks &hooks);
// The log-rank sums of every length: `held` when it is of these inputs' scenario,
// else a fresh sweep.
std::optional<tLogRankPath> RunPath(const tDesignInputs &inputs, const std::optional<tLogRankPath> &held,
                                    const tRunHooks &hooks);
// Fails with tError when the interims make no design. `held` may bring the
// sums of these inputs' scenario with effect and without; what it lacks is
// swept.
std::optional<tStamped<tInterimResult>> RunInterimDesign(const tDesignInputs &inputs,
                                                         const std::optional<tLogRankPath> &held, const tRunHooks &hooks,
                                                         const std::optional<tLogRankPath> &heldNull = std::nullopt);
// The best single interim day and the design with it; the design's stamp holds
// the inputs with that interim. Fails with tError when no day makes a design.
struct tBestInterimRun {
    tStamped<tBestInterim> best;
    std::optional<tStamped<tInterimResult>> design; // none when no day keeps the target
};
std::optional<tBestInterimRun> RunBestInterim(const tDesignInputs &inputs, const std::optional<tLogRankPath> &held,
                                              const tRunHooks &hooks);
// Random trials of the design, of the sequential one when it has interims.
std::optional<tStamped<tSimulationResult>> RunSimulation(const tDesignInputs &inputs, int threads,
                                                         const tRunHooks &hooks);

// Computes what a report needs and the state lacks for its inputs (missing,
// stale or stopped): the search, the sample size and, with interims, the
// sequential design and its sample size. False when stopped; what was
// finished before stays in the state.
bool CompleteForReport(tDesignState &state, tSimulationState &records, const tRunHooks &hooks);

// The log's line of a sequential sample size, told with the inputs it came
// from (their level, target, spending and test).
std::string SolveLineOf(const tStamped<tSequentialSampleSize> &solve);

// The inputs with a single interim analysis on `day`.
tDesignInputs WithInterimOnDay(const tDesignInputs &inputs, int32_t day);
