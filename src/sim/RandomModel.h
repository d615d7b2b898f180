// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Ledger.h"
#include "TrialSweep.h"
#include "model/Error.h"

#include <pcg_random.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The random trials' model of whole subjects: each subject's entry day, and
// its next event drawn by inverting a cumulative table of the day's chance of
// no event (death, loss, a switch of drug), per entry day and drug taken.

// What ended a subject's follow-up, on day of participation `end`.
struct tSubject {
    int32_t entry;
    int32_t end;
    uint8_t arm;
    bool died;
};

// A daily chance held to [0, 1], and the log of its complement (never below
// the log of a chance of no event that is all but 0).
double Probability(double hazard);
double LogNoEvent(double p);

// Uniform in (0, 1], from 53 bits: the first draw gives the high bits, the
// second the low ones, in that order on every compiler.
double Uniform(pcg32 &rng);

// Trial k's generator: its state hashed from (seed, k), on one fixed stream.
// PCG's streams of one state are strongly related, so trials seeded as
// streams k of one seed would not be independent draws.
pcg32 TrialGenerator(uint64_t seed, int64_t trial);

class tRandomModel {
public:
    explicit tRandomModel(const tTrialSetup &setup) : setup_(setup), T_(setup.MaximumTrialLength)
    {
        if (T_ < 1)
            throw tError("random trials need a maximum trial length of at least 1 day");
        cohorts_ = RecruitCohorts(setup.RandomizedND, setup.RandomizedOD, setup.RecruitmentPeriod, T_, setup.pace);
        // An arm split into whole cohorts enters them as they are; one whose
        // days take expected (non-integral) shares draws each subject's entry
        // day from those shares, so that the mean of random trials is the
        // program's ledger.
        const std::vector<double> shares = setup.pace.Shares(std::max(0, setup.RecruitmentPeriod));
        const int32_t subjects[2] = {setup.RandomizedND, setup.RandomizedOD};
        for (tDrug a : kDrugs) {
            const bool whole = std::all_of(cohorts_.begin(), cohorts_.end(), [&](const tCohort &cohort) {
                return cohort.arm[a].randomized == std::floor(cohort.arm[a].randomized);
            });
            if (whole) {
                entries_[a] = WholeSubjectEntries(cohorts_, a);
                continue;
            }
            drawn_[a] = std::max(0, subjects[a]);
            if (!entryChances_.empty())
                continue;
            double cumulative = 0.0;
            for (int32_t e = 1; e <= setup.RecruitmentPeriod; ++e) {
                cumulative += shares.empty() ? 1.0 / setup.RecruitmentPeriod : shares[static_cast<size_t>(e - 1)];
                entryChances_.push_back(cumulative);
            }
        }
        const auto days = static_cast<size_t>(T_) + 2;
        for (tDrug g : kDrugs) {
            death_[g].resize(days);
            for (int32_t d = 1; d <= T_; ++d)
                death_[g][static_cast<size_t>(d)] =
                    Probability(setup.primary.Evaluate(d + 0.5) * setup.MultiplierOn(d)[g]);
        }
        loss_.resize(days);
        dropOut_.resize(days);
        dropIn_.resize(days);
        // Losses and switches happen on ordinary days only, 1..T - 1: the
        // last day is never evaluated, as the expected-value trial never does.
        for (int32_t d = 1; d < T_; ++d) {
            loss_[static_cast<size_t>(d)] = Probability(setup.ltfu.Evaluate(d + 1.0));
            dropOut_[static_cast<size_t>(d)] = Probability(setup.dropOut.Evaluate(d + 1.0));
            dropIn_[static_cast<size_t>(d)] = Probability(setup.dropIn.Evaluate(d + 1.0));
        }
        dropInVaries_ = std::any_of(dropIn_.begin(), dropIn_.end(), [](double p) { return p > 0.0; });
        // Cumulative log chances of no event on ordinary days: one table for
        // the new drug (its switch, drop-out, goes by the day of
        // participation); the old drug's by entry day when drop-in, which goes
        // by the calendar day, is ever above 0.
        cumulative_[ND] = Table(ND, 1);
        const int32_t entries = dropInVaries_ ? std::min<int32_t>(T_, static_cast<int32_t>(cohorts_.size())) : 1;
        for (int32_t e = 1; e <= entries; ++e)
            oldDrug_.push_back(Table(OD, e));
    }

    int32_t LastDay(int32_t entry, int32_t trialLength) const
    {
        return std::max(1, std::min(trialLength - entry + 1, setup_.CensorAfter));
    }

    void Simulate(pcg32 &rng, std::vector<tSubject> &subjects) const
    {
        subjects.clear();
        // Day by day, the new drug's subjects before the old drug's: the
        // order in which each subject draws from the trial's stream.
        std::array<size_t, 2> next = {0, 0};
        for (const tCohort &cohort : cohorts_) {
            for (tDrug a : kDrugs) {
                for (; next[a] < entries_[a].size() && entries_[a][next[a]] == cohort.entryDay; ++next[a])
                    subjects.push_back(Follow(rng, cohort.entryDay, a));
            }
        }
        // Then the subjects whose entry days are drawn; those drawn after
        // the trial's end never enter it.
        for (tDrug a : kDrugs) {
            for (int32_t s = 0; s < drawn_[a]; ++s) {
                const double u = Uniform(rng) * entryChances_.back();
                const auto day = static_cast<int32_t>(
                    std::lower_bound(entryChances_.begin(), entryChances_.end(), u) - entryChances_.begin() + 1);
                const int32_t entry = std::min(day, static_cast<int32_t>(entryChances_.size()));
                if (entry <= T_)
                    subjects.push_back(Follow(rng, entry, a));
            }
        }
    }

    // The ledger of the trial stopped at calendar day t (at most T).
    void LedgerAt(const std::vector<tSubject> &subjects, int32_t t, tLedger &ledger) const
    {
        ledger.assign(static_cast<size_t>(t) + 2, tDayOfParticipation{});
        for (const tSubject &s : subjects) {
            if (s.entry > t)
                continue;
            const int32_t last = LastDay(s.entry, t);
            const int32_t end = std::min(s.end, last);
            const bool died = s.died && s.end <= last;
            auto &first = ledger[0].arm[s.arm];
            first.start += 1.0;
            ledger[static_cast<size_t>(end)].arm[s.arm].start -= 1.0; // taken off after the end day
            auto &day = ledger[static_cast<size_t>(end - 1)].arm[s.arm];
            (died ? day.died : day.censored) += 1.0;
        }
        // The starts from their differences.
        for (tDrug a : kDrugs) {
            double atRisk = 0.0;
            for (size_t d = 0; d + 1 < ledger.size(); ++d) {
                const double change = d == 0 ? 0.0 : ledger[d].arm[a].start;
                atRisk = d == 0 ? ledger[0].arm[a].start : atRisk + change;
                ledger[d].arm[a].start = atRisk;
            }
        }
        ledger.pop_back();
        ledger.back() = tDayOfParticipation{};
    }

private:
    // Entry k - 1 holds the sum of the log chances of no event on ordinary
    // days 1..k - 1 (entry 0 is 0) for a subject on drug g entering on `entry`.
    std::vector<double> Table(tDrug g, int32_t entry) const
    {
        std::vector<double> table(static_cast<size_t>(T_) + 1, 0.0);
        for (int32_t d = 1; d <= T_; ++d) {
            const size_t i = static_cast<size_t>(d);
            const double sw = g == OD ? dropIn_[static_cast<size_t>(std::min(T_, entry + d - 1))] : dropOut_[i];
            table[i] = table[i - 1] + LogNoEvent(death_[g][i]) + LogNoEvent(loss_[i]) + LogNoEvent(sw);
        }
        return table;
    }

    tSubject Follow(pcg32 &rng, int32_t entry, tDrug arm) const
    {
        const int32_t last = LastDay(entry, T_);
        tDrug drug = arm;
        int32_t day = 1;
        while (day < last) {
            const std::vector<double> &table =
                drug == ND ? cumulative_[ND] : oldDrug_[dropInVaries_ ? static_cast<size_t>(entry - 1) : 0];
            // The first ordinary day from `day` on whose cumulative chance of
            // no event falls below the draw.
            const double threshold = table[static_cast<size_t>(day - 1)] + std::log(Uniform(rng));
            const auto begin = table.begin() + day;
            const auto end = table.begin() + last; // ordinary days day..last - 1
            const auto found = std::partition_point(begin, end, [&](double c) { return c >= threshold; });
            if (found == end)
                break; // no event before the last day
            const int32_t d = static_cast<int32_t>(found - table.begin());
            const auto i = static_cast<size_t>(d);
            const double pE = death_[drug][i], pL = loss_[i];
            const double pS = drug == OD ? dropIn_[static_cast<size_t>(std::min(T_, entry + d - 1))] : dropOut_[i];
            const double any = 1.0 - (1.0 - pE) * (1.0 - pL) * (1.0 - pS);
            const double u = Uniform(rng) * any;
            if (u <= pE)
                return {entry, d, static_cast<uint8_t>(arm), true};
            if (u <= pE + (1.0 - pE) * pL)
                return {entry, d, static_cast<uint8_t>(arm), false};
            drug = drug == ND ? OD : ND;
            day = d + 1;
        }
        // The last day: its deaths, then every survivor is censored.
        const bool died = Uniform(rng) <= death_[drug][static_cast<size_t>(last)];
        return {entry, last, static_cast<uint8_t>(arm), died};
    }

    const tTrialSetup &setup_;
    int32_t T_;
    std::vector<tCohort> cohorts_;
    std::array<std::vector<int32_t>, 2> entries_; // each whole subject's entry day, by arm
    std::array<int32_t, 2> drawn_ = {0, 0};       // subjects whose entry day is drawn, by arm
    std::vector<double> entryChances_;            // the chance of entry by day e, index e - 1
    std::array<std::vector<double>, 2> death_;
    std::vector<double> loss_, dropIn_, dropOut_;
    bool dropInVaries_ = false;
    std::array<std::vector<double>, 2> cumulative_;
    std::vector<std::vector<double>> oldDrug_;
};
