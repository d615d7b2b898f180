// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestReading.h"

tTestReading ReadTest(const tLedger &ledger, int32_t T, tTest test, const std::optional<tWeightedTest> &weighted,
                      const tPowerReader &reader, bool spread)
{
    const tPowerRule &rule = reader.rule();
    switch (test) {
    case tTest::Gehan: {
        const tGehanResult gehan = ComputeGehan(ledger, T);
        // With a one-sided rule the Gehan reading uses the signed Z, so the direction of the
        // difference counts; otherwise it uses the unsigned Z. The spread stays empty, so the
        // reading's power is taken at unit variance.
        return {reader.Z(test, rule.sided == 1 ? gehan.signedZ : gehan.Z), {}, gehan.totalDeaths};
    }
    case tTest::LogRank: {
        const tLogRankResult logRank = ComputeLogRank(ledger, T, rule.margin, spread);
        return {reader.Z(test, logRank.Z), logRank.spread, logRank.deaths};
    }
    case tTest::FlemingHarrington: {
        // Without weights the Fleming-Harrington reading is Z 0 with no spread and no deaths,
        // rather than a failure.
        if (!weighted)
            return {reader.Z(test, 0.0), {}, 0.0};
        const tLogRankResult fh = ComputeFlemingHarrington(ledger, T, *weighted, spread);
        return {reader.Z(test, fh.Z), fh.spread, fh.deaths};
    }
    }
    // Reached only for a test value outside the three cases; the reading is then all defaults.
    return {};
}

tTrialRow RowOf(int32_t T, const tGehanResult &gehan, const tLogRankResult &logRank,
                const std::optional<tLogRankResult> &weighted, double margin,
                const std::optional<tLogRankResult> &atMargin)
{
    tTrialRow row;
    row.length = T;
    row.deaths = gehan.totalDeaths;
    row.W = gehan.W;
    row.ZW = gehan.Z;
    row.ZLogRank = logRank.Z;
    row.logRankDeaths = logRank.deaths;
    row.U = logRank.U;
    row.V = logRank.V;
    row.ZWSigned = gehan.signedZ;
    row.logRankSpread = logRank.spread;
    if (weighted) {
        row.ZFH = weighted->Z;
        row.fhSpread = weighted->spread;
    }
    // The margin columns are filled only when a margin result is given and the margin is not 1;
    // otherwise they keep their defaults.
    if (atMargin && margin != 1.0) {
        row.margin = margin;
        row.ZMargin = atMargin->Z;
        row.UMargin = atMargin->U;
        row.marginSpread = atMargin->spread;
    }
    return row;
}
