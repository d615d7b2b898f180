// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "Power.h"
#include "Statistics.h"

#include <cstdint>
#include <optional>

// What one test gives a trial of T days under a power rule: the statistic
// the rule reads (NaN for a test with no form for it), how it varies under
// the trial's own hazards, and the deaths the test counts.
struct tTestReading {
    double z = 0.0;
    tSpread spread;
    double deaths = 0.0;
    double Power(const tPowerReader &reader) const { return reader.Power(z, spread); }
};

// Without `spread`, read as having unit variance: faster, for a bound.
tTestReading ReadTest(const tLedger &ledger, int32_t T, tTest test, const std::optional<tWeightedTest> &weighted,
                      const tPowerReader &reader, bool spread = true);

// A search row of the trial of T days: both tests as the search shows them,
// the weighted test when it is asked for, and the score test at a margin
// other than 1 when it is given.
tTrialRow RowOf(int32_t T, const tGehanResult &gehan, const tLogRankResult &logRank,
                const std::optional<tLogRankResult> &weighted, double margin,
                const std::optional<tLogRankResult> &atMargin);
