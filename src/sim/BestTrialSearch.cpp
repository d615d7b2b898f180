// SPDX-License-Identifier: GPL-3.0-or-later
#include "BestTrialSearch.h"

#include "LogSink.h"
#include "LogTexts.h"
#include "Statistics.h"
#include "TestReading.h"
#include "TrialSweep.h"

#include <optional>

namespace {
constexpr int32_t kBlockLength = 25;
}

void tBestTrial::Offer(double z, int32_t day, double deaths)
{
    if (z > bestZ) {
        bestZ = z;
        bestDay = day;
        bestDeaths = deaths;
    }
}

tTrialRunner::tTrialRunner(const tScenario &scenario, tSimulationState &state, tLogSink &log,
                           std::function<void()> yield)
    : scenario_(scenario), state_(state), log_(log), yield_(std::move(yield))
{
}

void tTrialRunner::SimulateTrial(tTrialSweep &sweep, int32_t n)
{
    sweep.SimulateTo(n);
    const tTrialSetup &setup = sweep.Setup();
    if (state_.verbose)
        logtext::WriteDayTable(log_, setup, n, sweep.Ledger());
    const tGehanResult gehan = ComputeGehan(sweep.Ledger(), n);
    state_.lastTotalDeaths = gehan.totalDeaths;
    state_.gehan.Offer(gehan.Z, n, gehan.totalDeaths);
    if (!sums_)
        BeginSweep();
    const int32_t settled = sweep.SettledDays();
    const tLogRankResult logRank = sums_->logRank.At(sweep.Ledger(), n, settled);
    state_.logRank.Offer(logRank.Z, n, logRank.deaths);
    log_.AddToLog(logtext::ResultLine(state_.verbose, n, gehan, logRank));
    if (observer_) {
        std::optional<tLogRankResult> weighted, atMargin;
        if (weighted_)
            weighted = sums_->weighted.At(sweep.Ledger(), n, settled);
        if (margin_ != 1.0)
            atMargin = sums_->atMargin.At(sweep.Ledger(), n, settled);
        observer_(RowOf(n, gehan, logRank, weighted, margin_, atMargin));
    }
    if (ledgerObserver_)
        ledgerObserver_(sweep.Ledger(), n);
}

void tTrialRunner::BeginSweep()
{
    // The spread serves the rows' powers only: a search without a row
    // observer reads Z alone and skips it.
    const bool rows = static_cast<bool>(observer_);
    sums_.emplace(tGrowingSums{tGrowingLogRank(1.0, std::nullopt, rows), tGrowingLogRank(margin_),
                               tGrowingLogRank(1.0, weighted_.value_or(tWeightedTest{}))});
}

void tTrialRunner::FindBestTrial(bool verboseChecked)
{
    state_.verbose = verboseChecked;
    logtext::WriteScenarioHeader(log_, tTrialSetup::From(scenario_));
    for (tBestTrial *record : {&state_.gehan, &state_.logRank}) {
        record->bestDay = -1;
        record->bestZ = 0.0;
    }
    state_.stop = false;
    state_.endedEarlyAt = -1;

    const int32_t lastLength = scenario_.MaximumTrialLength;
    std::optional<tTrialSweep> sweep;
    uint64_t sweepGeneration = 0;
    for (int64_t length = 1; length <= lastLength; ++length) {
        const auto n = static_cast<int32_t>(length);
        yield_();
        if (n % kBlockLength == 1) {
            logtext::WriteBlockHeader(log_);
            if (state_.stop)
                break;
        }
        // A recapture while the search yielded: the lengths from here on use
        // the new scenario, as a fresh trial would.
        if (!sweep || sweepGeneration != scenario_.generation) {
            sweep.emplace(tTrialSetup::From(scenario_), lastLength);
            sweepGeneration = scenario_.generation;
            BeginSweep();
        }
        SimulateTrial(*sweep, n);
        // From here on every subject's follow-up ends within the trial.
        if (int64_t{n} > int64_t{scenario_.RecruitmentPeriod} + scenario_.CensorAfter) {
            if (n < lastLength)
                state_.endedEarlyAt = n;
            break;
        }
    }

    if (state_.stop) {
        log_.AddToLog(logtext::kStopped);
    } else {
        const int32_t maximum = scenario_.MaximumTrialLength;
        log_.AddToLog(logtext::Conclusion(logtext::kGehanMethod, state_.gehan.bestDay, state_.gehan.bestDeaths,
                                          state_.lastTotalDeaths, maximum));
        log_.AddToLog(logtext::Conclusion(logtext::kLogRankMethod, state_.logRank.bestDay,
                                          state_.logRank.bestDeaths, state_.lastTotalDeaths, maximum));
    }
    log_.AddToLog(logtext::kEnd);
    log_.AddToLog("");
}

void tTrialRunner::RunOneTrial()
{
    state_.verbose = true;
    const int32_t T = scenario_.MaximumTrialLength;
    tTrialSweep sweep(tTrialSetup::From(scenario_), T);
    BeginSweep();
    // One long trial yields within itself, as a search does between trials.
    sweep.SetYield(yield_);
    SimulateTrial(sweep, T);
}
