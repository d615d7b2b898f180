// SPDX-License-Identifier: GPL-3.0-or-later
#include "GrowingArms.h"

#include "model/FloatChecks.h"

#include <algorithm>

tGrowingArms::tGrowingArms(const tTrialSetup &setup, int32_t T)
    : setup_(setup), T_(T), recruitment_(std::max(0, setup.RecruitmentPeriod))
{
    CheckListCapacity(T);
    ledger_.assign(static_cast<size_t>(T) + 1, tDayOfParticipation{});
    ClearFloatFlags();
    if (recruitment_ > 0 && T > 0)
        hazards_.EvaluateFor(T, setup.CensorAfter, setup.primary, setup.dropIn, setup.dropOut, setup.ltfu);
    for (tDrug a : kDrugs) {
        arms_[a].oneADay.assign(static_cast<size_t>(T), {});
        arms_[a].lastDays.assign(static_cast<size_t>(T), {});
        for (int32_t e = 1; e <= std::min(recruitment_, T); ++e)
            AddSubject(a, e, arms_[a].oneADay);
    }
    ThrowOnFloatFlags();
}

void tGrowingArms::AddSubject(tDrug arm, int32_t entryDay, tTallies &into) const
{
    std::array<double, 2> onDrug = {0.0, 0.0};
    onDrug[arm] = 1.0;
    for (int32_t i = entryDay; i <= T_; ++i) {
        const int32_t d = i - entryDay + 1;
        const auto dayIndex = static_cast<size_t>(d - 1);
        tDayOfParticipation::tTally day;
        const bool censorAll = d >= setup_.CensorAfter;
        if (i == T_) {
            day = ArmLastDay(onDrug, setup_.MultiplierOn(d), hazards_.primary[dayIndex]);
        } else {
            day = AdvanceArmOrdinaryDay(onDrug, setup_.MultiplierOn(d), hazards_.primary[dayIndex],
                                        censorAll ? 0.0 : hazards_.loss[dayIndex], censorAll,
                                        hazards_.dropIn[static_cast<size_t>(i - 1)], hazards_.dropOut[dayIndex]);
        }
        into[dayIndex].start += day.start;
        into[dayIndex].died += day.died;
        into[dayIndex].censored += day.censored;
        if (censorAll)
            break; // nobody is left to follow
    }
}

void tGrowingArms::GrowTo(tDrug a, int64_t subjects)
{
    tArm &arm = arms_[a];
    if (recruitment_ == 0)
        return;
    const int64_t perDay = subjects / recruitment_;
    const int64_t extra = subjects % recruitment_;
    if (perDay != arm.perDay) {
        arm.perDay = perDay;
        arm.extra = 0;
        std::fill(arm.lastDays.begin(), arm.lastDays.end(), tDayOfParticipation::tTally{});
    }
    for (; arm.extra < extra; ++arm.extra) {
        const int64_t entryDay = recruitment_ - arm.extra;
        if (entryDay <= T_)
            AddSubject(a, static_cast<int32_t>(entryDay), arm.lastDays);
    }
}

const tLedger &tGrowingArms::LedgerFor(int64_t randomizedOD, int64_t randomizedND)
{
    ClearFloatFlags();
    GrowTo(OD, randomizedOD);
    GrowTo(ND, randomizedND);
    for (tDrug a : kDrugs) {
        const tArm &arm = arms_[a];
        const auto q = static_cast<double>(arm.perDay);
        for (size_t k = 0; k < static_cast<size_t>(T_); ++k) {
            ledger_[k].arm[a] = {q * arm.oneADay[k].start + arm.lastDays[k].start,
                                 q * arm.oneADay[k].died + arm.lastDays[k].died,
                                 q * arm.oneADay[k].censored + arm.lastDays[k].censored};
        }
    }
    ThrowOnFloatFlags();
    return ledger_;
}
