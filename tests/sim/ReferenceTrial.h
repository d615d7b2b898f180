// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The straightforward simulation: every trial length simulated from scratch,
// cohort by cohort and day by day. Slow, and kept only to check the sweep.

#include "model/Scenario.h"
#include "sim/BestTrialSearch.h"
#include "sim/Ledger.h"
#include "sim/LogSink.h"
#include "sim/TrialSweep.h"

#include <functional>
#include <string>
#include <vector>

tLedger ReferenceLedger(const tTrialSetup &setup, int32_t T);

// The search and the one-trial run over ReferenceLedger.
void ReferenceFindBestTrial(const tScenario &scenario, tSimulationState &state, tLogSink &log,
                            const std::function<void()> &yield, bool verboseChecked);
void ReferenceOneTrial(const tScenario &scenario, tSimulationState &state, tLogSink &log);

// Collects the lines a run writes, and the error that ended it.
struct tCollectedLog : tLogSink {
    std::vector<std::string> lines;
    void AddToLog(std::string_view line) override { lines.emplace_back(line); }
};
