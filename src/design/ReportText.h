// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesignState.h"

#include <string>
#include <utility>
#include <vector>

// The words and numbers of a design report, from the design's current
// results only: a result of other inputs, or one stopped part-way, never
// reaches a report.
struct tReportText {
    std::vector<std::pair<std::string, std::string>> inputs;  // caption, value
    std::vector<std::pair<std::string, std::string>> options; // level, target power, features that are on
    std::vector<std::string> search;     // one paragraph per test
    std::vector<std::string> sampleSize; // fixed, weighted and sequential answers
    std::vector<std::string> interim;    // the sequential design's analyses and summary
    std::vector<std::string> simulation; // random trials of the design
    std::string paragraph;               // for a protocol
    // The answer first: a header row, then one row per test with its arms,
    // expected events, trial length, power at the level, and the smallest
    // arms reaching the target with their power and one fewer's.
    std::vector<std::vector<std::string>> answer;
    // With a current sequential design: a header row, then one row per
    // analysis (day, information fraction, deaths, Z, bounds, nominal p,
    // the chances to stop there).
    std::vector<std::vector<std::string>> analyses;
};

// Fails with tError when the state holds no current, whole search: a report
// needs one (CompleteForReport makes it).
tReportText ReportTextOf(const tDesignState &state);
