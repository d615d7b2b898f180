// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Assignments.h"
#include "model/SecondHypothesisSettings.h"
#include "sim/TwoHypotheses.h"

#include <optional>
#include <vector>

// A second hypothesis's texts read: its kind, a subgroup's share, the
// graph, two end points' correlation and its own inputs (checked by name,
// one value each; those the two hypotheses share refused). Fails with a
// tError naming the fault in the command line's words (H2.NAME,
// --alpha-split, ...).
struct tSecondParts {
    tSecondKind kind = tSecondKind::Endpoint;
    double share = 0.0;
    double correlation = 0.5;
    bool useCorrelation = false; // a subgroup's sharpens the bounds
    tGraph graph{};
    std::vector<tAssignment> inputs; // names without "H2.", Share not among them
    // H2.Analyses ("days:400,800", "information:0.5", "events:120,200",
    // "none") and H2.Spending: H2's own; without them H1's.
    std::optional<tInterimPlacement> placement;
    std::optional<tSpending> spending;
};
tSecondParts ParseSecond(const tSecondSettings &settings);
