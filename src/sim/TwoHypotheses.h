// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GraphicalTesting.h"
#include "SampleSize.h"
#include "SequentialDesign.h"
#include "TrialSweep.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A trial's two hypotheses on one calendar: H1, the design's own, and H2,
// either a second end point (its own hazards and effect on the same
// subjects, recruitment and calendar) or a subgroup (a share of the
// subjects with its own hazards and effect; H1 is then all comers, the
// subgroup and the rest pooled). Each is tested by the log-rank test at its
// own analyses on the trial's calendar, with its own information fractions
// and spending, along the graph.

enum class tSecondKind { Endpoint, Subgroup };

struct tTwoHypothesesRequest {
    tSecondKind kind = tSecondKind::Endpoint;
    // The design's own trial: with an end point H1's; with a subgroup the
    // rest's hazards on all the subjects.
    tTrialSetup first;
    // H2's trial on all the subjects: the end point's hazards, or the
    // subgroup's.
    tTrialSetup second;
    double share = 0.0;             // a subgroup's share of the subjects
    double correlation = 0.5;       // between two end points' statistics
    // A subgroup's: its correlation with all comers sharpens the bounds
    // before passing (the weighted parametric test of both together).
    bool useCorrelation = false;
    tInterimPlacement placement{};  // empty: one analysis at the maximum length
    tSpending spending{};
    // H2's own analyses (placed by its own information or deaths) and
    // spending; without them H2 is looked at on H1's days with H1's spending.
    std::optional<tInterimPlacement> secondPlacement{};
    std::optional<tSpending> secondSpending{};
    tGraph graph{};
    double alpha = 0.025;           // one-sided
    int64_t draws = 400000;
};

struct tHypothesisAnalyses {
    std::vector<int32_t> days;
    std::vector<double> deaths, information, fractions, Z;
    std::vector<tSpread> spreads; // the score's under the design's hazards
};

struct tTwoHypotheses {
    std::array<tHypothesisAnalyses, 2> analyses;
    tGraphicalResult graphical;
    bool correlationComputed = false; // a subgroup's, from the shared deaths
    double correlation = 0.0;         // the end points' input, or the subgroups' final analyses'
    double finalCorrelation = 0.0;    // of the two final analyses' Z's in the joint normal
};

// Hypothesis h's spending function: H2's own when given, else the design's.
const tSpending &HypothesisSpending(const tTwoHypothesesRequest &request, size_t h);

// What the procedure takes of each hypothesis designed: its analyses'
// fractions, expected Z's and days, and its spending.
std::array<tHypothesisPlan, 2> PlansOf(const tTwoHypothesesRequest &request, const tTwoHypotheses &result);

// A subgroup's trials: the rest's subjects with the design's hazards and
// the subgroup's with its own, each arm rounded. Fails with tError on a
// share outside (0, 1) or one that leaves an arm empty.
std::array<tTrialSetup, 2> SubgroupParts(const tTwoHypothesesRequest &request);

// Fails with tError naming the fault (a share outside (0, 1), an analysis
// without information). Nothing when `keepGoing` says stop.
std::optional<tTwoHypotheses> TwoHypothesesOf(const tTwoHypothesesRequest &request,
                                              const std::function<bool()> &keepGoing = {});

// The smallest arms (H1's ratio kept for both trials, the maximum length
// fixed) with which each hypothesis reaches its target power, passing
// included: m reaches both, m - 1 does not. The draws are the same at every
// m, so the powers grow with the arms as the means do.
struct tTwoHypothesesPoint {
    int32_t RandomizedOD = 0;
    int32_t RandomizedND = 0;
    std::array<double, 2> power = {0.0, 0.0};
};
using tTwoHypothesesSolve = tSmallestArms<tTwoHypothesesPoint>;
std::optional<tTwoHypothesesSolve> SolveTwoHypotheses(const tTwoHypothesesRequest &request,
                                                      const std::array<double, 2> &targets,
                                                      const std::function<bool()> &keepGoing = {});
// "two hypotheses: 412 + 412 subjects (old drug + new drug) give H1 81.2 %
// and H2 80.3 % with the level passed on (targets 80 % and 80 %); 411 + 411
// give 81.0 % and 79.9 %".
std::string TwoHypothesesSolveLine(const tTwoHypothesesSolve &solve, const std::array<double, 2> &targets);

// A node of the graph as a picture shows it: "H1: all comers", its
// initial level and weight, its power with passing, on three lines.
std::string HypothesisNodeText(const tTwoHypotheses &result, const tTwoHypothesesRequest &request, size_t h);

// The log's lines: each hypothesis's levels, bounds and power, then the
// familywise chances and the rule in a protocol's words.
std::vector<std::string> TwoHypothesesLines(const tTwoHypotheses &result, const tTwoHypothesesRequest &request);
