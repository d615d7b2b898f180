// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogTexts.h"

#include "LogSink.h"
#include "model/StringFormat.h"

#include <climits>
#include <cmath>

namespace logtext {

namespace {

// Writes the hazard and censoring lines that both the scenario header and the day table print.
void WriteHazardLines(tLogSink &log, const tTrialSetup &s)
{
    log.AddToLog("    hazard function = " + s.primary.AsText());
    log.AddToLog(StringFormat("    relative risk (new drug/old drug) = %.2f", s.eventMultiplier[ND]));
    if (s.effect.delay > 0)
        log.AddToLog(StringFormat("    relative risk during the first %d days of participation = %.2f", s.effect.delay,
                                  s.effect.earlyRelativeRisk));
    log.AddToLog("    drop-in hazard function := " + s.dropIn.AsText());
    log.AddToLog("    drop-out hazard function := " + s.dropOut.AsText());
    log.AddToLog("    LTFU hazard function := " + s.ltfu.AsText());
    // The per-subject limit is mentioned only when it is shorter than the longest trial, because
    // otherwise it never applies.
    if (s.CensorAfter < s.MaximumTrialLength)
        log.AddToLog("    subjects censored when LTFU or after " + PluralCount(s.CensorAfter, "day") + " in trial");
    else
        log.AddToLog("    subjects censored only if lost to follow-up");
}

// Under the default rounding mode, nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
// Values outside the long long range clamp to its ends. So does NaN, which fails the range test
// and is not above 0, so it gives LLONG_MIN.
long long RoundHalfEven(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded > static_cast<double>(LLONG_MIN) && rounded < static_cast<double>(LLONG_MAX)))
        return rounded > 0 ? LLONG_MAX : LLONG_MIN;
    return static_cast<long long>(rounded);
}

} // namespace

void WriteScenarioHeader(tLogSink &log, const tTrialSetup &s)
{
    // The old drug's count is printed first, matching the order of the words.
    log.AddToLog(StringFormat("trials of %d on old drug, %d on new drug,", s.RandomizedOD, s.RandomizedND));
    if (s.RecruitmentPeriod == 1)
        log.AddToLog("    entered as a single cohort");
    else if (s.pace.Even())
        log.AddToLog(StringFormat("    entered over %d days", s.RecruitmentPeriod));
    else
        log.AddToLog(StringFormat("    entered over %d days %s", s.RecruitmentPeriod, s.pace.Words().c_str()));
    WriteHazardLines(log, s);
}

// These column headings line up with the non-verbose rows of ResultLine.
void WriteBlockHeader(tLogSink &log)
{
    log.AddToLog("");
    log.AddToLog("stopped");
    log.AddToLog("on day    deaths    Gehan's W    Z(W)  Z(log-rank)");
}

void WriteDayTable(tLogSink &log, const tTrialSetup &s, int32_t T, const tLedger &ledger)
{
    const std::string cohorts = s.RecruitmentPeriod == 1
                                    ? std::string("entered as a single cohort")
                                    : StringFormat("entered over %d days", s.RecruitmentPeriod);
    log.AddToLog(StringFormat("%d-day trial of %d on old drug, %d on new drug, %s", T, s.RandomizedOD,
                              s.RandomizedND, cohorts.c_str()));
    WriteHazardLines(log, s);
    log.AddToLog("");
    log.AddToLog("         randomized to old drug         randomized to new drug");
    log.AddToLog(" day    start    died   censored       start    died   censored");
    // The first day on which neither arm starts anyone is printed, and then the table stops. The
    // ledger's all-zero final entry ends it at the latest.
    for (size_t k = 0; k < ledger.size(); ++k) {
        const auto &od = ledger[k].arm[OD];
        const auto &nd = ledger[k].arm[ND];
        log.AddToLog(StringFormat("%4d   %6.1f  %6.1f   %6.1f        %6.1f  %6.1f   %6.1f", static_cast<int>(k + 1),
                                  od.start, od.died, od.censored, nd.start, nd.died, nd.censored));
        if (od.start == 0.0 && nd.start == 0.0)
            break;
    }
}

std::string ResultLine(bool verbose, int32_t T, const tGehanResult &g, const tLogRankResult &l)
{
    if (verbose)
        return StringFormat("Gehan's W = %.1f, SD(W) %.2f, Z(W) = %.2f, Z(log-rank) = %.2f", g.W, g.SD, g.Z, l.Z);
    return StringFormat("%4d  %8.0f       %7.0f     %.3f     %.3f", T, g.totalDeaths, g.W, g.Z, l.Z);
}

// Gives no count when there is no best day or when the best day is the longest trial. Otherwise it
// gives the longest trial's extra deaths, rounded: 412.5 - 300 = 112.5 gives 112.
std::optional<long long> UnnecessaryEvents(int32_t bestDay, double bestDeaths, double lastTotalDeaths,
                                           int32_t maximumTrialLength)
{
    if (bestDay == -1 || bestDay >= maximumTrialLength)
        return std::nullopt;
    return RoundHalfEven(lastTotalDeaths - bestDeaths);
}

std::string Conclusion(const char *method, int32_t bestDay, double bestDeaths, double lastTotalDeaths,
                       int32_t maximumTrialLength)
{
    // No length gave a Z above 0: there is no best trial to name, and the
    // death count of the record would be left over from an earlier run.
    if (bestDay == -1)
        return StringFormat("Using %s, no trial length gave a positive Z.", method);
    if (bestDay >= maximumTrialLength)
        return StringFormat("Using %s, power still rising with trial duration.", method);
    // Both cases that yield no count have already returned, so the optional holds a value here.
    const long long unnecessary = *UnnecessaryEvents(bestDay, bestDeaths, lastTotalDeaths, maximumTrialLength);
    return StringFormat("Using %s, best trial stopped after Day %d; the %d-day trial gave no better result, with %s",
                        method, bestDay, maximumTrialLength, PluralCount(unnecessary, "unnecessary event").c_str());
}

} // namespace logtext
