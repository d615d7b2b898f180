// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesignInputs.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"
#include "sim/SampleSize.h"
#include "sim/SequentialDesign.h"
#include "sim/TimingSolve.h"
#include "sim/TwoHypothesesTrials.h"

#include <optional>
#include <vector>

// What a result was computed from: the inputs at the start of its run, and
// whether the run went to its end or was stopped after day `stoppedAt`.
struct tStamp {
    tDesignInputs inputs;
    std::optional<int32_t> stoppedAt;
    bool complete() const { return !stoppedAt; }
};

template <typename T> struct tStamped {
    T value;
    tStamp stamp;
};

// The rows of a search of every trial length.
struct tSearchResult {
    std::vector<tTrialRow> rows;
    int32_t maximumLength = 0;
    std::optional<tWeightedTest> weighted; // the weights the rows' Z_FH were formed with

    // The log-rank sums of every length 1..maximumLength; lengths after the
    // search ended early (everyone's follow-up over) repeat the last.
    tLogRankPath Path() const;
};

// An answer in time (the trial length, the recruitment period, the deaths)
// and its line for the log.
struct tTimingResult {
    tSolveKind kind = tSolveKind::Length;
    tTimingSolve solve;
    std::string line;
};

// Random trials of the design: with interims, of the sequential design,
// each trial stopping where its bounds stop it.
struct tSimulationResult {
    tSimulationCounts counts;
    std::optional<tSequentialDesign> design;
};

// A sequential design and the sums it was made from.
struct tInterimResult {
    tLogRankPath path;
    tLogRankPath nullPath; // of the trial without an effect
    tSequentialDesign design;
};

// Both hypotheses along the graph and the request they were designed by.
struct tHypothesesResult {
    tTwoHypothesesRequest request;
    tTwoHypotheses result;
};

// Random trials of both hypotheses, beside the design they test.
struct tHypothesesTrials {
    tHypothesesResult design;
    tPairedCounts counts;
    uint64_t seed = 1;
};

// The one place a design lives: its inputs, and every result stamped with
// the inputs it came from. A result counts as current only when its run went
// to the end and the inputs its kind reads are those of now.
class tDesignState {
public:
    const tDesignInputs &inputs() const { return inputs_; }
    void SetInputs(const tDesignInputs &inputs) { inputs_ = inputs; }

    tStamp Stamp(std::optional<int32_t> stoppedAt = std::nullopt) const { return {inputs_, stoppedAt}; }
    bool IsCurrent(tResultKind kind, const tStamp &stamp) const;
    // The result's value when it is current, else null.
    template <typename T> const T *Current(tResultKind kind, const std::optional<tStamped<T>> &result) const
    {
        return result && IsCurrent(kind, result->stamp) ? &result->value : nullptr;
    }

    // The log-rank sums of the current scenario, from a whole search or an
    // interim design of it; empty when neither is at hand.
    std::optional<tLogRankPath> CurrentPath() const;
    // The sums of the current scenario without an effect, from an interim
    // design of it.
    std::optional<tLogRankPath> CurrentNullPath() const;

    // Forgets every result (the log and chart cleared).
    void ClearResults();

    std::optional<tStamped<tSearchResult>> search;
    std::optional<tStamped<tSampleSizeSolution>> sampleSize;
    std::optional<tStamped<tSequentialSampleSize>> sequentialSampleSize;
    std::optional<tStamped<tInterimResult>> interim;
    std::optional<tStamped<tBestInterim>> bestInterim;
    std::optional<tStamped<tSimulationResult>> simulation;
    std::optional<tStamped<tTimingResult>> timing;
    std::optional<tStamped<tHypothesesResult>> twoHypotheses;
    std::optional<tStamped<tHypothesesTrials>> twoHypothesesTrials;

private:
    tDesignInputs inputs_;
};
