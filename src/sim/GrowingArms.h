// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DailyModel.h"
#include "Ledger.h"
#include "TrialSweep.h"

#include <cstdint>
#include <vector>

// The ledger of a trial of T days as its arms grow, at the cost of one
// cohort's days per added subject instead of a whole trial per design.
//
// Every amount of the daily model is proportional to its cohort's size, and
// even recruitment gives an arm of k subjects k/R a day, a paced one each
// day's share of k: the arm's ledger is k times one subject's spread so. The
// sums are formed in another order than a simulated trial forms them, so
// they agree with it to rounding, not to the bit.
class tGrowingArms {
public:
    tGrowingArms(const tTrialSetup &setup, int32_t T);

    // The ledger with these arms, in any order of calls.
    const tLedger &LedgerFor(int64_t randomizedOD, int64_t randomizedND);
    // Without drop-in the ledger of any arms costs one pass over the days,
    // in any order of calls.
    bool calendarFree() const { return calendarFree_; }

private:
    using tTallies = std::vector<tDayOfParticipation::tTally>; // index d - 1

    // Without drop-in no day's chances depend on the calendar: every subject
    // follows one trajectory, cut off by its entry day. An arm's tallies are
    // then that trajectory times the number of subjects still followed on
    // each day, and a subject added costs nothing until the ledger is formed.
    struct tTrajectory {
        tTallies ordinary; // one subject's ordinary day d, index d - 1
        tTallies last;     // its tally when day d is the trial's last day
    };
    bool calendarFree_ = false;
    std::array<tTrajectory, 2> trajectories_;
    void BuildTrajectory(tDrug arm);
    // The tallies of one subject entering on each day from the range whose
    // last days of participation run from `firstLast` to `lastLast`, on day k.
    tDayOfParticipation::tTally EntriesOnDay(tDrug arm, int64_t firstLast, int64_t lastLast, int32_t k) const;
    // The same for one subject spread over the recruitment days by `shares`
    // (cumulative: sharesUpTo[e] the shares of days 1..e).
    tDayOfParticipation::tTally SpreadOnDay(tDrug arm, const std::vector<double> &sharesUpTo, int32_t k) const;

    struct tArm {
        tTallies oneADay; // one subject entering on every recruitment day
        tTallies paced;   // one subject spread over the days by the pace
    };

    void AddSubject(tDrug arm, int32_t entryDay, tTallies &into, double weight = 1.0) const;

    tTrialSetup setup_;
    int32_t T_;
    int32_t recruitment_;
    tDailyHazards hazards_;
    std::array<tArm, 2> arms_;
    bool paced_ = false;
    tLedger ledger_;
};
