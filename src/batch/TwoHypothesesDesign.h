// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "sim/TwoHypothesesTrials.h"

#include <array>
#include <functional>
#include <optional>

// The design's two hypotheses along the graph, with --solve the smallest
// arms, with --simulate N random trials of both: what a run with a second hypothesis (given, or the stored set's)
// gives. Fails with tInputError naming the fault; nothing when `keepGoing`
// says stop.
struct tTwoHypothesesOutcome {
    tTwoHypothesesRequest request;
    tTwoHypotheses result;
    std::array<double, 2> targets; // each hypothesis's target power
    std::optional<tTwoHypothesesSolve> solve;
    std::optional<tPairedCounts> simulation; // --simulate N: random trials of both
};
std::optional<tTwoHypothesesOutcome> DesignTwoHypotheses(const tBatchOptions &options, const tParameterValues &values,
                                                         const std::function<bool()> &keepGoing);

