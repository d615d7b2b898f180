// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"

#include <cstdint>

struct tGehanResult {
    double W = 0.0;
    double SD = 0.0;
    double Z = 0.0;
    double totalDeaths = 0.0;
};

struct tLogRankResult {
    double Z = 0.0;
    double deaths = 0.0; // stops where the sums stop
};

// Gehan's generalized Wilcoxon statistic over days 1..T of the ledger, with
// N = randomizedND + randomizedOD. Ledger days past its end read as zero.
tGehanResult ComputeGehan(const tLedger &ledger, int32_t T, int32_t randomizedND, int32_t randomizedOD);

// Log-rank Z, summed until the first day with fewer than one subject at risk.
tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T);
