// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Drug.h"
#include "model/RecruitmentPace.h"

#include <array>
#include <cstdint>
#include <vector>

// The subjects entering on one calendar day, followed per randomized arm and
// per drug currently taken, in expected (non-integral) numbers.
struct tCohort {
    struct tArm {
        double randomized = 0.0; // expected numbers: not always whole
        std::array<double, 2> onDrug = {0.0, 0.0}; // by drug taken
    };
    int32_t entryDay = 0;
    std::array<tArm, 2> arm; // by randomized arm

    tCohort(int32_t entry, double randomizedND, double randomizedOD);
};

// Tallies of one day of participation, pooled over cohorts, per randomized arm.
struct tDayOfParticipation {
    struct tTally {
        double start = 0.0;
        double died = 0.0;
        double censored = 0.0;
        // The subjects whose follow-up reaches this day (entered early
        // enough, within the per-subject limit), whatever befell them before:
        // an expected-value ledger's, for the statistics' variance under the
        // trial's own hazards. Random trials leave it at 0.
        double followed = 0.0;
    };
    std::array<tTally, 2> arm;
};

// Entry k holds day of participation k + 1; a trial of T days has T + 1
// entries, the last all zero.
using tLedger = std::vector<tDayOfParticipation>;

// Two trials' ledgers as one trial of all their subjects: the tallies added
// day by day.
tLedger PooledLedger(const tLedger &a, const tLedger &b);

// The longest list of days or cohorts a trial may make. Every day of a trial
// costs its ledger entry, its hazard values and its running sums (about a
// hundred bytes), so a million days stays within about a hundred megabytes;
// a longer list cannot be made, any more than one of negative size.
constexpr int64_t kMaxListCapacity = 1'000'000;

// The error a list size below 0 or above kMaxListCapacity gives:
// "List capacity out of bounds (%d)".
void CheckListCapacity(int64_t capacity);

// Cohorts of entry days 1..min(R, lastEntryDay). With even entry an arm of
// n subjects enters n/R each day (expected numbers); with a pace each day
// takes its share of the arm. Cohorts entering after lastEntryDay are never
// run, so they are not built.
std::vector<tCohort> RecruitCohorts(int32_t randomizedND, int32_t randomizedOD, int32_t recruitmentPeriod,
                                    int32_t lastEntryDay, const tRecruitmentPace &pace = {});

// The entry day of each whole subject of one arm of these cohorts, in
// order: subject k (from 1) enters on the first day by which k - 1/2 are
// expected to have entered. Whole cohorts give each day its own subjects.
std::vector<int32_t> WholeSubjectEntries(const std::vector<tCohort> &cohorts, tDrug arm);
