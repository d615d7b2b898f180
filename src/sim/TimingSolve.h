// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Power.h"
#include "SampleSize.h"
#include "SequentialDesign.h"
#include "model/ParameterValues.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers in time rather than arms: the shortest trial, the shortest
// recruitment, the fewest deaths at which a design reaches its target power.
// Each is confirmed as the arms' answer is: it reaches the target, the one a
// day (or a death) less does not.

// What a sample-size answer is: the arms (the default), or the timing.
enum class tSolveKind { Arms, Length, Recruitment, Events };

// One timing of a design: its length, recruitment, arms, power and the
// deaths expected by its final analysis.
struct tTimingPoint {
    int32_t length = 0;
    int32_t RecruitmentPeriod = 0;
    int32_t RandomizedOD = 0;
    int32_t RandomizedND = 0;
    double power = 0.0;
    double deaths = 0.0;
    // A sequential design's deaths expected at each analysis, the final one
    // last; empty for the fixed design.
    std::vector<double> analysisDeaths;
};
struct tTimingSolve : tSmallestArms<tTimingPoint> {
    // What held the search where the target is not reached: "the maximum
    // trial length of 10000 days".
    std::string bound;
};

// The design a timing is read by: the log-rank test, fixed (no placement)
// or sequential.
struct tTimingDesign {
    tPowerRule rule;
    double target = 0.8;
    tInterimPlacement placement;
    tSpending spending;
    tDesignTest test;
};

// The shortest maximum trial length, from 1 day to the input's limit, with
// the arms and recruitment given. The hazards are those of each length (a
// magnitude spreads over the follow-up span).
std::optional<tTimingSolve> SolveLength(const tParameterValues &values, const tTimingDesign &design,
                                        const std::function<bool()> &keepGoing);

// The shortest recruitment period at the arms' pace per day: the arms grow
// with it, and the follow-up after recruitment ends (the maximum length less
// the period) stays as given, up to the longest trial the inputs allow.
std::optional<tTimingSolve> SolveRecruitment(const tParameterValues &values, const tTimingDesign &design,
                                             const std::function<bool()> &keepGoing);

// With analyses at numbers of events: the fewest final deaths that reach
// the target with the arms given, and the day they are expected. The
// interims stay at their counts as given (those below 1 are fractions of the
// final count), so the answer is that of a direct run with it as the final
// count, whatever final count the search starts from.
std::optional<tTimingSolve> SolveEvents(const tParameterValues &values, const tTimingDesign &design,
                                        const std::function<bool()> &keepGoing);

// "log-rank method, the shortest trial length: 300 + 300 subjects ... give
// power 80.1 % ...; ... give 79.98 %."  `what` names the answer.
std::string TimingSolveLine(const char *what, const tTimingSolve &solve, const tTimingDesign &design);
