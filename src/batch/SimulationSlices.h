// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "sim/RandomTrials.h"

#include <map>
#include <string>
#include <vector>

// A run of random trials split over machines: each slice carries what
// determines its counts (every input, the level, the weighted test, the
// interims and spending, the seed and the whole run's trial count) and a
// fingerprint of it, so that only slices of one run, each once, are added.

// What determines the counts of a run, by name, each as its shortest text.
using tRunDescription = std::map<std::string, std::string>;

tRunDescription DescribeRun(const tParameterValues &values, uint64_t seed, int64_t trials);
// A hash of the description, as 16 hexadecimal digits.
std::string Fingerprint(const tRunDescription &run);

// One slice as a line of JSON: trials [first, last) of the run, slice K of N.
std::string SliceJson(const tRunDescription &run, int part, int parts, int64_t first, int64_t last,
                      const tSimulationCounts &counts);

struct tMergedRun {
    tRunDescription run;
    tSimulationCounts counts;
};

// Reads the slices' files and adds them up, after checking that they are of
// one run (the same fingerprint), each slice once, together every trial of
// it exactly, with counts that a slice of its trials can have. Fails with
// tError naming the file and the fault before anything is added.
tMergedRun MergeSlices(const std::vector<std::string> &files);

// The inputs a description names, over `values`, and its seed.
// Fails with tError on a description no run could have written.
void ApplyRun(const tRunDescription &run, tParameterValues &values, uint64_t &seed);
