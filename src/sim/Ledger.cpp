// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ledger.h"

#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cmath>

tCohort::tCohort(int32_t entry, double randomizedND, double randomizedOD) : entryDay(entry)
{
    arm[ND].randomized = randomizedND;
    arm[ND].onDrug = {randomizedND, 0.0};
    arm[OD].randomized = randomizedOD;
    arm[OD].onDrug = {0.0, randomizedOD};
}

void CheckListCapacity(int64_t capacity)
{
    if (capacity < 0 || capacity > kMaxListCapacity)
        throw tError(StringFormat("List capacity out of bounds (%lld)", static_cast<long long>(capacity)));
}

std::vector<tCohort> RecruitCohorts(int32_t randomizedND, int32_t randomizedOD, int32_t recruitmentPeriod,
                                    int32_t lastEntryDay, const tRecruitmentPace &pace)
{
    // Only the cohorts that can enter are made, so a recruitment period
    // longer than the trial costs nothing more.
    CheckListCapacity(std::min<int64_t>(recruitmentPeriod, lastEntryDay));
    const int32_t built = std::max(0, std::min(recruitmentPeriod, lastEntryDay));
    std::vector<tCohort> cohorts;
    cohorts.reserve(static_cast<size_t>(built));
    const std::vector<double> shares = pace.Shares(recruitmentPeriod);
    const int32_t subjects[2] = {randomizedND, randomizedOD};
    for (int32_t day = 1; day <= built; ++day) {
        double share[2];
        for (tDrug drug : kDrugs) {
            // Even entry is n / R a day for any n, in expected numbers: whole
            // subjects a day would put the remainder on the last days and
            // enter the arm late on average.
            share[drug] = shares.empty() ? static_cast<double>(subjects[drug]) / static_cast<double>(recruitmentPeriod)
                                         : subjects[drug] * shares[static_cast<size_t>(day - 1)];
        }
        cohorts.emplace_back(day, share[ND], share[OD]);
    }
    return cohorts;
}

std::vector<int32_t> WholeSubjectEntries(const std::vector<tCohort> &cohorts, tDrug arm)
{
    std::vector<int32_t> entries;
    double expected = 0.0;
    for (const tCohort &cohort : cohorts) {
        expected += cohort.arm[arm].randomized;
        // Whole subjects, k - 1/2 <= expected: k <= expected + 1/2.
        const auto entered = static_cast<int64_t>(std::floor(expected + 0.5 + 1e-9));
        while (static_cast<int64_t>(entries.size()) < entered)
            entries.push_back(cohort.entryDay);
    }
    return entries;
}

tLedger PooledLedger(const tLedger &a, const tLedger &b)
{
    tLedger sum(std::max(a.size(), b.size()));
    for (size_t d = 0; d < sum.size(); ++d)
        for (const tLedger *ledger : {&a, &b})
            if (d < ledger->size())
                for (size_t arm = 0; arm < 2; ++arm) {
                    auto &to = sum[d].arm[arm];
                    const auto &from = (*ledger)[d].arm[arm];
                    to.start += from.start;
                    to.died += from.died;
                    to.censored += from.censored;
                    to.followed += from.followed;
                }
    return sum;
}
