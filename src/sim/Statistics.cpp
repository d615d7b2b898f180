// SPDX-License-Identifier: GPL-3.0-or-later
#include "Statistics.h"

#include "model/Extended.h"
#include "model/FloatChecks.h"

#include <algorithm>
#include <array>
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
//
// With kAlternative, also how U and V vary under the ledger's own hazards,
// by the delta method over independent subjects. A subject of arm a who
// leaves on day s moves each sum X (U or V) by
//   h_a(s) = [death] e_X(s) + sum_{t <= s} r_Xa(t),
// through its own death (e) and through every day it was at risk (r: the
// day's at-risk numbers, and with them its share p and ties, change). The
// sums' variances and covariance are those of the sum over subjects of h:
// the ledger gives the sum of h h' over everyone's exits, and the mean of h
// over a subject followed for f days is the sum over t <= f of the expected
// h per subject followed on day t (tTally::followed). Through the
// depletion of an arm and V's own spread under a strong effect, Z's spread
// differs from 1; the sum of each arm's deaths times the other arm's squared
// share would miss both.
template <bool kWeighted, bool kAlternative, typename tWeight>
tLogRankResult WeightedLogRank(const tLedger &ledger, int32_t T, tWeight weight, double hazardRatio = 1.0)
{
    ClearFloatFlags();
    double U = 0.0, V = 0.0, deaths = 0.0, survival = 1.0;
    // Per arm and sum (U, V): the running at-risk part of h, the running
    // mean of h per followed subject; over both arms the exits' sums of
    // products of h and the followed subjects' sums of products of means.
    struct tInfluence {
        double riskU = 0.0, riskV = 0.0, meanU = 0.0, meanV = 0.0;
    };
    std::array<tInfluence, 2> arms;
    double UU = 0.0, UV = 0.0, VV = 0.0;
    const auto leave = [&](double count, double hU, double hV, double sign) {
        UU += sign * count * hU * hU;
        UV += sign * count * hU * hV;
        VV += sign * count * hV * hV;
    };
    int64_t t = 1;
    for (; t <= T; ++t) {
        const tDayOfParticipation &today = Day(ledger, t);
        const double nOD = today.arm[OD].start;
        const double n = today.arm[ND].start + nOD;
        // With fewer than two at risk there is no comparison of the arms left,
        // and the variance's (n - d) / (n - 1) would explode near n = 1.
        if (n < 2.0)
            break;
        // The old drug's share of the day's expected deaths under the
        // hypothesis: n_OD / n for equal hazards.
        const double p = hazardRatio == 1.0 ? nOD / n : nOD / (today.arm[ND].start * hazardRatio + nOD);
        const double dOD = today.arm[OD].died, dND = today.arm[ND].died;
        const double d = dND + dOD;
        deaths = deaths + d;
        const double w = weight(survival);
        U = U + w * dOD - w * (p * d);
        V = V + w * w * (d * p * (1 - p) * (n - d) / (n - 1));
        if constexpr (kAlternative) {
            const double nND = today.arm[ND].start, ties = (n - d) / (n - 1);
            // dp/dY_OD = p (1 - p) / Y_OD, dp/dY_ND = -p (1 - p) / Y_ND.
            const std::array<double, 2> dp = {nND > 0.0 ? -p * (1 - p) / nND : 0.0,
                                              nOD > 0.0 ? p * (1 - p) / nOD : 0.0};
            const double deathV = w * w * p * (1 - p) * (n - 2 * d) / (n - 1);
            const std::array<double, 2> deathU = {-w * p, w * (1 - p)};
            const tDayOfParticipation &next = Day(ledger, t + 1);
            for (tDrug a : kDrugs) {
                tInfluence &arm = arms[a];
                const tDayOfParticipation::tTally &tally = today.arm[a];
                const double riskU = -w * d * dp[a];
                const double riskV = w * w * d * ((1 - 2 * p) * dp[a] * ties + p * (1 - p) * (d - 1) / ((n - 1) * (n - 1)));
                arm.riskU += riskU;
                arm.riskV += riskV;
                leave(tally.died, deathU[a] + arm.riskU, deathV + arm.riskV, 1.0);
                leave(tally.censored, arm.riskU, arm.riskV, 1.0);
                if (tally.followed > 0.0) {
                    arm.meanU += (tally.died * deathU[a] + tally.start * riskU) / tally.followed;
                    arm.meanV += (tally.died * deathV + tally.start * riskV) / tally.followed;
                }
                // Those followed to this day and no further.
                leave(std::max(0.0, tally.followed - next.arm[a].followed), arm.meanU, arm.meanV, -1.0);
            }
        }
        // The plain test, on the search's hot path, needs no survival.
        if constexpr (kWeighted)
            survival = survival * (1.0 - d / n);
    }
    tLogRankResult result;
    if constexpr (kAlternative) {
        // Where the sums stopped early, the subjects still at risk leave
        // later with what they had gathered.
        if (t <= T)
            for (tDrug a : kDrugs) {
                const tDayOfParticipation::tTally &tally = Day(ledger, t).arm[a];
                leave(tally.start, arms[a].riskU, arms[a].riskV, 1.0);
                leave(tally.followed, arms[a].meanU, arms[a].meanV, -1.0);
            }
        result.spread = {V, UU, UV, VV};
    }
    ThrowOnFloatFlags();
    result.Z = V > 0 ? U / std::sqrt(V) : 0.0;
    result.deaths = deaths;
    result.U = U;
    result.V = V;
    return result;
}

} // namespace

tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T, double margin)
{
    return WeightedLogRank<false, true>(ledger, T, [](double) { return 1.0; }, margin);
}

tLogRankResult ComputeLogRankOfRandomTrial(const tLedger &ledger, int32_t T, double margin)
{
    return WeightedLogRank<false, false>(ledger, T, [](double) { return 1.0; }, margin);
}

tLogRankResult ComputeFlemingHarrington(const tLedger &ledger, int32_t T, const tWeightedTest &test)
{
    // S(t-)^rho (1 - S(t-))^gamma, with 0^0 = 1. The exponents 0 and 1 are
    // the common ones; pow gives exactly 1 and x for them, so they are
    // written out and cost no pow.
    const auto power = [](double x, double exponent) {
        return exponent == 0.0 ? 1.0 : exponent == 1.0 ? x : std::pow(x, exponent);
    };
    return WeightedLogRank<true, true>(ledger, T, [&](double survival) {
        return power(survival, test.rho) * power(1.0 - survival, test.gamma);
    });
}
