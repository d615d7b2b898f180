// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArmSurvival.h"

#include <algorithm>

int32_t FollowUpDays(const tTrialSetup &setup)
{
    return std::max(1, std::min(setup.MaximumTrialLength, setup.CensorAfter));
}

std::vector<double> EventFreeShare(const tTrialSetup &setup, tDrug drug, int32_t days)
{
    std::vector<double> share(static_cast<size_t>(std::max(0, days)) + 1, 1.0);
    for (int32_t d = 1; d <= days; ++d) {
        const double chance = std::clamp(setup.primary.Evaluate(d + 0.5) * setup.MultiplierOn(d)[drug], 0.0, 1.0);
        share[static_cast<size_t>(d)] = share[static_cast<size_t>(d - 1)] * (1.0 - chance);
    }
    return share;
}

double ShareReachedBy(const tHazardFunction &hazard, int32_t days, double offset)
{
    double none = 1.0;
    for (int32_t d = 1; d <= days; ++d)
        none *= 1.0 - std::clamp(hazard.Evaluate(d + offset), 0.0, 1.0);
    return 1.0 - none;
}
