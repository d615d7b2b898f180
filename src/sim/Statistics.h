// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "Power.h"

#include <cstdint>

struct tGehanResult {
    double W = 0.0;
    double SD = 0.0;
    double Z = 0.0;
    double totalDeaths = 0.0;
    // W / SD with W's sign: above 0 when the old drug's arm has the more
    // early deaths. Random trials average it; the search shows |W|.
    double signedZ = 0.0;
};

struct tLogRankResult {
    double Z = 0.0;
    double deaths = 0.0; // stops where the sums stop
    double U = 0.0;      // the score: observed minus expected events in the OD arm
    double V = 0.0;      // its variance under the null hypothesis, the information
    // How U and V vary under the ledger's own hazards: formed from an
    // expected-value ledger, not from a random trial's.
    tSpread spread;
};

// Gehan's generalized Wilcoxon statistic over days 1..T of the ledger, with N
// the subjects who have entered the trial (those starting day 1 of
// participation); with fewer than two of them W, SD and Z are 0. Ledger days
// past its end read as zero.
tGehanResult ComputeGehan(const tLedger &ledger, int32_t T);

// The Fleming-Harrington weighted log-rank test G(rho, gamma): the log-rank's
// days and terms, each day weighted by S^rho (1 - S)^gamma, S the pooled
// expected survival at the start of the day. G(0, 0) is the log-rank test.
struct tWeightedTest {
    double rho = 0.0;
    double gamma = 1.0;
    bool operator==(const tWeightedTest &) const = default;
};
inline constexpr double kMaxWeightExponent = 5.0;
tLogRankResult ComputeFlemingHarrington(const tLedger &ledger, int32_t T, const tWeightedTest &test);

// Log-rank Z, summed until the first day with fewer than two subjects at risk.
// With a margin M other than 1 it is the score test of the hazard ratio M
// (new drug to old): each day's deaths expected on the old drug are
// n_OD / (n_ND M + n_OD) of the day's deaths, so the statistic is centred at
// 0 when the new drug's relative risk is M, whatever the allocation.
tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T, double margin = 1.0);
// The same without V1, which a random trial's ledger has nothing to form from.
tLogRankResult ComputeLogRankOfRandomTrial(const tLedger &ledger, int32_t T, double margin = 1.0);
