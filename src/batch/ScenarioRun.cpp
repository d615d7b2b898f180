// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioRun.h"

#include "model/Scenario.h"
#include "sim/BestTrialSearch.h"
#include "sim/LogSink.h"

#include <exception>
#include <new>

tScenarioOutcome RunScenario(const tParameterValues &values, tRunMode mode, bool verbose, bool keepRows, tLogSink &log)
{
    tScenarioOutcome outcome;
    outcome.values = values;
    const double alpha = outcome.alpha(), target = outcome.target();
    const double c = CriticalValue(alpha);
    tSimulationState state;
    // The first length reaching the target is read as the rows go by, so it
    // needs no rows kept.
    const auto observe = [&](const tTrialRow &row) {
        if (!outcome.firstGehan && PowerAtCritical(row.ZW, c) >= target)
            outcome.firstGehan = row.length;
        if (!outcome.firstLogRank && PowerAtCritical(row.ZLogRank, c) >= target)
            outcome.firstLogRank = row.length;
        if (keepRows)
            outcome.rows.push_back(row);
    };
    try {
        tScenario scenario;
        tCaptureListener quiet;
        CaptureBasicData(scenario, values, quiet);
        if (mode == tRunMode::Solve) {
            outcome.solve = SolveSampleSize(tTrialSetup::From(scenario), alpha, target, [] { return true; });
            log.AddToLog(SampleSizeLine(tTest::Gehan, outcome.solve->gehan, alpha, target));
            log.AddToLog(SampleSizeLine(tTest::LogRank, outcome.solve->logRank, alpha, target));
        } else {
            tTrialRunner runner(scenario, state, log, [] {});
            runner.SetTrialObserver(observe);
            if (mode == tRunMode::OneTrial)
                runner.RunOneTrial();
            else
                runner.FindBestTrial(verbose);
        }
    } catch (const std::bad_alloc &) {
        outcome.error = "Out of memory";
    } catch (const std::exception &e) {
        outcome.error = e.what();
    }
    if (mode != tRunMode::Solve) {
        if (state.gehan.bestDay != -1)
            outcome.bestGehan = tBestRecord{state.gehan.bestDay, state.gehan.bestZ, state.gehan.bestDeaths};
        if (state.logRank.bestDay != -1)
            outcome.bestLogRank = tBestRecord{state.logRank.bestDay, state.logRank.bestZ, state.logRank.bestDeaths};
        if (state.endedEarlyAt != -1)
            outcome.stoppedEarlyAt = state.endedEarlyAt;
    }
    return outcome;
}
