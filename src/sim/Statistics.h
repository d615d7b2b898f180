// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "Power.h"

#include <array>
#include <cstdint>
#include <optional>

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
tLogRankResult ComputeFlemingHarrington(const tLedger &ledger, int32_t T, const tWeightedTest &test,
                                        bool spread = true);

// Log-rank Z, summed until the first day with fewer than two subjects at risk.
// With a margin M other than 1 it is the score test of the hazard ratio M
// (new drug to old): each day's deaths expected on the old drug are
// n_OD / (n_ND M + n_OD) of the day's deaths, so the statistic is centred at
// 0 when the new drug's relative risk is M, whatever the allocation.
// Without `spread` the spread is not formed: a random trial's ledger has
// nothing to form it from, and a bound that needs none is found faster.
tLogRankResult ComputeLogRank(const tLedger &ledger, int32_t T, double margin = 1.0, bool spread = true);

// The log-rank sums day by day of participation: a hazard ratio tested (1:
// equal hazards), the weighted test's weights or none, and whether to form
// the spread (from an expected-value ledger).
//
// The spread comes from the delta method over independent subjects. A
// subject of arm a who leaves on day s moves each sum X (U or V) by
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
class tLogRankSums {
public:
    explicit tLogRankSums(double hazardRatio = 1.0, std::optional<tWeightedTest> weights = std::nullopt,
                          bool spread = true);
    // Adds the next day of participation, `next` the day after it. Once
    // fewer than two are at risk the sums stop there and take no more days.
    void Add(const tDayOfParticipation &today, const tDayOfParticipation &next);
    bool stopped() const { return stopped_; }
    tLogRankResult Result() const;

private:
    struct tInfluence {
        double riskU = 0.0, riskV = 0.0, meanU = 0.0, meanV = 0.0;
        double followed = 0.0, perFollowed = 0.0;
        // Sums of products of h over the arm's deaths [0] and other exits [1].
        std::array<double, 2> UU{}, UV{}, VV{};
    };
    double Weight() const;
    void AddArm(const tDayOfParticipation::tTally &tally, double followedNext, tInfluence &in, double dp,
                double deathU, double deathV, double w, double d, double p, double ties, double tiesV);

    double hazardRatio_;
    std::optional<tWeightedTest> weights_;
    bool spread_;
    double U_ = 0.0, V_ = 0.0, deaths_ = 0.0, survival_ = 1.0;
    // Per arm and sum (U, V): the running at-risk part of h and the running
    // mean of h per followed subject; over both arms the sums of products of
    // h over the exits less those of the means over the followed subjects.
    std::array<tInfluence, 2> arms_{};
    double UU_ = 0.0, UV_ = 0.0, VV_ = 0.0;
    bool stopped_ = false;
    tDayOfParticipation stoppedOn_{};
};

// The log-rank sums of the trials of a sweep as they grow a day at a time:
// the days of participation that no longer trial changes are summed once,
// so a trial of n days costs the days still open, not n. The same bits as
// summing every day afresh.
class tGrowingLogRank {
public:
    // `spread`: whether the results carry how the sums vary, which costs
    // more than the sums themselves.
    explicit tGrowingLogRank(double hazardRatio = 1.0, std::optional<tWeightedTest> weights = std::nullopt,
                             bool spread = true);
    // The sums of the trial of n days whose ledger this is, its first
    // `settled` days of participation the same in every longer trial (n and
    // settled never below the last call's).
    tLogRankResult At(const tLedger &ledger, int32_t n, int32_t settled);

private:
    tLogRankSums settled_;
    int32_t settledDays_ = 0;
};
