// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/ParameterValues.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"
#include "sim/SequentialDesign.h"
#include "sim/TestReading.h"

#include <optional>
#include <string>
#include <vector>

// Random trials of the design the values describe: the request (level, sides,
// margin, weights, and with interims the sequential design's bounds, so that
// each trial stops where the design stops it), and the design itself.
struct tDesignSimulation {
    tSimulationRequest request;
    std::optional<tSequentialDesign> design; // with interims
};
tDesignSimulation PlanSimulation(const tTrialSetup &setup, const tParameterValues &values, uint64_t seed);

// The expected-value trial's statistic of each test as the rule reads it
// (NaN for a test with no form under the rule), with its standard deviation.
struct tExpectedZ {
    tTestReading gehan, logRank, fh;
};
tExpectedZ ExpectedZ(const tTrialSetup &setup, const std::optional<tWeightedTest> &weighted, const tPowerReader &reader);

// The empirical power of a test; NaN for one with no form under the rule,
// whose expected Z is NaN.
double EmpiricalPower(const tTestCounts &counts, int64_t trials, double expectedZ);

// The share of random trials that crossed an efficacy bound at any analysis.
double SequentialPower(const tSimulationCounts &counts);
// Each analysis's stops among the random trials beside the design's own
// chances, and the empirical power beside the expected: the log's lines.
std::vector<std::string> SequentialSimulationLines(const tSequentialDesign &design, const tSimulationCounts &counts);
