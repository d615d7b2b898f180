// SPDX-License-Identifier: GPL-3.0-or-later
#include "GrowingArms.h"

#include "model/FloatChecks.h"

#include <algorithm>

// Floating-point flags are cleared here and checked at the end of construction, so a flag raised
// by any hazard or tally computed below throws from the constructor. The ledger gets T + 1
// entries; only the first T are ever written, so the last stays all zero.
tGrowingArms::tGrowingArms(const tTrialSetup &setup, int32_t T)
    : setup_(setup), T_(T), recruitment_(std::max(0, setup.RecruitmentPeriod))
{
    CheckListCapacity(T);
    ledger_.assign(static_cast<size_t>(T) + 1, tDayOfParticipation{});
    ClearFloatFlags();
    // Hazards are evaluated only when someone can enter. Otherwise dropIn stays empty, all_of over
    // an empty range gives true, and the arms take the calendar-free branch, where the same guard
    // leaves every tally zero.
    if (recruitment_ > 0 && T > 0)
        hazards_.EvaluateFor(T, setup.CensorAfter, setup.primary, setup.dropIn, setup.dropOut, setup.ltfu);
    calendarFree_ = std::all_of(hazards_.dropIn.begin(), hazards_.dropIn.end(), [](double h) { return h == 0.0; });
    // An empty result means even recruitment. sharesUpTo is the running sum: shares {0.2, 0.3,
    // 0.5} give {0, 0.2, 0.5, 1.0}.
    const std::vector<double> shares = setup.pace.Shares(recruitment_);
    paced_ = !shares.empty();
    std::vector<double> sharesUpTo(shares.size() + 1, 0.0);
    for (size_t e = 0; e < shares.size(); ++e)
        sharesUpTo[e + 1] = sharesUpTo[e] + shares[e];
    for (tDrug a : kDrugs) {
        arms_[a].oneADay.assign(static_cast<size_t>(T), {});
        arms_[a].paced.assign(static_cast<size_t>(T), {});
        // Without drop-in, each arm's per-day tallies are read off one subject's trajectory in
        // closed form. With drop-in, each entry day's subject is walked through the calendar by
        // AddSubject.
        if (calendarFree_ && recruitment_ > 0 && T > 0) {
            BuildTrajectory(a);
            // One subject on each recruitment day: last days of participation
            // T - min(R, T) + 1 to T.
            const int64_t firstLast = int64_t{T} - std::min(recruitment_, T) + 1;
            for (int32_t k = 1; k <= T; ++k) {
                arms_[a].oneADay[static_cast<size_t>(k - 1)] = EntriesOnDay(a, firstLast, T, k);
                if (paced_)
                    arms_[a].paced[static_cast<size_t>(k - 1)] = SpreadOnDay(a, sharesUpTo, k);
            }
        } else {
            // Entry days after T are skipped, because no subject entering then is in the trial.
            for (int32_t e = 1; e <= std::min(recruitment_, T); ++e) {
                AddSubject(a, e, arms_[a].oneADay);
                if (paced_)
                    AddSubject(a, e, arms_[a].paced, shares[static_cast<size_t>(e - 1)]);
            }
        }
    }
    ThrowOnFloatFlags();
}

// Starts with one whole subject on its own arm's drug, with no drop-in. Each participation day
// gets both the tally it would have as the trial's last day and, before T, as an ordinary day.
// Both are taken from the same starting state, last day first. Days after the per-subject limit
// keep their zero tallies.
void tGrowingArms::BuildTrajectory(tDrug arm)
{
    tTrajectory &trajectory = trajectories_[arm];
    trajectory.ordinary.assign(static_cast<size_t>(T_), {});
    trajectory.last.assign(static_cast<size_t>(T_), {});
    std::array<double, 2> onDrug = {0.0, 0.0};
    onDrug[arm] = 1.0;
    for (int32_t d = 1; d <= T_; ++d) {
        const auto i = static_cast<size_t>(d - 1);
        // From the per-subject limit on, the loss hazard is set to 0 and everyone left is
        // censored. The loop stops after that day.
        const bool censorAll = d >= setup_.CensorAfter;
        trajectory.last[i] = ArmLastDay(onDrug, setup_.MultiplierOn(d), hazards_.primary[i]);
        trajectory.last[i].followed = 1.0;
        // Day T can only be a last day: even a subject entering on day 1 ends there.
        if (d < T_) {
            trajectory.ordinary[i] = AdvanceArmOrdinaryDay(onDrug, setup_.MultiplierOn(d), hazards_.primary[i],
                                                           censorAll ? 0.0 : hazards_.loss[i], censorAll, 0.0,
                                                           hazards_.dropOut[i]);
            trajectory.ordinary[i].followed = 1.0;
        }
        if (censorAll)
            break;
    }
}

// A subject whose last day of participation is L is followed on ordinary
// days 1..min(L - 1, C), C the per-subject limit, and has its last-day tally
// on day L when L <= C.
tDayOfParticipation::tTally tGrowingArms::EntriesOnDay(tDrug arm, int64_t firstLast, int64_t lastLast, int32_t k) const
{
    // Example: T = 10, R = 4, so L runs 7..10. On k = 8, the subjects with L = 9 and 10 give two
    // ordinary days, and L = 8 gives a last day. On k = 3, all four are on an ordinary day.
    tDayOfParticipation::tTally tally;
    if (lastLast < firstLast || k > setup_.CensorAfter)
        return tally;
    const tTrajectory &trajectory = trajectories_[arm];
    const auto i = static_cast<size_t>(k - 1);
    // Subjects with L - 1 >= k are on an ordinary day k.
    const int64_t ordinary = std::max<int64_t>(0, lastLast - std::max<int64_t>(firstLast, int64_t{k} + 1) + 1);
    if (ordinary > 0) {
        const auto n = static_cast<double>(ordinary);
        tally.start = n * trajectory.ordinary[i].start;
        tally.died = n * trajectory.ordinary[i].died;
        tally.censored = n * trajectory.ordinary[i].censored;
        tally.followed = n * trajectory.ordinary[i].followed;
    }
    if (k >= firstLast && k <= lastLast) {
        tally.start += trajectory.last[i].start;
        tally.died += trajectory.last[i].died;
        tally.censored += trajectory.last[i].censored;
        tally.followed += trajectory.last[i].followed;
    }
    return tally;
}

tDayOfParticipation::tTally tGrowingArms::SpreadOnDay(tDrug arm, const std::vector<double> &sharesUpTo, int32_t k) const
{
    tDayOfParticipation::tTally tally;
    if (k > setup_.CensorAfter)
        return tally;
    const tTrajectory &trajectory = trajectories_[arm];
    const auto i = static_cast<size_t>(k - 1);
    // R is the number of entry days that have shares.
    const int64_t R = static_cast<int64_t>(sharesUpTo.size()) - 1;
    // Entry day e ends its participation on day T - e + 1: it is on an
    // ordinary day k when e <= T - k, on its last day when e = T - k + 1.
    const int64_t ordinaryUpTo = std::min<int64_t>(int64_t{T_} - k, R);
    if (ordinaryUpTo > 0) {
        const double n = sharesUpTo[static_cast<size_t>(ordinaryUpTo)];
        tally.start = n * trajectory.ordinary[i].start;
        tally.died = n * trajectory.ordinary[i].died;
        tally.censored = n * trajectory.ordinary[i].censored;
        tally.followed = n * trajectory.ordinary[i].followed;
    }
    const int64_t lastEntry = int64_t{T_} - k + 1;
    // On late days lastEntry can exceed R, because that entry day had no share. It then adds
    // nothing.
    if (lastEntry >= 1 && lastEntry <= R) {
        const double share = sharesUpTo[static_cast<size_t>(lastEntry)] - sharesUpTo[static_cast<size_t>(lastEntry - 1)];
        tally.start += share * trajectory.last[i].start;
        tally.died += share * trajectory.last[i].died;
        tally.censored += share * trajectory.last[i].censored;
        tally.followed += share * trajectory.last[i].followed;
    }
    return tally;
}

// Walks calendar days i from entryDay to T, with d the day of participation. Example: entry on day
// 3 with T = 10 runs d = 1..8, and d = 8 is the last day. Drop-in is indexed by calendar day,
// every other hazard by participation day.
void tGrowingArms::AddSubject(tDrug arm, int32_t entryDay, tTallies &into, double weight) const
{
    std::array<double, 2> onDrug = {0.0, 0.0};
    onDrug[arm] = weight;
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
        // Each day reached adds the subject's whole weight, whatever happened to it earlier.
        into[dayIndex].followed += weight;
        if (censorAll)
            break; // nobody is left to follow
    }
}

const tLedger &tGrowingArms::LedgerFor(int64_t randomizedOD, int64_t randomizedND)
{
    ClearFloatFlags();
    // The array is indexed by tDrug, so ND comes first even though the parameters put OD first.
    const int64_t subjects[2] = {randomizedND, randomizedOD};
    for (tDrug a : kDrugs) {
        tArm &arm = arms_[a];
        const auto scaled = [&](const tTallies &unit, double n) {
            for (size_t k = 0; k < static_cast<size_t>(T_); ++k)
                ledger_[k].arm[a] = {n * unit[k].start, n * unit[k].died, n * unit[k].censored, n * unit[k].followed};
        };
        // A paced unit is one subject in total, so it is scaled by n. The even unit is one subject
        // per recruitment day, R in all, so it is scaled by n / R. For example, 100 subjects over
        // R = 50 gives 2 per day. With neither a pace nor recruitment days, the ledger keeps its
        // earlier values.
        if (paced_)
            scaled(arm.paced, static_cast<double>(subjects[a]));
        else if (recruitment_ > 0)
            scaled(arm.oneADay, static_cast<double>(subjects[a]) / static_cast<double>(recruitment_));
    }
    ThrowOnFloatFlags();
    // The reference is to the member ledger, which the next call overwrites.
    return ledger_;
}
