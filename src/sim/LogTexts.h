// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "Statistics.h"
#include "TrialSweep.h"

#include <optional>
#include <string>

class tLogSink;

// The words of the run log, all in one place.
namespace logtext {

inline constexpr const char *kGehanMethod = " Gehan-Wilcoxon";
inline constexpr const char *kLogRankMethod = "log-rank method";
inline constexpr const char *kStopped = "(stopped by user)";
inline constexpr const char *kEnd = "************* end *************";

void WriteScenarioHeader(tLogSink &log, const tTrialSetup &setup);
void WriteBlockHeader(tLogSink &log);
// The verbose trial header and day table of a trial of T days.
void WriteDayTable(tLogSink &log, const tTrialSetup &setup, int32_t T, const tLedger &ledger);
std::string ResultLine(bool verbose, int32_t T, const tGehanResult &gehan, const tLogRankResult &logRank);
// The events a trial of the maximum length has beyond the best one, as the
// conclusion counts them; none when the best is the maximum or there is none.
std::optional<long long> UnnecessaryEvents(int32_t bestDay, double bestDeaths, double lastTotalDeaths,
                                           int32_t maximumTrialLength);

std::string Conclusion(const char *method, int32_t bestDay, double bestDeaths, double lastTotalDeaths,
                       int32_t maximumTrialLength);

} // namespace logtext
