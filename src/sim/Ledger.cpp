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
    if (capacity < 0)
        throw tError(StringFormat("List capacity out of bounds (%lld)", static_cast<long long>(capacity)));
}

std::vector<tCohort> RecruitCohorts(int32_t randomizedND, int32_t randomizedOD, int32_t recruitmentPeriod,
                                    int32_t lastEntryDay)
{
    CheckListCapacity(recruitmentPeriod);
    const int32_t built = std::max(0, std::min(recruitmentPeriod, lastEntryDay));
    std::vector<tCohort> cohorts;
    cohorts.reserve(static_cast<size_t>(built));
    int32_t remaining[2] = {randomizedND, randomizedOD};
    for (int32_t day = 1; day <= built; ++day) {
        const int32_t daysLeft = recruitmentPeriod + 1 - day;
        int32_t share[2];
        for (tDrug drug : kDrugs) {
            share[drug] = remaining[drug] / daysLeft;
            remaining[drug] -= share[drug];
        }
        cohorts.emplace_back(day, share[ND], share[OD]);
    }
    return cohorts;
}
