// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceTrial.h"

#include <algorithm>

#include "model/FloatChecks.h"
#include "sim/LogTexts.h"
#include "sim/Statistics.h"

#include <vector>

namespace {

struct tReferenceCohort {
    int32_t entryDay;
    double onDrug[2][2]; // [arm][drug taken]
};

void Tally(tLedger &ledger, int32_t d, tDrug arm, double start, double died, double censored)
{
    if (static_cast<int32_t>(ledger.size()) < d)
        ledger.emplace_back();
    auto &tally = ledger[static_cast<size_t>(d - 1)].arm[arm];
    tally.start += start;
    tally.died += died;
    tally.censored += censored;
}

} // namespace

tLedger ReferenceLedger(const tTrialSetup &s, int32_t T)
{
    CheckListCapacity(T);
    CheckListCapacity(s.RecruitmentPeriod);
    std::vector<tReferenceCohort> cohorts;
    const int32_t subjects[2] = {s.RandomizedND, s.RandomizedOD};
    // The pace's rates, day by day, over their total.
    std::vector<double> rates;
    for (const auto &part : s.pace.parts)
        for (int32_t k = 0; (part.days == 0 || k < part.days) &&
                            static_cast<int32_t>(rates.size()) < s.RecruitmentPeriod; ++k)
            rates.push_back(part.rate);
    double total = 0.0;
    for (const double rate : rates)
        total += rate;
    // One rate throughout (or none within the period) is even entry.
    if (!(total > 0.0) || std::count(rates.begin(), rates.end(), rates.empty() ? 0.0 : rates.front()) ==
                              static_cast<std::ptrdiff_t>(rates.size()))
        rates.clear();
    for (int32_t day = 1; day <= s.RecruitmentPeriod; ++day) {
        tReferenceCohort cohort{day, {{0, 0}, {0, 0}}};
        for (tDrug drug : kDrugs) {
            // Even entry: n / R a day, whatever n.
            cohort.onDrug[drug][drug] = rates.empty()
                                            ? static_cast<double>(subjects[drug]) / s.RecruitmentPeriod
                                            : subjects[drug] * (rates[static_cast<size_t>(day - 1)] / total);
        }
        cohorts.push_back(cohort);
    }

    ClearFloatFlags();
    tLedger ledger;
    for (auto &cohort : cohorts) {
        const int32_t e = cohort.entryDay;
        if (e > T)
            continue;
        for (int32_t i = e; i <= T; ++i) {
            const int32_t d = i - e + 1;
            for (tDrug a : kDrugs) {
                double sStart = 0, sDied = 0, sCensored = 0;
                for (tDrug g : kDrugs) {
                    double x = cohort.onDrug[a][g];
                    sStart = sStart + x;
                    // A delayed effect: the early relative risk up to the delay.
                    const double multiplier =
                        g == ND && d <= s.effect.delay ? s.effect.earlyRelativeRisk : s.eventMultiplier[g];
                    const double deaths = s.primary.Evaluate(d + 0.5) * (x * multiplier);
                    sDied = sDied + deaths;
                    x = x - deaths;
                    double lost;
                    if (i == T || d >= s.CensorAfter)
                        lost = x;
                    else
                        lost = s.ltfu.Evaluate(d + 1) * x;
                    x = x - lost;
                    sCensored = sCensored + lost;
                    cohort.onDrug[a][g] = x;
                }
                const double toND = s.dropIn.Evaluate(i + 1) * cohort.onDrug[a][OD];
                const double toOD = s.dropOut.Evaluate(d + 1) * cohort.onDrug[a][ND];
                cohort.onDrug[a][OD] = cohort.onDrug[a][OD] + toOD - toND;
                cohort.onDrug[a][ND] = cohort.onDrug[a][ND] + toND - toOD;
                Tally(ledger, d, a, sStart, sDied, sCensored);
            }
        }
    }
    ledger.emplace_back();
    ThrowOnFloatFlags();
    return ledger;
}

namespace {

void ReferenceTrial(const tScenario &scenario, tSimulationState &state, tLogSink &log, int32_t n)
{
    const tTrialSetup setup = tTrialSetup::From(scenario);
    const tLedger ledger = ReferenceLedger(setup, n);
    if (state.verbose)
        logtext::WriteDayTable(log, setup, n, ledger);
    const tGehanResult gehan = ComputeGehan(ledger, n);
    state.lastTotalDeaths = gehan.totalDeaths;
    state.gehan.Offer(gehan.Z, n, gehan.totalDeaths);
    const tLogRankResult logRank = ComputeLogRank(ledger, n);
    state.logRank.Offer(logRank.Z, n, logRank.deaths);
    log.AddToLog(logtext::ResultLine(state.verbose, n, gehan, logRank));
}

} // namespace

void ReferenceFindBestTrial(const tScenario &scenario, tSimulationState &state, tLogSink &log,
                            const std::function<void()> &yield, bool verboseChecked)
{
    state.verbose = verboseChecked;
    logtext::WriteScenarioHeader(log, tTrialSetup::From(scenario));
    state.gehan.bestDay = state.logRank.bestDay = -1;
    state.gehan.bestZ = state.logRank.bestZ = 0.0;
    state.stop = false;
    const int32_t last = scenario.MaximumTrialLength;
    for (int32_t n = 1; n <= last; ++n) {
        yield();
        if (n % 25 == 1) {
            logtext::WriteBlockHeader(log);
            if (state.stop)
                break;
        }
        ReferenceTrial(scenario, state, log, n);
        if (int64_t{n} > int64_t{scenario.RecruitmentPeriod} + scenario.CensorAfter)
            break;
    }
    if (state.stop) {
        log.AddToLog(logtext::kStopped);
    } else {
        log.AddToLog(logtext::Conclusion(logtext::kGehanMethod, state.gehan.bestDay, state.gehan.bestDeaths,
                                         state.lastTotalDeaths, scenario.MaximumTrialLength));
        log.AddToLog(logtext::Conclusion(logtext::kLogRankMethod, state.logRank.bestDay, state.logRank.bestDeaths,
                                         state.lastTotalDeaths, scenario.MaximumTrialLength));
    }
    log.AddToLog(logtext::kEnd);
    log.AddToLog("");
}

void ReferenceOneTrial(const tScenario &scenario, tSimulationState &state, tLogSink &log)
{
    state.verbose = true;
    ReferenceTrial(scenario, state, log, scenario.MaximumTrialLength);
}
