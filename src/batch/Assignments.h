// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Error.h"
#include "model/NumberText.h"
#include "model/ParameterValues.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The runner's NAME=VALUE inputs: single values, lists and ranges, scenario
// files, and the values they set.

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

// The name of a NAME=VALUE text.
std::string NameOf(const std::string &text);
// Refuses NAME=VALUE texts whose grid 64 bits cannot count, before any is
// expanded.
void CheckGridCount(const std::vector<std::string> &texts);
// A C-locale decimal for the input `name`; fails with tError naming it.
double ParseRealText(const std::string &name, const std::string &text);

// The value of a name as the values hold it, in its shortest text.
std::string ValueText(const tParameterValues &values, const std::string &name);

// A limit or range end as people write it: 100000 and 0.0001, not 1e+05 and
// 1e-04 (the shortest text still for the very small and the very large).
std::string LimitText(double value);
