// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/PowerSettings.h"

#include <cstdint>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

// How a test's score U and its information V (its variance without an
// effect) vary under a trial's own hazards; nothing formed: Z = U / sqrt(V)
// is read as having unit variance.
struct tSpread {
    double V = 0.0;
    double varU = 0.0; // 0: not formed
    double covUV = 0.0;
    double varV = 0.0;

    // Below the information of a few deaths the square root of V is far from
    // its tangent: the delta method has nothing to say there.
    static constexpr double kLeastInformation = 1.0;
    bool Formed() const { return V >= kLeastInformation && varU > 0.0; }
    // The standard deviation that decides whether Z passes c: that of
    // (U - c sqrt(V)) / sqrt(V), by the delta method; 1 when not formed.
    // Held within [kLeastSd, kMostSd]: beyond them the delta method has
    // broken down (a handful of deaths), not found a spread.
    double Sd(double c) const;
    static constexpr double kLeastSd = 0.5;
    static constexpr double kMostSd = 2.0;
    bool operator==(const tSpread &) const = default;
};

// What one simulated trial length gave each test.
struct tTrialRow {
    int32_t length = 0;
    double deaths = 0.0; // all events of the trial, both arms
    double W = 0.0;
    double ZW = 0.0;            // |W| / SD, as the search shows it
    double ZLogRank = 0.0;
    double logRankDeaths = 0.0; // events up to where the log-rank sums stop
    double U = 0.0;             // the log-rank score and its information
    double V = 0.0;
    double ZFH = 0.0;           // the weighted log-rank test's, when it is asked for
    double ZWSigned = 0.0;      // W / SD, above 0 in the new drug's favour
    // How the log-rank and weighted statistics vary under the trial's own
    // hazards; Gehan's Z is read as having unit variance.
    tSpread logRankSpread;
    tSpread fhSpread;
    // Against a margin M: the log-rank score test of the hazard ratio M,
    // standardized, its score and its spread. `margin` says which M they
    // were formed for (1: none).
    double margin = 1.0;
    double ZMargin = 0.0;
    double UMargin = 0.0;
    tSpread marginSpread;
};

enum class tTest { Gehan, LogRank, FlemingHarrington };

inline double ZOf(const tTrialRow &row, tTest test)
{
    return test == tTest::Gehan ? row.ZW : test == tTest::LogRank ? row.ZLogRank : row.ZFH;
}

// The critical value c = Φ⁻¹(1 − α/2) of a two-sided test at level α.
double CriticalValue(double alpha);

// The power of a two-sided test at level α whose expected standardized
// statistic is z: Φ(|z| − c) + Φ(−|z| − c).
double PowerFromZ(double z, double alpha);
// The power of a one-sided test at level α that rejects only for large z
// (in the new drug's favour): Φ(z − c), c = Φ⁻¹(1 − α).
double OneSidedPower(double z, double alpha);
// The same with c already worked out, for loops over many trial lengths:
// the quantile costs far more than the two cumulative probabilities.
double PowerAtCritical(double z, double c);

// How an expected statistic becomes power: the level, two sides or one (in
// the new drug's favour), and a non-inferiority margin on the relative risk
// (1: superiority). Only the log-rank test has a margin form: the score test
// of the hazard ratio M (ComputeLogRank with the margin).
struct tPowerRule {
    double alpha = 0.05;
    int32_t sided = 2;
    double margin = 1.0;

    bool NonInferiority() const { return margin != 1.0; }
    bool operator==(const tPowerRule &) const = default;
};

inline tPowerRule RuleOf(const tPowerSettings &settings) { return {settings.alpha, settings.sided, settings.margin}; }

// A rule with its critical value worked out once, for loops over many
// trial lengths.
class tPowerReader {
public:
    explicit tPowerReader(const tPowerRule &rule);

    // The statistic a test's power is read from, given the statistic the
    // rule tests (above 0 in the new drug's favour; against a margin the
    // score test at the margin); NaN for a test with no form for the rule
    // (Gehan's and the weighted test against a margin).
    double Z(tTest test, double z) const;
    // The same for a search row: two-sided, the Z the row shows; against a
    // margin, NaN unless the row's margin statistic was formed for it.
    double Z(const tTrialRow &row, tTest test) const;
    // How Z(row, test) varies under the trial's hazards.
    const tSpread &Spread(const tTrialRow &row, tTest test) const;
    // The power at an expected statistic z (signed: above 0 in the new
    // drug's favour, or as a two-sided row shows it) that varies as `spread`
    // says, at the null's critical value: P(Z > c) one-sided, P(|Z| > c)
    // two-sided; NaN stays NaN.
    double Power(double z, const tSpread &spread = {}) const;
    double Power(const tTrialRow &row, tTest test) const { return Power(Z(row, test), Spread(row, test)); }
    // The most power z can have whatever its spread (each side's standard
    // deviation within [tSpread::kLeastSd, tSpread::kMostSd]): a bound that
    // needs no spread.
    double MostPower(double z) const;
    // Whether a random trial's statistic rejects.
    bool Rejects(double z) const;
    // Whether the test has a form under the rule.
    bool Applies(tTest test) const { return !rule_.NonInferiority() || test == tTest::LogRank; }

    const tPowerRule &rule() const { return rule_; }
    double critical() const { return c_; }

private:
    tPowerRule rule_;
    double c_;
};

// "two-sided level 0.05", "one-sided level 0.025", "one-sided level 0.025
// against a margin of 1.3": how log lines name the rule.
std::string RuleText(const tPowerRule &rule);

// What a search's rows say of one test, read as they come: the best length
// (the largest Z above 0 as the rule reads it, the shortest trial of equal
// ones) and the first length whose power reaches the target. The panel, the
// report and the runner all read a search through this.
class tLengthReading {
public:
    tLengthReading(const tPowerRule &rule, tTest test, double target) : reader_(rule), test_(test), target_(target) {}
    void Add(const tTrialRow &row)
    {
        const double z = reader_.Z(row, test_);
        if (z > (best_ ? bestZ_ : 0.0)) {
            best_ = row;
            bestZ_ = z;
        }
        if (!firstReaching_ && std::isfinite(z) && reader_.Power(z, reader_.Spread(row, test_)) >= target_)
            firstReaching_ = row.length;
    }
    const std::optional<tTrialRow> &best() const { return best_; }
    double bestZ() const { return bestZ_; }
    const std::optional<int32_t> &firstReaching() const { return firstReaching_; }

private:
    tPowerReader reader_;
    tTest test_;
    double target_;
    std::optional<tTrialRow> best_;
    double bestZ_ = 0.0;
    std::optional<int32_t> firstReaching_;
};

// The reading of all the rows at once.
tLengthReading ReadLengths(const std::vector<tTrialRow> &rows, tTest test, const tPowerRule &rule, double target);

// A target power as a percentage: one decimal, more where the target has
// them ("80.0 %", "99.99 %").
std::string TargetPercent(double target);

// A power as a percentage beside a target: one decimal, or as many as the
// target shows, and more until a power short of the target never reads as
// reaching it and one reaching it never reads as short ("79.996 %").
std::string PowerPercent(double power, double target);
