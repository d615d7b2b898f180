// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioRun.h"

#include "model/Scenario.h"
#include "sim/BestTrialSearch.h"
#include "sim/LogSink.h"
#include "sim/LogTexts.h"

#include <exception>
#include <new>

namespace {

// The request's test, its futility bounds spending what the target leaves.
tDesignTest TestOf(const tSequentialRequest &request, double target)
{
    tDesignTest test = request.test;
    test.beta = 1.0 - target;
    return test;
}
struct tInterrupted {};
} // namespace

tScenarioOutcome RunScenario(const tParameterValues &values, tRunMode mode, bool verbose, bool keepRows, tLogSink &log,
                             const std::function<bool()> &stopRequested, const tRunExtras &extras)
{
    const tSequentialRequest *sequential = extras.sequential;
    tScenarioOutcome outcome;
    outcome.values = values;
    outcome.weighted = extras.weighted.has_value();
    const double alpha = outcome.alpha(), target = outcome.target();
    const double c = CriticalValue(alpha);
    tSimulationState state;
    // The first length reaching the target is read as the rows go by, so it
    // needs no rows kept.
    int32_t lastDone = 0;
    bool searched = false; // the search over trial lengths has ended
    tLogRankPath path;
    const auto observe = [&](const tTrialRow &row) {
        lastDone = row.length;
        if (sequential)
            path.push_back({row.length, row.deaths, row.U, row.V});
        if (!outcome.firstGehan && PowerAtCritical(row.ZW, c) >= target)
            outcome.firstGehan = row.length;
        if (!outcome.firstLogRank && PowerAtCritical(row.ZLogRank, c) >= target)
            outcome.firstLogRank = row.length;
        if (extras.weighted) {
            if (!outcome.firstFH && PowerAtCritical(row.ZFH, c) >= target)
                outcome.firstFH = row.length;
            // The best as the search names its best: the largest Z above 0,
            // the shortest trial of equal ones.
            if (row.ZFH > (outcome.bestFH ? outcome.bestFH->Z : 0.0))
                outcome.bestFH = tBestRecord{row.length, row.ZFH, row.deaths};
        }
        if (keepRows)
            outcome.rows.push_back(row);
    };
    const auto stop = [&] { return stopRequested && stopRequested(); };
    bool captured = false;
    tScenario scenario;
    try {
        tCaptureListener quiet;
        CaptureBasicData(scenario, values, quiet);
        captured = true;
        outcome.maximumTrialLength = scenario.MaximumTrialLength;
        if (mode == tRunMode::Solve) {
            outcome.solve = SolveSampleSize(tTrialSetup::From(scenario), alpha, target, [&] { return !stop(); },
                                            extras.weighted);
            if (!outcome.solve)
                throw tInterrupted{};
            log.AddToLog(SampleSizeLine(tTest::Gehan, outcome.solve->gehan, alpha, target));
            log.AddToLog(SampleSizeLine(tTest::LogRank, outcome.solve->logRank, alpha, target));
            if (outcome.solve->fh)
                log.AddToLog(SampleSizeLine(tTest::FlemingHarrington, *outcome.solve->fh, alpha, target));
            if (sequential && !sequential->placement.empty()) {
                outcome.sequentialSolve = SolveSequentialSampleSize(tTrialSetup::From(scenario), sequential->placement,
                                                                    alpha, target, sequential->spending,
                                                                    [&] { return !stop(); }, TestOf(*sequential, target));
                if (!outcome.sequentialSolve)
                    throw tInterrupted{};
                log.AddToLog(SequentialSolveLine(*outcome.sequentialSolve, sequential->spending, alpha, target,
                                                 TestOf(*sequential, target)));
            }
        } else {
            tTrialRunner runner(scenario, state, log, [&] {
                if (stop())
                    throw tInterrupted{};
            });
            runner.SetTrialObserver(observe);
            runner.SetWeightedTest(extras.weighted);
            if (mode == tRunMode::OneTrial)
                runner.RunOneTrial();
            else
                runner.FindBestTrial(verbose);
            searched = true;
            if (sequential && mode == tRunMode::Search) {
                // A search that ended early, everyone's follow-up over, gives
                // the same sums for every longer trial.
                while (!path.empty() && static_cast<int32_t>(path.size()) < scenario.MaximumTrialLength) {
                    tPathPoint next = path.back();
                    ++next.length;
                    path.push_back(next);
                }
                if (sequential->bestInterim) {
                    outcome.bestInterim = BestInterim(path, alpha, target, sequential->spending,
                                                      [&](int32_t) { return !stop(); });
                    if (stop())
                        throw tInterrupted{};
                    if (outcome.bestInterim)
                        log.AddToLog(BestInterimLine(*outcome.bestInterim, target));
                } else {
                    // What the design meets without an effect comes from the
                    // trial without one.
                    const tTrialSetup setup = tTrialSetup::From(scenario);
                    const tLogRankPath nullPath =
                        HasNoEffect(setup) ? path : PathOf(NullSetupOf(setup), [&] { return !stop(); });
                    if (nullPath.size() != path.size())
                        throw tInterrupted{};
                    outcome.sequential = Design(path, sequential->placement, alpha, sequential->spending, &nullPath,
                                                TestOf(*sequential, target));
                    for (const std::string &line : SequentialLogLines(*outcome.sequential))
                        log.AddToLog(line);
                }
            }
        }
    } catch (const tInterrupted &) {
        outcome.interrupted = true;
    } catch (const std::bad_alloc &) {
        outcome.error = "Out of memory";
    } catch (const std::exception &e) {
        outcome.error = e.what();
    }
    if (outcome.error && captured)
        // After the search the error is the design's, whose final analysis
        // is at the maximum length (a search that ended early has no
        // length after its last).
        outcome.failedAt = mode == tRunMode::Search && !searched ? lastDone + 1 : scenario.MaximumTrialLength;
    outcome.lastTotalDeaths = state.lastTotalDeaths;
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

std::optional<long long> UnnecessaryEvents(const tScenarioOutcome &outcome, const std::optional<tBestRecord> &best)
{
    return logtext::UnnecessaryEvents(best ? best->length : -1, best ? best->deaths : 0.0, outcome.lastTotalDeaths,
                                      outcome.maximumTrialLength);
}
