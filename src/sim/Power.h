// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one simulated trial length gave each test.
struct tTrialRow {
    int32_t length = 0;
    double deaths = 0.0; // all events of the trial, both arms
    double W = 0.0;
    double ZW = 0.0;
    double ZLogRank = 0.0;
    double logRankDeaths = 0.0; // events up to where the log-rank sums stop
    double U = 0.0;             // the log-rank score and its information
    double V = 0.0;
    double ZFH = 0.0;           // the weighted log-rank test's, when it is asked for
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

// The first trial length whose power reaches the target, if any.
std::optional<int32_t> FirstReaching(const std::vector<tTrialRow> &rows, tTest test, double alpha, double target);

// A target power as a percentage: one decimal, more where the target has
// them ("80.0 %", "99.99 %").
std::string TargetPercent(double target);

// A power as a percentage beside a target: one decimal, or as many as the
// target shows, and more until a power short of the target never reads as
// reaching it and one reaching it never reads as short ("79.996 %").
std::string PowerPercent(double power, double target);
