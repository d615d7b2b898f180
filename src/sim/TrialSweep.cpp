// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrialSweep.h"

#include "model/Error.h"
#include "model/FloatChecks.h"

#include <algorithm>

tTrialSetup tTrialSetup::From(const tScenario &s)
{
    if (!s.HasAllHazards())
        throw tError("The hazard functions could not be built from the current inputs");
    return tTrialSetup{s.RandomizedND,
                       s.RandomizedOD,
                       s.RecruitmentPeriod,
                       s.CensorAfter,
                       s.MaximumTrialLength,
                       s.eventMultiplier,
                       *s.Hazard(tHazardKind::Primary),
                       *s.Hazard(tHazardKind::DropIn),
                       *s.Hazard(tHazardKind::DropOut),
                       *s.Hazard(tHazardKind::LTFU)};
}

tTrialSweep::tTrialSweep(const tTrialSetup &setup, int32_t lastLength) : setup_(setup)
{
    CheckListCapacity(lastLength);
    cohorts_ = RecruitCohorts(setup.RandomizedND, setup.RandomizedOD, setup.RecruitmentPeriod, lastLength);
    ledger_.assign(1, tDayOfParticipation{});
}

void tTrialSweep::EvaluateHazardsFor(int32_t n)
{
    // A trial of n days with at least one cohort visits every day of
    // participation 1..n through its first cohort.
    if (cohorts_.empty())
        return;
    const auto days = static_cast<size_t>(n);
    while (primary_.size() < days) {
        const double d = static_cast<double>(primary_.size() + 1);
        primary_.push_back(setup_.primary.Evaluate(d + 0.5));
        dropIn_.push_back(setup_.dropIn.Evaluate(d + 1.0));
        dropOut_.push_back(setup_.dropOut.Evaluate(d + 1.0));
    }
    // Loss is evaluated only on ordinary days before the per-subject limit.
    const int64_t lossDays = std::min<int64_t>(int64_t{n} - 1, int64_t{setup_.CensorAfter} - 1);
    while (static_cast<int64_t>(loss_.size()) < lossDays)
        loss_.push_back(setup_.ltfu.Evaluate(static_cast<double>(loss_.size() + 1) + 1.0));
}

void tTrialSweep::AdvanceOrdinaryDay(int32_t i)
{
    const int32_t cohortsIn = std::min<int32_t>(i, static_cast<int32_t>(cohorts_.size()));
    if (ordinarySums_.size() < static_cast<size_t>(i))
        ordinarySums_.resize(static_cast<size_t>(i));
    const auto &mult = setup_.eventMultiplier;
    const double dropIn = dropIn_[static_cast<size_t>(i - 1)];
    for (int32_t c = 0; c < cohortsIn; ++c) {
        tCohort &cohort = cohorts_[static_cast<size_t>(c)];
        const int32_t d = i - cohort.entryDay + 1;
        const auto dayIndex = static_cast<size_t>(d - 1);
        const double hE = primary_[dayIndex];
        const bool censorAll = d >= setup_.CensorAfter;
        const double hL = censorAll ? 0.0 : loss_[dayIndex];
        const double hO = dropOut_[dayIndex];
        tDayOfParticipation &sums = ordinarySums_[dayIndex];
        for (tDrug a : kDrugs) {
            auto &onDrug = cohort.arm[a].onDrug;
            double sStart = 0.0, sDied = 0.0, sCensored = 0.0;
            for (tDrug g : kDrugs) {
                double x = onDrug[g];
                sStart = sStart + x;
                const double deaths = hE * (x * mult[g]);
                sDied = sDied + deaths;
                x = x - deaths;
                const double lost = censorAll ? x : hL * x;
                x = x - lost;
                sCensored = sCensored + lost;
                onDrug[g] = x;
            }
            const double toND = dropIn * onDrug[OD];
            const double toOD = hO * onDrug[ND];
            onDrug[OD] = onDrug[OD] + toOD - toND;
            onDrug[ND] = onDrug[ND] + toND - toOD;
            auto &tally = sums.arm[a];
            tally.start = tally.start + sStart;
            tally.died = tally.died + sDied;
            tally.censored = tally.censored + sCensored;
        }
    }
}

tDayOfParticipation tTrialSweep::LastDayTally(const tCohort &cohort, int32_t d) const
{
    const double hE = primary_[static_cast<size_t>(d - 1)];
    tDayOfParticipation day;
    for (tDrug a : kDrugs) {
        double sStart = 0.0, sDied = 0.0, sCensored = 0.0;
        for (tDrug g : kDrugs) {
            double x = cohort.arm[a].onDrug[g];
            sStart = sStart + x;
            const double deaths = hE * (x * setup_.eventMultiplier[g]);
            sDied = sDied + deaths;
            x = x - deaths;
            sCensored = sCensored + x; // every survivor is censored on the last day
        }
        day.arm[a] = {sStart, sDied, sCensored};
    }
    return day;
}

void tTrialSweep::FormLedger(int32_t n, int32_t fromDay)
{
    if (cohorts_.empty()) {
        ledger_.assign(1, tDayOfParticipation{});
        return;
    }
    ledger_.resize(static_cast<size_t>(n) + 1);
    const int32_t cohortsIn = std::min<int32_t>(n, static_cast<int32_t>(cohorts_.size()));
    const int32_t firstLastDay = n - cohortsIn + 1; // days of participation that end a cohort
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
            }
        }
        ledger_[static_cast<size_t>(d - 1)] = entry;
    }
    ledger_[static_cast<size_t>(n)] = tDayOfParticipation{};
}

void tTrialSweep::SimulateTo(int32_t n)
{
    CheckListCapacity(n);
    const bool nextLength = n == length_ + 1;
    ClearFloatFlags();
    EvaluateHazardsFor(n);
    if (!cohorts_.empty()) {
        while (ordinaryDaysDone_ < n - 1)
            AdvanceOrdinaryDay(++ordinaryDaysDone_);
    }
    const int32_t cohortsIn = std::min<int32_t>(n, static_cast<int32_t>(cohorts_.size()));
    FormLedger(n, nextLength ? n - cohortsIn : 1);
    length_ = n;
    ThrowOnFloatFlags();
}
