// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Error.h"

#include "DailyModel.h"
#include "Ledger.h"
#include "model/HazardFunction.h"
#include "model/Scenario.h"

#include <cstdint>
#include <functional>
#include <vector>

// The scenario values one trial reads, copied so that a recapture while a
// search yields cannot change them under a trial.
// A hazard whose daily fraction leaves 0 to 1 on a day a subject is
// followed: it would take more than the day's subjects. Names the hazard.
class tHazardRangeError : public tError {
public:
    tHazardRangeError(const std::string &message, tHazardKind kind) : tError(message), kind(kind) {}
    tHazardKind kind;
};

struct tTrialSetup {
    int32_t RandomizedND;
    int32_t RandomizedOD;
    int32_t RecruitmentPeriod;
    int32_t CensorAfter;
    int32_t MaximumTrialLength;
    std::array<double, 2> eventMultiplier;
    tHazardFunction primary;
    tHazardFunction dropIn;
    tHazardFunction dropOut;
    tHazardFunction ltfu;
    tEffectSettings effect = {};
    tRecruitmentPace pace = {}; // even entry by default

    // The multipliers of the primary-event hazard by the drug taken on day of
    // participation d: the early relative risk for the new drug until the
    // effect starts.
    const std::array<double, 2> &MultiplierOn(int32_t d) const { return d <= effect.delay ? early_ : eventMultiplier; }

    // Fails when a hazard has never been built.
    static tTrialSetup From(const tScenario &scenario);

    std::array<double, 2> early_ = {1.0, 1.0}; // [ND] = early relative risk, [OD] = 1.0
};

// Simulates trials of increasing length in one sweep over calendar days.
//
// A trial of n days and one of n + 1 days share every cohort-day except those
// of calendar day n, where the shorter trial censors every survivor. So the
// sweep advances each cohort through its ordinary days once, keeps the ledger
// sums of those days per day of participation (added in cohort order, as a
// trial adds them), and forms trial n's ledger as those sums plus each cohort's
// tally of its last day. Hazard values depend only on the day and are
// evaluated once, in the set a trial of length n evaluates, so an overflow
// fails the same trial length that the direct simulation would fail.
class tTrialSweep {
public:
    // Ready to simulate trials of at most lastLength days.
    tTrialSweep(const tTrialSetup &setup, int32_t lastLength);

    // Simulates the trial of n days (n >= 0, and not below the last one
    // simulated); afterwards Ledger() is that trial's ledger.
    void SimulateTo(int32_t n);

    // Called every so many cohort-days of a long simulation, so that a long
    // trial can yield; it may throw to abandon the trial. The sweep keeps its
    // own floating-point flags across the call.
    void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }

    int32_t length() const { return length_; }
    // The days of participation whose ledger entries no longer trial of
    // this sweep changes: before the last cohort's first day's reach.
    int32_t SettledDays() const;
    const tLedger &Ledger() const { return ledger_; }
    const tTrialSetup &Setup() const { return setup_; }

private:
    void EvaluateHazardsFor(int32_t n);
    void AdvanceOrdinaryDay(int32_t calendarDay);
    void FormLedger(int32_t n, int32_t fromDay);
    tDayOfParticipation LastDayTally(const tCohort &cohort, int32_t day) const;

    tTrialSetup setup_;
    std::vector<tCohort> cohorts_;
    int32_t length_ = 0;
    int32_t ordinaryDaysDone_ = 0; // calendar days all cohorts have passed as ordinary days
    std::vector<tDayOfParticipation> ordinarySums_; // index d - 1
    tLedger ledger_;
    tDailyHazards hazards_;
    std::function<void()> yield_;
    int64_t workSinceYield_ = 0;
};
