// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ledger.h"

#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>

tCohort::tCohort(int32_t entry, int32_t randomizedND, int32_t randomizedOD) : entryDay(entry)
{
    arm[ND].randomized = randomizedND;
    arm[ND].onDrug = {static_cast<double>(randomizedND), 0.0};
    arm[OD].randomized = randomizedOD;
    arm[OD].onDrug = {0.0, static_cast<double>(randomizedOD)};
}

void CheckListCapacity(int64_t capacity)
{
    if (capacity < 0 || capacity > kMaxListCapacity)
        throw tError(StringFormat("List capacity out of bounds (%lld)", static_cast<long long>(capacity)));
}

std::vector<tCohort> RecruitCohorts(int32_t randomizedND, int32_t randomizedOD, int32_t recruitmentPeriod,
                                    int32_t lastEntryDay)
{
    // Only the cohorts that can enter are made, so a recruitment period
    // longer than the trial costs nothing more.
    CheckListCapacity(std::min<int64_t>(recruitmentPeriod, lastEntryDay));
    const int32_t built = std::max(0, std::min(recruitmentPeriod, lastEntryDay));
    std::vector<tCohort> cohorts;
    cohorts.reserve(static_cast<size_t>(built));
    int32_t remaining[2] = {randomizedND, randomizedOD};
    for (int32_t day = 1; day <= built; ++day) {
        // Formed in 64 bits: a period of INT32_MAX days must not wrap.
        const int64_t daysLeft = int64_t{recruitmentPeriod} + 1 - day;
        int32_t share[2];
        for (tDrug drug : kDrugs) {
            share[drug] = static_cast<int32_t>(remaining[drug] / daysLeft);
            remaining[drug] -= share[drug];
        }
        cohorts.emplace_back(day, share[ND], share[OD]);
    }
    return cohorts;
}
