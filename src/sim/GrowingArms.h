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
// recruitment gives an arm of k = qR + r subjects q subjects a day plus one
// more on each of the last r days. So the arm's ledger is q times the ledger
// of one subject a day plus the ledgers of single subjects entering on the
// last r days. The sums are formed in another order than a simulated trial
// forms them, so they agree with it to rounding, not to the bit.
class tGrowingArms {
public:
    tGrowingArms(const tTrialSetup &setup, int32_t T);

    // The ledger with these arms; neither arm may be smaller than at the
    // call before.
    const tLedger &LedgerFor(int64_t randomizedOD, int64_t randomizedND);

private:
    using tTallies = std::vector<tDayOfParticipation::tTally>; // index d - 1
    struct tArm {
        tTallies oneADay;    // one subject entering on every recruitment day
        tTallies lastDays;   // one subject on each of the last `extra` days
        int64_t perDay = 0;  // q
        int64_t extra = 0;   // r
    };

    void AddSubject(tDrug arm, int32_t entryDay, tTallies &into) const;
    void GrowTo(tDrug arm, int64_t subjects);

    tTrialSetup setup_;
    int32_t T_;
    int32_t recruitment_;
    tDailyHazards hazards_;
    std::array<tArm, 2> arms_;
    tLedger ledger_;
};
