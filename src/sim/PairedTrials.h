// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TrialSweep.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Random trials of two hypotheses tested by the log-rank test on one set of
// subjects, each at its own analysis days.
//
// Two end points need a joint model of the two event times. The one here:
// the second end point's event (death, say) comes at or after the first's
// (progression or death): each subject's H1 event is the first of its H2
// event and an event of its own whose daily chance q makes up H1's,
// 1 - p1 = (1 - q)(1 - p2), independent of the H2 event; entry, losses and
// the end of follow-up are the subject's one. So each end point keeps its
// own hazards, and the model needs H1's daily chance at least H2's in both
// arms on every day, and no switch of drug.
//
// A subgroup needs none: its subjects and the rest's are drawn apart, H1
// (all comers) tests them pooled, H2 the subgroup alone.
enum class tPairing { Endpoints, Subgroup };

struct tPairedTrialsRequest {
    tPairing pairing = tPairing::Endpoints;
    // End points: H1's and H2's trials of the same subjects. Subgroup: the
    // rest's and the subgroup's subjects.
    tTrialSetup first, second;
    std::array<std::vector<int32_t>, 2> days{}; // each hypothesis's analysis days, increasing
    uint64_t seed = 1;
    int64_t trials = 0;
};

struct tPairedCounts {
    int64_t trials = 0;
    std::array<int64_t, 2> rejected = {0, 0};
    int64_t both = 0, atLeastOne = 0;
    // Sums of the final analyses' Z's, their squares and product, in units
    // of 2^-40 (exact, so the same for any order of adding), for the
    // correlation the model gives the two statistics.
    std::array<__int128, 5> finalSums = {0, 0, 0, 0, 0}; // z1, z2, z1^2, z2^2, z1 z2
    tPairedCounts &operator+=(const tPairedCounts &other);
    // n of the trials as a share of them (0 without trials).
    double Share(int64_t n) const
    {
        return trials > 0 ? static_cast<double>(n) / static_cast<double>(trials) : 0.0;
    }
    void AddFinal(double z1, double z2);
    double FinalCorrelation() const;
};

// Each trial's Z's, H1's at its days then H2's (positive in the new drug's
// favour), go to `decide`, which says which hypotheses they reject. Trial k
// draws from its own stream of (seed, k): the same counts on any number of
// threads. Fails with tError naming what the end points' model refuses;
// nothing when `keepGoing` says stop.
std::optional<tPairedCounts> SimulatePairedTrials(
    const tPairedTrialsRequest &request, const std::function<std::array<bool, 2>(const std::vector<double> &)> &decide,
    int threads, const std::function<bool(int64_t done)> &keepGoing = {});
