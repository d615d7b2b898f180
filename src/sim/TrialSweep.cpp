// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrialSweep.h"

#include "model/Error.h"
#include "model/FloatChecks.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cfenv>

namespace {

// A day's fraction of events above 1 takes more subjects than the day has,
// and the model's numbers turn negative: refused, naming the inputs and the
// span their magnitude is spread over.
void CheckDailyFractions(const tTrialSetup &setup, int32_t followUp)
{
    const int32_t T = setup.MaximumTrialLength;
    // A length no trial can have is refused as the sweep refuses it, before
    // a day of it is looked at.
    CheckListCapacity(T);
    // The largest factor on the primary hazard of the new-drug arm, never below 1. The early
    // relative risk counts only when the effect has a delay. For example, an event multiplier of
    // 0.7 with no delay gives 1, and an early risk of 1.5 with a delay gives 1.5.
    const double multiplier = std::max({1.0, setup.eventMultiplier[ND], setup.effect.delay > 0 ? setup.early_[ND] : 0.0});
    const struct {
        const tHazardFunction &hazard;
        double at, factor;
        int32_t days, span;
        const char *what, *inputs, *spanSetBy;
        tHazardKind kind;
    } hazards[] = {
        // Only the days the simulation evaluates: days of participation up
        // to the per-subject limit, calendar days for drop-in; no one
        // switches on the trial's last day.
        {setup.primary, 0.5, multiplier, std::min(T, setup.CensorAfter), followUp, "the primary-event hazard",
         "HazardInitialMagnitude and HazardFinalMagnitude", "CensorAfter sets that span", tHazardKind::Primary},
        {setup.dropIn, 1.0, 1.0, T - 1, T, "the drop-in hazard", "DropInMagnitude",
         "the maximum trial length sets that span", tHazardKind::DropIn},
        {setup.dropOut, 1.0, 1.0, std::min(T, setup.CensorAfter) - 1, followUp, "the drop-out hazard",
         "DropOutMagnitude", "CensorAfter sets that span", tHazardKind::DropOut},
        {setup.ltfu, 1.0, 1.0, std::min(T, setup.CensorAfter) - 1, followUp, "the loss-to-follow-up hazard",
         "LTFUMagnitude", "CensorAfter sets that span", tHazardKind::LTFU},
    };
    for (const auto &h : hazards) {
        for (int32_t d = 1; d <= h.days; ++d) {
            // The primary hazard is read at d + 0.5 and scaled by that multiplier; the others are
            // read at d + 1 unscaled.
            const double fraction = h.hazard.Evaluate(d + h.at) * h.factor;
            // NaN fails both comparisons, so it is refused as well.
            if (fraction >= 0.0 && fraction <= 1.0)
                continue;
            throw tHazardRangeError(
                StringFormat("%s gives a daily fraction of %.4g on day %d, outside 0 to 1: %s are spread over a "
                             "span of %d day%s (%s), and a day cannot lose more than all its subjects",
                             h.what, fraction, d, h.inputs, h.span, h.span == 1 ? "" : "s", h.spanSetBy),
                h.kind);
        }
    }
}

} // namespace

tTrialSetup tTrialSetup::From(const tScenario &s)
{
    // Checked first because the four hazards are dereferenced below.
    if (!s.HasAllHazards())
        throw tError("The hazard functions could not be built from the current inputs");
    tTrialSetup setup{s.RandomizedND,
                      s.RandomizedOD,
                      s.RecruitmentPeriod,
                      s.CensorAfter,
                      s.MaximumTrialLength,
                      s.eventMultiplier,
                      *s.Hazard(tHazardKind::Primary),
                      *s.Hazard(tHazardKind::DropIn),
                      *s.Hazard(tHazardKind::DropOut),
                      *s.Hazard(tHazardKind::LTFU),
                      s.effect,
                      s.pace};
    // Set before the check, which reads early_[ND] when the effect has a delay.
    setup.early_ = {s.effect.earlyRelativeRisk, 1.0};
    // The follow-up length is the span the message names for the participation-day hazards.
    CheckDailyFractions(setup, s.followUpLength);
    return setup;
}

tTrialSweep::tTrialSweep(const tTrialSetup &setup, int32_t lastLength) : setup_(setup)
{
    CheckListCapacity(lastLength);
    // Cohorts are recruited once for the longest trial, and every shorter trial of the sweep
    // reuses them.
    cohorts_ = RecruitCohorts(setup.RandomizedND, setup.RandomizedOD, setup.RecruitmentPeriod, lastLength, setup.pace);
    // A single empty entry, the same ledger FormLedger gives when there are no cohorts.
    ledger_.assign(1, tDayOfParticipation{});
}

void tTrialSweep::EvaluateHazardsFor(int32_t n)
{
    // A trial of n days with at least one cohort visits every day of
    // participation 1..n through its first cohort.
    if (cohorts_.empty())
        return;
    hazards_.EvaluateFor(n, setup_.CensorAfter, setup_.primary, setup_.dropIn, setup_.dropOut, setup_.ltfu);
}

void tTrialSweep::AdvanceOrdinaryDay(int32_t i)
{
    // Only the first i cohorts can be in on calendar day i.
    const int32_t cohortsIn = std::min<int32_t>(i, static_cast<int32_t>(cohorts_.size()));
    // Grows to i entries because some cohort can be on day of participation i.
    if (ordinarySums_.size() < static_cast<size_t>(i))
        ordinarySums_.resize(static_cast<size_t>(i));
    const double dropIn = hazards_.dropIn[static_cast<size_t>(i - 1)];
    for (int32_t c = 0; c < cohortsIn; ++c) {
        tCohort &cohort = cohorts_[static_cast<size_t>(c)];
        const int32_t d = i - cohort.entryDay + 1;
        const auto dayIndex = static_cast<size_t>(d - 1);
        // From CensorAfter on, the loss hazard is 0 and the day censors everyone still in.
        const bool censorAll = d >= setup_.CensorAfter;
        const double hL = censorAll ? 0.0 : hazards_.loss[dayIndex];
        tDayOfParticipation &sums = ordinarySums_[dayIndex];
        for (tDrug a : kDrugs) {
            const auto day = AdvanceArmOrdinaryDay(cohort.arm[a].onDrug, setup_.MultiplierOn(d),
                                                   hazards_.primary[dayIndex], hL, censorAll, dropIn,
                                                   hazards_.dropOut[dayIndex]);
            auto &tally = sums.arm[a];
            tally.start = tally.start + day.start;
            tally.died = tally.died + day.died;
            tally.censored = tally.censored + day.censored;
            // Randomized subjects count as followed only on days of participation up to
            // CensorAfter.
            if (d <= setup_.CensorAfter)
                tally.followed = tally.followed + cohort.arm[a].randomized;
        }
    }
}

tDayOfParticipation tTrialSweep::LastDayTally(const tCohort &cohort, int32_t d) const
{
    tDayOfParticipation day;
    for (tDrug a : kDrugs) {
        // The cohort's last day uses ArmLastDay with only the primary hazard, not the loss hazards
        // of an ordinary day.
        day.arm[a] = ArmLastDay(cohort.arm[a].onDrug, setup_.MultiplierOn(d), hazards_.primary[static_cast<size_t>(d - 1)]);
        if (d <= setup_.CensorAfter)
            day.arm[a].followed = cohort.arm[a].randomized;
    }
    return day;
}

void tTrialSweep::FormLedger(int32_t n, int32_t fromDay)
{
    if (cohorts_.empty()) {
        // With no cohorts, the ledger is one empty entry for any n.
        ledger_.assign(1, tDayOfParticipation{});
        return;
    }
    ledger_.resize(static_cast<size_t>(n) + 1);
    const int32_t cohortsIn = std::min<int32_t>(n, static_cast<int32_t>(cohorts_.size()));
    // For example, n 10 with 4 cohorts gives 7: days 7 to 10 each end a cohort, and day d ends
    // cohort n - d, so day 10 ends cohort 0 and day 7 ends cohort 3.
    const int32_t firstLastDay = n - cohortsIn + 1; // days of participation that end a cohort
    // Entries before fromDay are kept from the previous trial.
    for (int32_t d = std::max(1, fromDay); d <= n; ++d) {
        tDayOfParticipation entry =
            d <= static_cast<int32_t>(ordinarySums_.size()) ? ordinarySums_[static_cast<size_t>(d - 1)]
                                                           : tDayOfParticipation{};
        if (d >= firstLastDay) {
            const tDayOfParticipation last = LastDayTally(cohorts_[static_cast<size_t>(n - d)], d);
            for (tDrug a : kDrugs) {
                entry.arm[a].start = entry.arm[a].start + last.arm[a].start;
                entry.arm[a].died = entry.arm[a].died + last.arm[a].died;
                entry.arm[a].censored = entry.arm[a].censored + last.arm[a].censored;
                entry.arm[a].followed = entry.arm[a].followed + last.arm[a].followed;
            }
        }
        ledger_[static_cast<size_t>(d - 1)] = entry;
    }
    // Entry n is an empty entry after the last day.
    ledger_[static_cast<size_t>(n)] = tDayOfParticipation{};
}

int32_t tTrialSweep::SettledDays() const
{
    // Going from n to n + 1 days, calendar day n advances days of
    // participation n - cohortsIn + 1 and on, and the ledger is formed anew
    // from there: the days before stay as they are.
    const int32_t cohortsIn = std::min<int32_t>(length_, static_cast<int32_t>(cohorts_.size()));
    // For example, length 10 with 4 cohorts gives 5 settled days; the next step rebuilds from day
    // 7, so these days are left unchanged.
    return std::max(0, length_ - cohortsIn - 1);
}

void tTrialSweep::SimulateTo(int32_t n)
{
    CheckListCapacity(n);
    // Only a step of exactly one day reuses the previous ledger; any other step rebuilds it from
    // day 1.
    const bool nextLength = n == length_ + 1;
    // Cleared so that ThrowOnFloatFlags at the end reports only this trial's arithmetic.
    ClearFloatFlags();
    EvaluateHazardsFor(n);
    if (!cohorts_.empty()) {
        // About a millisecond of work between yields.
        constexpr int64_t kCohortDaysPerYield = 100'000;
        // Ordinary days run up to n - 1; calendar day n is each cohort's last day, which
        // FormLedger adds through LastDayTally.
        while (ordinaryDaysDone_ < n - 1) {
            AdvanceOrdinaryDay(++ordinaryDaysDone_);
            // The work of a day is the number of cohorts in on it.
            workSinceYield_ += std::min<int64_t>(ordinaryDaysDone_, static_cast<int64_t>(cohorts_.size()));
            if (yield_ && workSinceYield_ >= kCohortDaysPerYield) {
                workSinceYield_ = 0;
                std::fexcept_t flags;
                // Saved and restored around the yield, so float operations inside it do not fail
                // the trial.
                std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
                yield_();
                std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
            }
        }
    }
    const int32_t cohortsIn = std::min<int32_t>(n, static_cast<int32_t>(cohorts_.size()));
    // Stepping by one, the ledger is rebuilt only from the first day that ends a cohort.
    FormLedger(n, nextLength ? n - cohortsIn : 1);
    length_ = n;
    ThrowOnFloatFlags();
}
