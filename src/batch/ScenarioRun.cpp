// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioRun.h"

#include "design/DesignDescription.h"
#include "model/Error.h"
#include "model/Scenario.h"
#include "model/StringFormat.h"
#include "sim/AverageHazardRatio.h"
#include "sim/BestTrialSearch.h"
#include "sim/LogSink.h"
#include "sim/LogTexts.h"
#include "sim/SequentialCombo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace {

// The request's futility bounds with the values' sides and margin, spending
// what the target leaves.
tDesignTest TestOf(const tSequentialRequest &request, const tPowerSettings &power)
{
    tDesignTest test = request.test;
    test.sided = power.sided;
    test.margin = power.margin;
    test.beta = 1.0 - power.targetPower;
    return test;
}

// What a one-sided or non-inferiority search adds to the log: where each
// test first reaches the target under the rule, or that it has no form.
std::vector<std::string> RuleLines(const tScenarioOutcome &outcome, const tPowerRule &rule)
{
    std::vector<std::string> lines;
    const auto line = [&](const char *method, tTest test, const std::optional<int32_t> &first,
                          const std::optional<tBestRecord> &best) {
        if (!tPowerReader(rule).Applies(test)) {
            lines.push_back(StringFormat("%s: no non-inferiority form; it gives no power against a margin.", method));
            return;
        }
        std::string text = StringFormat("%s, %s: ", method, RuleText(rule).c_str());
        if (first)
            text += StringFormat("power %s is first reached at %d days", TargetPercent(outcome.target()).c_str(), *first);
        else
            text += StringFormat("power %s is not reached", TargetPercent(outcome.target()).c_str());
        if (best)
            text += StringFormat("; the largest Z, %.3f, at %d days gives %s.", best->Z, best->length,
                                 PowerPercent(tPowerReader(rule).Power(best->Z, best->spread), outcome.target()).c_str());
        else
            text += "; no trial length gives a Z above 0.";
        lines.push_back(text);
    };
    line("Gehan-Wilcoxon method", tTest::Gehan, outcome.firstGehan, outcome.bestGehan);
    line(logtext::kLogRankMethod, tTest::LogRank, outcome.firstLogRank, outcome.bestLogRank);
    if (outcome.weighted)
        line("weighted log-rank method", tTest::FlemingHarrington, outcome.firstFH, outcome.bestFH);
    return lines;
}
struct tInterrupted {};

// The best length of a reading with the deaths its test counts.
std::optional<tBestRecord> RecordOf(const tLengthReading &reading, tTest test, const tPowerReader &reader)
{
    const std::optional<tTrialRow> &best = reading.best();
    if (!best)
        return std::nullopt;
    return tBestRecord{best->length, reading.bestZ(), test == tTest::Gehan ? best->deaths : best->logRankDeaths,
                       reader.Spread(*best, test)};
}
} // namespace

std::optional<tSequentialRequest> SequentialRequestOf(const tParameterValues &values, bool bestInterim)
{
    const tSequentialSettings sequential = values.SequentialSettings();
    if (!sequential.HasDesign())
        return std::nullopt;
    tSequentialRequest request{PlacementOf(sequential), SpendingOf(sequential), bestInterim, {}};
    request.test.futility = FutilityOf(sequential);
    request.test.futilityZ = sequential.futilityZ;
    for (const int32_t look : sequential.tests)
        request.test.looks.push_back(static_cast<tLook>(std::clamp(look, 0, 2)));
    request.test.binding = request.test.HasFutility() && sequential.binding;
    request.test.spendOnDeaths = sequential.spendOnDeaths;
    return request;
}

tScenarioOutcome RunScenario(const tParameterValues &values, tRunMode mode, bool verbose, bool keepRows, tLogSink &log,
                             const std::function<bool()> &stopRequested, const tRunExtras &extras)
{
    const std::optional<tSequentialRequest> request = SequentialRequestOf(values, extras.bestInterim);
    const tSequentialRequest *sequential = request ? &*request : nullptr;
    const std::optional<tWeightedTest> weighted = WeightedOf(values);
    tScenarioOutcome outcome;
    outcome.values = values;
    outcome.weighted = weighted.has_value();
    const double alpha = outcome.alpha(), target = outcome.target();
    const tPowerRule rule = outcome.rule();
    const tPowerReader reader(rule);
    // Under another rule than the search's own (two-sided superiority) the
    // log says what the rows give under that rule.
    const bool ownRule = rule.sided != 1;
    tLengthReading gehan(rule, tTest::Gehan, target), logRank(rule, tTest::LogRank, target),
        fh(rule, tTest::FlemingHarrington, target);
    tSimulationState state;
    // The first length reaching the target is read as the rows go by, so it
    // needs no rows kept.
    int32_t lastDone = 0;
    bool searched = false; // the search over trial lengths has ended
    tLogRankPath path;
    const auto observe = [&](const tTrialRow &row) {
        lastDone = row.length;
        if (sequential)
            path.push_back(PathPointOf(row));
        gehan.Add(row);
        logRank.Add(row);
        if (weighted)
            fh.Add(row);
        // Read again at once: the log's lines below read the outcome.
        outcome.firstGehan = gehan.firstReaching();
        outcome.firstLogRank = logRank.firstReaching();
        outcome.firstFH = fh.firstReaching();
        outcome.bestGehan = RecordOf(gehan, tTest::Gehan, reader);
        outcome.bestLogRank = RecordOf(logRank, tTest::LogRank, reader);
        outcome.bestFH = RecordOf(fh, tTest::FlemingHarrington, reader);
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
        const tPowerSettings power = values.PowerSettings();
        if (rule.NonInferiority() && rule.sided != 1)
            throw tError("a non-inferiority margin is tested one-sided: Sided=1");
        if (sequential && sequential->test.HasFutility() && rule.sided != 1)
            throw tError("futility bounds need a one-sided design: Sided=1");
        if (rule.NonInferiority() && !ComboOf(values).empty())
            throw tError("MaxCombo tests superiority: it has no non-inferiority form against a margin");
        if (sequential && !sequential->test.looks.empty() && rule.sided != 1)
            throw tError("analyses that test efficacy or futility alone need a one-sided design: Sided=1");
        if (sequential && sequential->bestInterim && !power.DefaultTest())
            throw tError("the best interim day is found for a two-sided design without a margin");
        outcome.solveKind = extras.solve;
        if (mode == tRunMode::Solve && extras.solve != tSolveKind::Arms) {
            tTimingDesign design{rule, target, {}, {}, {}};
            if (sequential) {
                design.placement = sequential->placement;
                design.spending = sequential->spending;
                design.test = TestOf(*sequential, power);
            }
            const auto keepGoing = [&] { return !stop(); };
            const char *what = extras.solve == tSolveKind::Length        ? "shortest trial length"
                               : extras.solve == tSolveKind::Recruitment ? "shortest recruitment period"
                                                                         : "fewest deaths";
            outcome.timingSolve = extras.solve == tSolveKind::Length        ? SolveLength(values, design, keepGoing)
                                  : extras.solve == tSolveKind::Recruitment ? SolveRecruitment(values, design, keepGoing)
                                                                            : SolveEvents(values, design, keepGoing);
            if (!outcome.timingSolve)
                throw tInterrupted{};
            log.AddToLog(TimingSolveLine(what, *outcome.timingSolve, design));
        } else if (mode == tRunMode::Solve) {
            outcome.solve = SolveSampleSize(tTrialSetup::From(scenario), rule, target, [&] { return !stop(); },
                                            weighted);
            if (!outcome.solve)
                throw tInterrupted{};
            for (const std::string &line : SampleSizeLines(*outcome.solve, target))
                log.AddToLog(line);
            if (const std::vector<tWeightedTest> combo = ComboOf(values); !combo.empty()) {
                outcome.comboSolve = SolveComboSampleSize(tTrialSetup::From(scenario), combo, alpha, rule.sided,
                                                          target, [&] { return !stop(); });
                if (!outcome.comboSolve)
                    throw tInterrupted{};
                log.AddToLog(ComboSolveLine(*outcome.comboSolve, combo, alpha, rule.sided));
            }
            if (sequential && !sequential->placement.empty()) {
                outcome.sequentialSolve = SolveSequentialSampleSize(tTrialSetup::From(scenario), sequential->placement,
                                                                    alpha, target, sequential->spending,
                                                                    [&] { return !stop(); }, TestOf(*sequential, power));
                if (!outcome.sequentialSolve)
                    throw tInterrupted{};
                log.AddToLog(SequentialSolveLine(*outcome.sequentialSolve, sequential->spending, alpha, target,
                                                 TestOf(*sequential, power)));
            }
        } else {
            tTrialRunner runner(scenario, state, log, [&] {
                if (stop())
                    throw tInterrupted{};
            });
            runner.SetTrialObserver(observe);
            // MaxCombo's statistics of every row's trial; tested after the search.
            const std::vector<tWeightedTest> comboTests = ComboOf(values);
            std::vector<tComboResult> comboStatistics;
            if (keepRows && mode == tRunMode::Search && !comboTests.empty())
                runner.SetLedgerObserver([&](const tLedger &ledger, int32_t n) {
                    comboStatistics.push_back(ComboStatistics(ledger, n, comboTests, rule.sided, true));
                });
            runner.SetWeightedTest(weighted);
            runner.SetMargin(rule.margin);
            if (mode == tRunMode::OneTrial)
                runner.RunOneTrial();
            else
                runner.FindBestTrial(verbose);
            searched = true;
            if (!ownRule && mode == tRunMode::Search)
                for (const std::string &line : RuleLines(outcome, rule))
                    log.AddToLog(line);
            if (const std::vector<tWeightedTest> combo = ComboOf(values); mode == tRunMode::Search && !combo.empty()) {
                // The fixed design's MaxCombo at the maximum length.
                const tTrialSetup setup = tTrialSetup::From(scenario);
                outcome.combo = MaxComboOf(setup, combo, alpha, rule.sided);
                log.AddToLog(ComboLine(*outcome.combo, alpha, rule.sided));
            }
            outcome.comboRows = ComboRows(comboStatistics, alpha, rule.sided, stop);
            // A stop while the rows' MaxCombo was tested is a stopped run,
            // not a search without it.
            if (stop())
                throw tInterrupted{};
            if (mode == tRunMode::Search && !sequential) {
                const tTrialSetup setup = tTrialSetup::From(scenario);
                if (HazardRatioChanges(setup)) {
                    const int32_t T = scenario.MaximumTrialLength;
                    const double ratio = AverageHazardRatios(setup, {T}).front();
                    const double share = static_cast<double>(setup.RandomizedND) / (setup.RandomizedND + setup.RandomizedOD);
                    outcome.averageHazard = tAverageHazard{
                        T, ratio, SchoenfeldDeaths(ratio, alpha, rule.sided, target, share, rule.margin)};
                    log.AddToLog(AverageHazardRatioLine(T, state.lastTotalDeaths, ratio,
                                                        outcome.averageHazard->schoenfeldDeaths, target));
                }
            }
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
                        HasNoEffect(setup) ? path : PathOf(NullSetupOf(setup), [&] { return !stop(); }, rule.margin);
                    if (nullPath.size() != path.size())
                        throw tInterrupted{};
                    // Against a margin, the trial at the margin gives the size.
                    const tLogRankPath marginPath =
                        rule.NonInferiority()
                            ? PathOf(MarginSetupOf(setup, rule.margin), [&] { return !stop(); }, rule.margin)
                            : tLogRankPath{};
                    if (rule.NonInferiority() && marginPath.size() != path.size())
                        throw tInterrupted{};
                    outcome.sequential = Design(path, sequential->placement, alpha, sequential->spending, &nullPath,
                                                TestOf(*sequential, power), marginPath.empty() ? nullptr : &marginPath);
                    AddAverageHazardRatios(*outcome.sequential, setup, alpha);
                    const std::vector<tWeightedTest> combo = ComboOf(values);
                    if (!combo.empty()) {
                        AddSequentialCombo(*outcome.sequential, setup, combo, [&] { return !stop(); });
                        if (stop())
                            throw tInterrupted{};
                    }
                    for (const std::string &line : SequentialLogLines(*outcome.sequential))
                        log.AddToLog(line);
                    for (const std::string &line : SequentialComboLines(*outcome.sequential, combo))
                        log.AddToLog(line);
                    for (const tAnalysis &a : outcome.sequential->analyses)
                        if (!std::isnan(a.averageHazardRatio))
                            log.AddToLog(AverageHazardRatioLine(a.length, a.deaths, a.averageHazardRatio,
                                                                a.schoenfeldDeaths, target));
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
    if (mode != tRunMode::Solve && state.endedEarlyAt != -1)
        outcome.stoppedEarlyAt = state.endedEarlyAt;
    return outcome;
}

std::optional<long long> UnnecessaryEvents(const tScenarioOutcome &outcome, const std::optional<tBestRecord> &best)
{
    return logtext::UnnecessaryEvents(best ? best->length : -1, best ? best->deaths : 0.0, outcome.lastTotalDeaths,
                                      outcome.maximumTrialLength);
}
