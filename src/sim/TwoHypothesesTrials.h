// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairedTrials.h"
#include "TwoHypotheses.h"

#include <functional>
#include <optional>
#include <string>

// Random trials of a design's two hypotheses, each tested at its analyses
// along the graph with the design's bounds: how often each is rejected,
// both and at least one, beside what the joint normal says. Two end points
// take the second event at or after the first (PairedTrials.h). Fails with
// tError naming what the model refuses; nothing when `keepGoing` says stop.
std::optional<tPairedCounts> SimulateTwoHypotheses(const tTwoHypothesesRequest &request, const tTwoHypotheses &design,
                                                   int64_t trials, uint64_t seed, int threads,
                                                   const std::function<bool(int64_t done)> &keepGoing = {});

// "random trials (10000, seed 1; the second end point's event at or after
// the first): H1 rejected in 81.2 % (80.4-82.0), H2 in ..., both ..., at
// least one ...; the joint normal: 81.0 %, ..."
std::string TwoHypothesesTrialsLine(const tPairedCounts &counts, const tTwoHypotheses &design, tSecondKind kind,
                                    uint64_t seed);
