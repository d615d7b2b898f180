// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Assignments.h"
#include "model/Error.h"
#include "model/NumberText.h"
#include "model/ParameterValues.h"
#include "model/SecondHypothesisSettings.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"
#include "sim/TimingSolve.h"

#include <optional>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

enum class tOutputFormat { Log, Csv, Json };

struct tBatchOptions {
    bool oneTrial = false;
    bool verbose = false;
    bool solve = false;
    bool rows = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    tOutputFormat format = tOutputFormat::Log;
    std::optional<std::string> storeFile;
    std::optional<std::string> setName;
    std::vector<std::string> scenarioFiles;
    // --alpha and --power as given, checked to be numbers.
    std::optional<std::string> alpha;
    std::optional<std::string> power;
    // --sided and --margin as given: they set the power settings' test.
    std::optional<std::string> sided;
    std::optional<std::string> margin;
    int jobs = 0; // 0: every core the process may use
    int partIndex = 1, partCount = 1;
    bool parted = false; // --part was given, 1/1 included
    // What the command line says of the sequential design: --interim,
    // --interim-information or --events, --spending, --futility and
    // --binding. Each given replaces the stored set's (see DesignOptions.h);
    // the option the placement came from names its errors.
    tInterimPlacement interims;
    std::string interimOption;
    std::optional<tSpending> spending;
    // --spending-time: the bounds spend on deaths (true) or information.
    std::optional<bool> spendOnDeaths;
    std::optional<tSpending> futility;
    bool binding = false;
    // --test-at: what each interim tests (0 both, 1 efficacy, 2 futility);
    // --futility-z: fixed futility bounds on the Z scale per interim.
    std::optional<std::vector<int32_t>> testAt;
    std::optional<std::vector<double>> futilityZ;
    bool bestInterim = false;
    // --simulate N random trials (--seed S), or --merge the slices' files.
    int64_t simulate = 0;
    uint64_t seed = 1;
    bool seedGiven = false; // --seed on the command line
    std::vector<std::string> mergeFiles;
    // --fh RHO,GAMMA: the weighted log-rank test beside the other two.
    std::optional<tWeightedTest> weighted;
    // --combo R1,G1/R2,G2/...: MaxCombo of these weighted tests.
    std::vector<tWeightedTest> combo;
    // --second endpoint|subgroup with H2.NAME=VALUE (H2.Share for a
    // subgroup), --alpha-split W1,W2, --pass G12,G21 and --correlation R:
    // a second hypothesis tested along a graph.
    // The texts as given, checked by ParseSecond; kind empty: none given.
    tSecondSettings second;
    bool Sequential() const { return !interims.empty(); } // the command line places analyses
    // The arguments' NAME=VALUE, in the order given.
    std::vector<tAssignment> assignments;
    tSolveKind solveKind = tSolveKind::Arms; // with --solve
};

// An option of the runner: whether a value follows it, and whether it shapes
// the design (a report takes those and no others).
struct tOptionInfo {
    const char *name;
    bool takesValue;
    bool shapesDesign;
};
// The option of that name, or null.
const tOptionInfo *FindOption(const std::string &name);

// Fails with a tError whose message says what is wrong with the arguments.
tBatchOptions ParseBatchArguments(const std::vector<std::string> &arguments);

std::string BatchUsage();

// The values' sources in order (--set is applied before): the scenario
// files, then the arguments, then --alpha, --power, --sided and --margin. A
// later value of a name replaces an earlier one.
std::vector<tAssignment> MergedAssignments(const tBatchOptions &options);
