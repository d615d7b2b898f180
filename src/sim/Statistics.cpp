// SPDX-License-Identifier: GPL-3.0-or-later
#include "Statistics.h"

#include "model/Extended.h"
#include "model/FloatChecks.h"

#include <cmath>

namespace {

const tDayOfParticipation kNoOne{};

const tDayOfParticipation &Day(const tLedger &ledger, int64_t t)
{
    return t >= 1 && t <= static_cast<int64_t>(ledger.size()) ? ledger[static_cast<size_t>(t - 1)] : kNoOne;
}

} // namespace

tGehanResult ComputeGehan(const tLedger &ledger, int32_t T)
{
    ClearFloatFlags();
    // Only the subjects who have entered by the trial's last day are in the
    // trial: counting the ones still to come as survivors of the whole trial
    // would inflate the variance. Every entered subject starts day 1 of
    // participation, and those counts are whole numbers held exactly.
    const int64_t enteredND = std::llround(Day(ledger, 1).arm[ND].start);
    const int64_t enteredOD = std::llround(Day(ledger, 1).arm[OD].start);
    const int64_t N = enteredND + enteredOD;

    const double n = static_cast<double>(N);
    double W = 0.0, S1 = 0.0, S2 = 0.0, S3 = 0.0, Dprev = 0.0, Cprev = 0.0;
    for (int64_t t = 1; t <= T; ++t) {
        const tDayOfParticipation &today = Day(ledger, t);
        const tDayOfParticipation &next = Day(ledger, t + 1);
        const double d = today.arm[ND].died + today.arm[OD].died;
        const double c = today.arm[ND].censored + today.arm[OD].censored;
        const double Dnow = Dprev + d;
        const double Cnow = Cprev + c;
        S1 = S1 + d * Dprev * (Dprev + 1);
        S2 = S2 + c * Dnow * (Dnow + 1);
        S3 = S3 + d * (n - Dnow - Cprev) * (n - 3 * Dprev - d - Cprev - 1);
        W = W + (today.arm[OD].died * next.arm[ND].start - today.arm[ND].died * next.arm[OD].start);
        Dprev = Dnow;
        Cprev = Cnow;
    }
    tGehanResult result;
    result.totalDeaths = Dprev;
    // With fewer than two subjects in the trial there is no pair to compare.
    if (N >= 2) {
        // The products are exact in extended precision for any two 32-bit arm
        // sizes, where 32-bit integer products would overflow past 46340 each.
        const tExtended pairs = static_cast<tExtended>(enteredND) * static_cast<tExtended>(enteredOD);
        const tExtended ordered = static_cast<tExtended>(N - 1) * static_cast<tExtended>(N);
        const double f = static_cast<double>(pairs / ordered);
        result.W = std::fabs(W);
        const double variance = std::fabs((S1 + S2 + S3) * f);
        result.SD = std::sqrt(variance);
        result.Z = result.SD != 0.0 ? result.W / result.SD : 0.0;
        result.signedZ = W < 0.0 ? -result.Z : result.Z;
    }
    ThrowOnFloatFlags();
    return result;
}

namespace {

// The log-rank sums over days of participation, each day's terms weighted by
// weight(S), S the pooled expected survival at the start of the day. The
// plain log-rank test weighs every day by exactly 1, and its sums are formed
// so that a weight of 1 changes no bit.
template <bool kWeighted, typename tWeight>
tLogRankResult WeightedLogRank(const tLedger &ledger, int32_t T, tWeight weight)
{
    ClearFloatFlags();
    double U = 0.0, V = 0.0, deaths = 0.0, survival = 1.0;
    for (int64_t t = 1; t <= T; ++t) {
        const tDayOfParticipation &today = Day(ledger, t);
        const double nOD = today.arm[OD].start;
        const double n = today.arm[ND].start + nOD;
        // With fewer than two at risk there is no comparison of the arms left,
        // and the variance's (n - d) / (n - 1) would explode near n = 1.
        if (n < 2.0)
            break;
        const double p = nOD / n;
        const double d = today.arm[ND].died + today.arm[OD].died;
        deaths = deaths + d;
        const double w = weight(survival);
        U = U + w * today.arm[OD].died - w * (p * d);
        V = V + w * w * (d * p * (1 - p) * (n - d) / (n - 1));
        // The plain test, on the search's hot path, needs no survival.
        if constexpr (kWeighted)
            survival = survival * (1.0 - d / n);
    }
    ThrowOnFloatFlags();
    tLogRankResult result;
    result.Z = V > 0 ? U / std::sqrt(V) : 0.0;
    result.deaths = deaths;
    result.U = U;
    result.V = V;
    return result;
}

} // namespace

tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T)
{
    return WeightedLogRank<false>(ledger, T, [](double) { return 1.0; });
}

tLogRankResult ComputeFlemingHarrington(const tLedger &ledger, int32_t T, const tWeightedTest &test)
{
    // S(t-)^rho (1 - S(t-))^gamma, with 0^0 = 1. The exponents 0 and 1 are
    // the common ones; pow gives exactly 1 and x for them, so they are
    // written out and cost no pow.
    const auto power = [](double x, double exponent) {
        return exponent == 0.0 ? 1.0 : exponent == 1.0 ? x : std::pow(x, exponent);
    };
    return WeightedLogRank<true>(ledger, T, [&](double survival) {
        return power(survival, test.rho) * power(1.0 - survival, test.gamma);
    });
}
