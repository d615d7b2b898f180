// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "model/HazardFunction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Hazard values by day, each evaluated once: primary at d + 0.5, loss at
// d + 1, drop-out at d + 1 (days of participation), drop-in at i + 1
// (calendar days); index day - 1.
struct tDailyHazards {
    std::vector<double> primary, loss, dropIn, dropOut;

    // The values a trial of n days evaluates: every day of participation
    // 1..n for events; switching and loss only on ordinary days, 1..n - 1
    // (the last day switches no one), loss also only before the per-subject
    // limit. A day no subject meets is never evaluated: a steep curve may
    // overflow there.
    void EvaluateFor(int32_t n, int32_t censorAfter, const tHazardFunction &primaryHazard,
                     const tHazardFunction &dropInHazard, const tHazardFunction &dropOutHazard,
                     const tHazardFunction &ltfuHazard)
    {
        const auto days = static_cast<size_t>(n);
        while (primary.size() < days)
            primary.push_back(primaryHazard.Evaluate(static_cast<double>(primary.size() + 1) + 0.5));
        const size_t ordinary = days > 0 ? days - 1 : 0;
        while (dropIn.size() < ordinary) {
            const double d = static_cast<double>(dropIn.size() + 1);
            dropIn.push_back(dropInHazard.Evaluate(d + 1.0));
            dropOut.push_back(dropOutHazard.Evaluate(d + 1.0));
        }
        const int64_t lossDays = std::min<int64_t>(int64_t{n} - 1, int64_t{censorAfter} - 1);
        while (static_cast<int64_t>(loss.size()) < lossDays)
            loss.push_back(ltfuHazard.Evaluate(static_cast<double>(loss.size() + 1) + 1.0));
    }
};

// One ordinary day of one randomized arm of a cohort (not the trial's last
// day): events by the drug taken, then losses or censoring at the
// per-subject limit, then switching, which changes the next day's risk.
// Returns the day's tally; onDrug holds the amounts left.
inline tDayOfParticipation::tTally AdvanceArmOrdinaryDay(std::array<double, 2> &onDrug,
                                                         const std::array<double, 2> &mult, double hE, double hL,
                                                         bool censorAll, double dropIn, double hO)
{
    double sStart = 0.0, sDied = 0.0, sCensored = 0.0;
    for (tDrug g : kDrugs) {
        double x = onDrug[g];
        sStart = sStart + x;
        const double deaths = hE * (x * mult[g]);
        sDied = sDied + deaths;
        x = x - deaths;
        const double lost = censorAll ? x : hL * x;
        x = x - lost;
        sCensored = sCensored + lost;
        onDrug[g] = x;
    }
    const double toND = dropIn * onDrug[OD];
    const double toOD = hO * onDrug[ND];
    onDrug[OD] = onDrug[OD] + toOD - toND;
    onDrug[ND] = onDrug[ND] + toND - toOD;
    return {sStart, sDied, sCensored};
}

// The trial's last day for one randomized arm: the day's events, then every
// survivor is censored (an ordinary day that censors all, on a copy, since
// nothing is left to follow).
inline tDayOfParticipation::tTally ArmLastDay(std::array<double, 2> onDrug, const std::array<double, 2> &mult, double hE)
{
    return AdvanceArmOrdinaryDay(onDrug, mult, hE, 0.0, true, 0.0, 0.0);
}
