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
    // participation. Whole-number counts are held exactly; an even pace of
    // fewer subjects than days, or a pace of recruitment, enters expected
    // (non-integral) numbers.
    const double startND = Day(ledger, 1).arm[ND].start, startOD = Day(ledger, 1).arm[OD].start;
    const bool whole = startND == std::nearbyint(startND) && startOD == std::nearbyint(startOD) &&
                       startND + startOD < 9e15;
    const int64_t enteredND = whole ? std::llround(startND) : 0;
    const int64_t enteredOD = whole ? std::llround(startOD) : 0;
    const int64_t N = enteredND + enteredOD;

    const double n = whole ? static_cast<double>(N) : startND + startOD;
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
    if (whole ? N >= 2 : n >= 2.0) {
        // The products are exact in extended precision for any two 32-bit arm
        // sizes, where 32-bit integer products would overflow past 46340 each.
        const tExtended pairs = whole ? static_cast<tExtended>(enteredND) * static_cast<tExtended>(enteredOD)
                                      : static_cast<tExtended>(startND) * static_cast<tExtended>(startOD);
        const tExtended ordered = whole ? static_cast<tExtended>(N - 1) * static_cast<tExtended>(N)
                                        : (static_cast<tExtended>(n) - 1) * static_cast<tExtended>(n);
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

tLogRankSums::tLogRankSums(double hazardRatio, std::optional<tWeightedTest> weights, bool spread)
    : hazardRatio_(hazardRatio), weights_(weights), spread_(spread)
{
}

double tLogRankSums::Weight() const
{
    if (!weights_)
        return 1.0;
    // S(t-)^rho (1 - S(t-))^gamma, with 0^0 = 1. The exponents 0 and 1 are
    // the common ones; pow gives exactly 1 and x for them, so they are
    // written out and cost no pow.
    const auto power = [](double x, double exponent) {
        return exponent == 0.0 ? 1.0 : exponent == 1.0 ? x : std::pow(x, exponent);
    };
    return power(survival_, weights_->rho) * power(1.0 - survival_, weights_->gamma);
}

void tLogRankSums::Add(const tDayOfParticipation &today, const tDayOfParticipation &next)
{
    if (stopped_)
        return;
    const double nOD = today.arm[OD].start;
    const double n = today.arm[ND].start + nOD;
    // With fewer than two at risk there is no comparison of the arms left,
    // and the variance's (n - d) / (n - 1) would explode near n = 1.
    if (n < 2.0) {
        stopped_ = true;
        stoppedOn_ = today;
        return;
    }
    // The old drug's share of the day's expected deaths under the
    // hypothesis: n_OD / n for equal hazards.
    const double p = hazardRatio_ == 1.0 ? nOD / n : nOD / (today.arm[ND].start * hazardRatio_ + nOD);
    const double dOD = today.arm[OD].died, dND = today.arm[ND].died;
    const double d = dND + dOD;
    deaths_ = deaths_ + d;
    // The plain test weighs every day by exactly 1, which changes no bit.
    const double w = Weight();
    U_ = U_ + w * dOD - w * (p * d);
    V_ = V_ + w * w * (d * p * (1 - p) * (n - d) / (n - 1));
    if (spread_) {
        const double nND = today.arm[ND].start, q = p * (1 - p), w2 = w * w;
        const double inverse = 1.0 / (n - 1), ties = (n - d) * inverse;
        const double deathV = w2 * q * (n - 2 * d) * inverse;
        const double tiesV = w2 * d * q * (d - 1) * inverse * inverse;
        // dp/dY_OD = p (1 - p) / Y_OD, dp/dY_ND = -p (1 - p) / Y_ND.
        AddArm(today.arm[ND], next.arm[ND].followed, arms_[ND], nND > 0.0 ? -q / nND : 0.0, -w * p, deathV, w, d,
               p, ties, tiesV);
        AddArm(today.arm[OD], next.arm[OD].followed, arms_[OD], nOD > 0.0 ? q / nOD : 0.0, w * (1 - p), deathV, w, d,
               p, ties, tiesV);
    }
    // The plain test needs no survival.
    if (weights_)
        survival_ = survival_ * (1.0 - d / n);
}

void tLogRankSums::AddArm(const tDayOfParticipation::tTally &tally, double followedNext, tInfluence &in, double dp,
                          double deathU, double deathV, double w, double d, double p, double ties, double tiesV)
{
    const double riskU = -w * d * dp;
    const double riskV = w * w * d * (1 - 2 * p) * dp * ties + tiesV;
    in.riskU += riskU;
    in.riskV += riskV;
    const double hU = deathU + in.riskU, hV = deathV + in.riskV;
    // Separate sums for deaths and other exits: two chains of additions
    // instead of one, on the hot path of every search.
    in.UU[0] += tally.died * hU * hU;
    in.UV[0] += tally.died * hU * hV;
    in.VV[0] += tally.died * hV * hV;
    in.UU[1] += tally.censored * in.riskU * in.riskU;
    in.UV[1] += tally.censored * in.riskU * in.riskV;
    in.VV[1] += tally.censored * in.riskV * in.riskV;
    if (tally.followed > 0.0) {
        if (tally.followed != in.followed) {
            in.followed = tally.followed;
            in.perFollowed = 1.0 / tally.followed;
        }
        in.meanU += (tally.died * deathU + tally.start * riskU) * in.perFollowed;
        in.meanV += (tally.died * deathV + tally.start * riskV) * in.perFollowed;
    }
    // Those followed to this day and no further: only where follow-up ends.
    const double leaving = tally.followed - followedNext;
    if (leaving > 0.0) {
        UU_ -= leaving * in.meanU * in.meanU;
        UV_ -= leaving * in.meanU * in.meanV;
        VV_ -= leaving * in.meanV * in.meanV;
    }
}

tLogRankResult tLogRankSums::Result() const
{
    tLogRankResult result;
    result.Z = V_ > 0 ? U_ / std::sqrt(V_) : 0.0;
    result.deaths = deaths_;
    result.U = U_;
    result.V = V_;
    if (spread_) {
        double UU = UU_, UV = UV_, VV = VV_;
        for (const tInfluence &in : arms_) {
            UU += in.UU[0] + in.UU[1];
            UV += in.UV[0] + in.UV[1];
            VV += in.VV[0] + in.VV[1];
        }
        // Where the sums stopped early, the subjects still at risk leave
        // later with what they had gathered.
        if (stopped_)
            for (tDrug a : kDrugs) {
                const tDayOfParticipation::tTally &tally = stoppedOn_.arm[a];
                const tInfluence &in = arms_[a];
                UU += tally.start * in.riskU * in.riskU - tally.followed * in.meanU * in.meanU;
                UV += tally.start * in.riskU * in.riskV - tally.followed * in.meanU * in.meanV;
                VV += tally.start * in.riskV * in.riskV - tally.followed * in.meanV * in.meanV;
            }
        result.spread = {V_, UU, UV, VV};
    }
    return result;
}

namespace {

tLogRankResult SumsOver(const tLedger &ledger, int32_t T, tLogRankSums sums)
{
    ClearFloatFlags();
    for (int64_t t = 1; t <= T && !sums.stopped(); ++t)
        sums.Add(Day(ledger, t), Day(ledger, t + 1));
    ThrowOnFloatFlags();
    return sums.Result();
}

} // namespace

tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T, double margin, bool spread)
{
    return SumsOver(ledger, T, tLogRankSums(margin, std::nullopt, spread));
}

tLogRankResult ComputeFlemingHarrington(const tLedger &ledger, int32_t T, const tWeightedTest &test, bool spread)
{
    return SumsOver(ledger, T, tLogRankSums(1.0, test, spread));
}

tGrowingLogRank::tGrowingLogRank(double hazardRatio, std::optional<tWeightedTest> weights, bool spread)
    : settled_(hazardRatio, weights, spread)
{
}

tLogRankResult tGrowingLogRank::At(const tLedger &ledger, int32_t n, int32_t settled)
{
    ClearFloatFlags();
    // A day is summed for good once it and the day after it are settled.
    for (; settledDays_ + 2 <= settled && !settled_.stopped(); ++settledDays_)
        settled_.Add(Day(ledger, settledDays_ + 1), Day(ledger, settledDays_ + 2));
    tLogRankSums sums = settled_;
    for (int64_t t = settledDays_ + 1; t <= n && !sums.stopped(); ++t)
        sums.Add(Day(ledger, t), Day(ledger, t + 1));
    ThrowOnFloatFlags();
    return sums.Result();
}
