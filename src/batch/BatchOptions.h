// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Error.h"
#include "model/NumberText.h"
#include "model/ParameterValues.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"
#include "sim/TimingSolve.h"

#include <optional>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

enum class tOutputFormat { Log, Csv, Json };

// A file the user handed in (a scenario file, the store, a slice) that
// cannot be read or does not hold what it should: exit status 2, as a bad
// argument, so that a script tells it from a run that failed.
class tInputError : public tError {
public:
    using tError::tError;
};

// One NAME=VALUE from a source: a single value, or the values of a grid axis
// (a list a,b,c or a range FROM:TO:STEP, expanded), each as its text.
struct tAssignment {
    std::string name; // a stored value name, or SignificanceLevel / TargetPower
    std::vector<std::string> values;
    // Written as a list or a range, so a grid axis even with one value.
    bool grid = false;
};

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
    std::optional<tSpending> futility;
    bool binding = false;
    bool bestInterim = false;
    // --simulate N random trials (--seed S), or --merge the slices' files.
    int64_t simulate = 0;
    uint64_t seed = 1;
    bool seedGiven = false; // --seed on the command line
    std::vector<std::string> mergeFiles;
    // --fh RHO,GAMMA: the weighted log-rank test beside the other two.
    std::optional<tWeightedTest> weighted;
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

// One NAME=VALUE text, its value expanded when it is a list or a range.
// Fails with a tError naming what is wrong.
tAssignment ParseAssignment(const std::string &text);

// The bytes of a file the user hands in: a regular file of at most
// `maxBytes`, read without waiting on a writer. Fails with tError
// "PATH: cannot be read: CAUSE" ("not a regular file", "larger than N MiB").
std::string ReadInputFile(const std::string &path, off_t maxBytes);

// A scenario file: NAME=VALUE lines, blank lines and '#' comments ignored,
// CR LF accepted. Fails with a tError "FILE:LINE: ...".
std::vector<tAssignment> ReadScenarioFile(const std::string &path);
// The same for the file's text, its errors naming `path`.
std::vector<tAssignment> ParseScenarioText(const std::string &text, const std::string &path);

// Sets one value from its text: whole numbers as 32-bit integers, reals as
// C-locale decimals held to their range. Returns the warning for a value held
// to its limits or outside its declared range, or an empty text. Fails on a
// malformed value.
std::string ApplyValue(tParameterValues &values, const std::string &name, const std::string &text);

std::string BatchUsage();

// The values' sources in order (--set is applied before): the scenario
// files, then the arguments, then --alpha, --power, --sided and --margin. A
// later value of a name replaces an earlier one.
std::vector<tAssignment> MergedAssignments(const tBatchOptions &options);

// The value of a name as the values hold it, in its shortest text.
std::string ValueText(const tParameterValues &values, const std::string &name);

// A limit or range end as people write it: 100000 and 0.0001, not 1e+05 and
// 1e-04 (the shortest text still for the very small and the very large).
std::string LimitText(double value);
