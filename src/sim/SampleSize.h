// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Power.h"
#include "Statistics.h"
#include "TrialSweep.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One design of the sample-size search: the arms and what a trial of the
// planned length gives one test.
struct tDesignPoint {
    int32_t RandomizedOD = 0;
    int32_t RandomizedND = 0;
    int32_t length = 0;
    double Z = 0.0;
    double power = 0.0;
    double deaths = 0.0;
    tSpread spread; // how Z varies under the design's own hazards
};

// The smallest old-drug arm whose design reaches the target, the arm one
// smaller not reaching it; when unreachable, `at` is the largest design tried
// and `below` is empty.
template <typename tPoint> struct tSmallestArms {
    bool reachable = false;
    tPoint at;
    std::optional<tPoint> below;
};
using tSampleSizeResult = tSmallestArms<tDesignPoint>;

// The answer of a search that found `answer` (0: none up to mMax), each design
// read through point(m).
template <typename tPoint, typename tPointOf>
tSmallestArms<tPoint> SmallestArmsAt(const tPointOf &point, int32_t answer, int32_t mMax)
{
    tSmallestArms<tPoint> result;
    if (answer == 0) {
        result.at = point(mMax);
        return result;
    }
    result.reachable = true;
    result.at = point(answer);
    if (answer > 1)
        result.below = point(answer - 1);
    return result;
}

struct tSampleSizeSolution {
    tPowerRule rule; // what the power was read by; a test the rule has no form for was not solved
    tSampleSizeResult gehan;
    tSampleSizeResult logRank;
    std::optional<tSampleSizeResult> fh; // when the weighted log-rank test is asked for
};

inline constexpr int32_t kMaxArmForSampleSize = 10'000'000;

// An m in [1, mMax] for which `reaches` holds, bracketed from the estimate
// and closed in by halving, with m - 1 failing (or m = 1): the smallest where
// the answer grows with the arms. 0 when mMax does not reach.
int32_t BisectReaching(const std::function<bool(int32_t)> &reaches, int32_t estimate, int32_t mMax);

// The new-drug arm that goes with an old-drug arm of m: m scaled by the
// scenario's ratio of the arms, rounded to the nearest whole number, at least 1.
int64_t NewDrugArmFor(int64_t m, int32_t randomizedOD, int32_t randomizedND);

// The setup with an old-drug arm of m and the new-drug arm that goes with it.
tTrialSetup WithArmsFor(const tTrialSetup &setup, int32_t m);

// The largest old-drug arm a search may try: its new-drug arm must still fit
// the program's whole numbers.
int32_t LargestArmToTry(const tTrialSetup &setup);

// Finds, for each test, the smallest arms (in the scenario's ratio) that reach
// the target power at level alpha in a trial of the scenario's maximum length.
// Each design is simulated exactly as the program simulates any trial, and
// the answer is confirmed by the runs at m and m − 1. `keepGoing` is asked
// before every run; when it says no, the search ends with nullopt. A
// floating-point error of a run ends it with that error.
std::optional<tSampleSizeSolution> SolveSampleSize(const tTrialSetup &setup, const tPowerRule &rule, double target,
                                                   const std::function<bool()> &keepGoing,
                                                   std::optional<tWeightedTest> weighted = std::nullopt);

// "log-rank method: 1417 + 1417 subjects ..." — one line per test.
std::string SampleSizeLine(tTest test, const tSampleSizeResult &result, const tPowerRule &rule, double target);
// The lines of every test of a solution, in the order Gehan, log-rank,
// weighted; a test with no form under the rule says so.
std::vector<std::string> SampleSizeLines(const tSampleSizeSolution &solution, double target);
