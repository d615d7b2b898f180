// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Spending.h"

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

// Two-sided symmetric boundaries for analyses at these informations, spending
// alpha(t_k) - alpha(t_{k-1}) of the two-sided level at analysis k under the
// null hypothesis, t_k = I_k / I_K.
std::vector<double> SpendingBounds(const std::vector<double> &information, double alpha, const tSpending &spending);
