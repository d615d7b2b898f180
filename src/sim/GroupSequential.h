// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Spending.h"

#include <optional>

#include <vector>

// The canonical joint distribution of a score statistic looked at K times:
// at analysis k the score has information (variance) I_k and mean mu_k, with
// independent normal increments, and Z_k = S_k / sqrt(I_k). Probabilities of
// leaving the continuation region |Z_j| < b_j come from recursive numerical
// integration of the score's density over that region (Armitage, McPherson
// and Rowe), accurate to about 1e-7.

struct tCrossing {
    std::vector<double> upper; // first crossing above +b_k at analysis k
    std::vector<double> lower; // first crossing below -b_k
    double Total() const;
    double At(size_t k) const { return upper[k] + lower[k]; }
};

// Fails (std::invalid_argument) unless the information grows strictly from
// one analysis to the next, starting above 0.
tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &bounds);

// The same over a continuation region lower_k < Z_k < upper_k: `upper`
// holds the first crossings above upper_k, `lower` below lower_k.
tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &lowerBounds, const std::vector<double> &upperBounds);

// The same where the score's variance at analysis k is variances[k] rather
// than the information (under an alternative: the increments stay
// independent, the bounds stay on Z_k = S_k / sqrt(I_k)).
tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &variances, const std::vector<double> &lowerBounds,
                                const std::vector<double> &upperBounds);

// A bound on the Z scale that is never crossed.
inline constexpr double kNoBound = 40.0;

// One-sided boundaries for analyses at information fractions t_k (growing,
// the last 1), on the canonical scale: Z_k has mean drift * sqrt(t_k).
// Efficacy bounds b_k spend the one-sided level alpha under the null. With
// a futility family, futility bounds a_k spend beta (1 - the target power)
// under the drift that makes the two bounds meet at the final analysis
// (a_K = b_K); non-binding efficacy bounds are computed as if there were no
// futility bounds, binding ones with them. Without futility every a_k is
// -kNoBound and drift is 0.
// What one analysis tests: both bounds it has, only efficacy or only
// futility. An analysis without an efficacy bound spends no alpha: the
// spending function is taken at the next one that has one.
enum class tLook { Both, Efficacy, Futility };
// "both", "efficacy", "futility".
const char *LookName(tLook look);

struct tOneSidedBounds {
    std::vector<double> efficacy;
    std::vector<double> futility;
    double drift = 0.0;
};
// `looks` says what each interim tests (empty: all both): where an interim
// tests no efficacy its bound is kNoBound, where it tests no futility
// -kNoBound. `futilityZ`, when given, holds fixed futility bounds on the Z
// scale for the interims instead of beta spending (drift stays 0); binding
// ones count for the efficacy bounds. Fails (std::invalid_argument) when a
// fixed futility bound is not below its analysis's efficacy bound.
// `spendingTimes` are where the spending functions are read (the fractions
// of the final deaths, say); empty: the information fractions themselves.
tOneSidedBounds OneSidedBounds(const std::vector<double> &fractions, double alpha, const tSpending &efficacy,
                               const std::optional<tSpending> &futility = std::nullopt, double beta = 0.2,
                               bool binding = false, const std::vector<tLook> &looks = {},
                               const std::vector<double> &futilityZ = {},
                               const std::vector<double> &spendingTimes = {});

// Two-sided symmetric boundaries for analyses at these informations, spending
// alpha(t_k) - alpha(t_{k-1}) of the two-sided level at analysis k under the
// null hypothesis, t_k = I_k / I_K.
std::vector<double> SpendingBounds(const std::vector<double> &information, double alpha, const tSpending &spending,
                                   const std::vector<double> &spendingTimes = {});
