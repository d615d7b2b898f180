// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceTrial.h"
#include "model/Error.h"
#include "sim/LogTexts.h"
#include "sim/RandomTrials.h"
#include "TestScenario.h"
#include "sim/TrialSweep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

tHazardFunction Flat(double perDay) { return tHazardFunction::CreateRising(1, perDay, 0.0); }

tTrialSetup MakeSetup(int32_t nd, int32_t od, int32_t R, double rr, tHazardFunction primary,
                  tHazardFunction dropIn = Flat(0), int32_t censorAfter = 100000, int32_t maximum = 1000)
{
    return tTrialSetup{nd, od, R, censorAfter, maximum, {rr, 1.0}, primary, dropIn, Flat(0), Flat(0)};
}

tLedger SweepLedger(const tTrialSetup &setup, int32_t T)
{
    tTrialSweep sweep(setup, T);
    sweep.SimulateTo(T);
    return sweep.Ledger();
}

// Arms of at least R subjects take the truncated share of what remains each
// day; smaller arms enter n/R a day from the first day; a pace gives each
// day its share. Every arm's total is its size.
TEST(Recruitment, EvenAndPacedShares)
{
    struct Case {
        int32_t subjects, days;
        std::string pace;
        std::vector<double> shares;
    };
    const Case cases[] = {
        // Even entry is n / R a day for every n: a remainder is no reason to
        // enter late.
        {10, 3, "", std::vector<double>(3, 10.0 / 3.0)},
        {15, 4, "", {3.75, 3.75, 3.75, 3.75}},
        {12, 4, "", {3, 3, 3, 3}},
        {10, 20, "", std::vector<double>(20, 0.5)},
        {10, 1, "", {10}},
        {3, 4, "", {0.75, 0.75, 0.75, 0.75}},
        // 1:2,3 over 4 days: rates 1, 1, 3, 3 of a total 8.
        {16, 4, "1:2,3", {2, 2, 6, 6}},
        // A part beyond the period is cut off: rates 2, 2, 2 over 3 days.
        {9, 3, "2:5,7", {3, 3, 3}},
        // One rate in any parts is even entry, exactly as none.
        {10, 3, "1", std::vector<double>(3, 10.0 / 3.0)},
        {10, 3, "1:1,1", std::vector<double>(3, 10.0 / 3.0)},
    };
    for (const auto &c : cases) {
        std::string why;
        const auto pace = tRecruitmentPace::Parse(c.pace, &why);
        ASSERT_TRUE(pace) << why;
        const auto cohorts = RecruitCohorts(c.subjects, c.subjects, c.days, 100000, *pace);
        ASSERT_EQ(cohorts.size(), c.shares.size());
        double total = 0.0;
        for (size_t k = 0; k < cohorts.size(); ++k) {
            EXPECT_EQ(cohorts[k].entryDay, static_cast<int32_t>(k + 1));
            EXPECT_DOUBLE_EQ(cohorts[k].arm[ND].randomized, c.shares[k]) << c.subjects << " over " << c.days;
            EXPECT_EQ(cohorts[k].arm[ND].onDrug[ND], cohorts[k].arm[ND].randomized);
            EXPECT_EQ(cohorts[k].arm[ND].onDrug[OD], 0.0);
            total += cohorts[k].arm[OD].randomized;
        }
        EXPECT_NEAR(total, c.subjects, 1e-12);
        // Whole subjects for random trials: as many, each on a day whose
        // expected entries reach it.
        const std::vector<int32_t> entries = WholeSubjectEntries(cohorts, OD);
        EXPECT_EQ(entries.size(), static_cast<size_t>(c.subjects));
    }
}

TEST(Recruitment, PacesAreParsedOrRefusedWithTheirCause)
{
    const struct {
        const char *text, *cause; // cause "" : parsed, back to the same text
    } cases[] = {
        {"1:90,3:90,6", ""}, {"60:180,15:365,5", ""}, {"0:30,1", ""},
        {"1:90,3", ""},      {"1,2", "but the last has its duration"},
        {"1:90", "no duration"}, {"1:0,2", "from 1"}, {"-1:30,2", "from 0 to 1000000"},
        {"0:30,0", "no part of the recruitment has a rate above 0"}, {"a:3,1", "from 0 to 1000000"},
    };
    for (const auto &c : cases) {
        std::string why;
        const auto pace = tRecruitmentPace::Parse(c.text, &why);
        if (*c.cause == '\0') {
            ASSERT_TRUE(pace) << c.text << ": " << why;
            EXPECT_EQ(pace->Text(), c.text);
        } else {
            EXPECT_FALSE(pace) << c.text;
            EXPECT_NE(why.find(c.cause), std::string::npos) << c.text << ": " << why;
        }
    }
    // One rate over the whole period is even entry.
    EXPECT_TRUE(tRecruitmentPace::Parse("4", nullptr)->Even());
}

// Expected deaths by the end of a trial against a day-by-day sum written
// here: with a constant daily fraction h of deaths and no other event, a
// subject entering on day e of a T-day trial dies by its end with chance
// 1 - (1 - h)^(T - e + 1), and day e's entries are n/R evenly, or the pace's
// share.
TEST(Recruitment, ExpectedDeathsAgainstADayByDaySum)
{
    const double h = 0.002;
    const int32_t T = 400, R = 300;
    for (const std::string text : {"", "1:60,3:60,6", "60:90,15:120,5"}) {
        for (const int32_t n : {76, 1000}) {
            tTrialSetup setup = MakeSetup(n, n, R, 1.0, Flat(h), Flat(0), 100000, T);
            setup.pace = *tRecruitmentPace::Parse(text, nullptr);
            // The day-by-day sum, with its own shares.
            std::vector<double> rates(R, 1.0);
            if (!text.empty()) {
                for (int32_t e = 1; e <= R; ++e)
                    rates[static_cast<size_t>(e - 1)] =
                        text[0] == '1' ? (e <= 60 ? 1 : e <= 120 ? 3 : 6) : (e <= 90 ? 60 : e <= 210 ? 15 : 5);
            }
            double total = 0.0, expected = 0.0;
            for (const double rate : rates)
                total += rate;
            for (int32_t e = 1; e <= R; ++e) {
                const double entering = n * rates[static_cast<size_t>(e - 1)] / total;
                expected += entering * (1.0 - std::pow(1.0 - h, T - e + 1));
            }
            const tLedger ledger = SweepLedger(setup, T);
            double deaths = 0.0;
            for (const auto &day : ledger)
                deaths += day.arm[OD].died;
            EXPECT_NEAR(deaths, expected, 1e-9 * expected) << "pace '" << text << "', " << n << " subjects";
        }
    }
}

TEST(Simulation, LongestRecruitmentPeriodBuildsOnlyTheCohortsThatEnter)
{
    // INT32_MAX days of recruitment: each of the first days takes 10 / R,
    // and the period's end never wraps round.
    const auto cohorts = RecruitCohorts(10, 10, INT32_MAX, 3);
    ASSERT_EQ(cohorts.size(), 3u);
    EXPECT_DOUBLE_EQ(cohorts[2].arm[OD].randomized, 10.0 / INT32_MAX);
}

TEST(Simulation, ALengthBeyondTheListLimitFailsAtOnce)
{
    try {
        SweepLedger(MakeSetup(10, 10, 1, 1.0, Flat(0)), 2'000'000'000);
        FAIL();
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), "List capacity out of bounds (2000000000)");
    }
}

TEST(Simulation, NegativeLengthOrRecruitmentFails)
{
    const auto setup = MakeSetup(10, 10, -3, 1.0, Flat(0));
    try {
        SweepLedger(MakeSetup(10, 10, 1, 1.0, Flat(0)), -2);
        FAIL();
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), "List capacity out of bounds (-2)");
    }
    try {
        SweepLedger(setup, 5);
        FAIL();
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), "List capacity out of bounds (-3)");
    }
}

TEST(Simulation, WorkedTwoDayLedger)
{
    const tLedger ledger = SweepLedger(MakeSetup(10, 10, 1, 0.5, Flat(0.01)), 2);
    ASSERT_EQ(ledger.size(), 3u);
    const auto &day1 = ledger[0].arm, &day2 = ledger[1].arm;
    EXPECT_DOUBLE_EQ(day1[ND].start, 10);
    EXPECT_DOUBLE_EQ(day1[ND].died, 0.05);
    EXPECT_DOUBLE_EQ(day1[ND].censored, 0);
    EXPECT_DOUBLE_EQ(day1[OD].died, 0.1);
    EXPECT_DOUBLE_EQ(day2[ND].start, 9.95);
    EXPECT_DOUBLE_EQ(day2[ND].died, 0.04975);
    EXPECT_DOUBLE_EQ(day2[ND].censored, 9.90025);
    EXPECT_DOUBLE_EQ(day2[OD].start, 9.9);
    EXPECT_DOUBLE_EQ(day2[OD].died, 0.099);
    EXPECT_DOUBLE_EQ(day2[OD].censored, 9.801);
    for (tDrug a : kDrugs)
        EXPECT_EQ(ledger[2].arm[a].start + ledger[2].arm[a].died + ledger[2].arm[a].censored, 0.0);
}

TEST(Simulation, DropInMovesOldDrugSubjectsToTheRelativeRisk)
{
    const tLedger ledger = SweepLedger(MakeSetup(10, 10, 1, 0.5, Flat(0.01), Flat(0.1)), 3);
    EXPECT_DOUBLE_EQ(ledger[1].arm[OD].died, 0.09405);
    EXPECT_DOUBLE_EQ(ledger[1].arm[OD].censored, 0.0);
    EXPECT_DOUBLE_EQ(ledger[1].arm[ND].start, 9.95);
    EXPECT_DOUBLE_EQ(ledger[1].arm[ND].died, 0.04975);
}

// A drop-in that rises steeply at the end of a 100-day trial: its value on
// day 101 overflows, but no one switches on the trial's last day, so no run
// evaluates it, the check of daily fractions included.
TEST(Simulation, AHazardIsEvaluatedOnlyOnTheDaysSubjectsMeet)
{
    const tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 100},
                                                              {tParam::RandomizedND, 100},
                                                              {tParam::RecruitmentPeriod, 5},
                                                              {tParam::CensorAfter, 100000},
                                                              {tParam::MaximumTrialLength, 100},
                                                              {tParam::HazardFinalMagnitude, 0.4},
                                                              {tParam::RelativeRisk, 0.5},
                                                              {tParam::DropInMagnitude, 0.1},
                                                              {tParam::DropInSteepness, 720}}));
    const tLedger ledger = SweepLedger(setup, 100);
    EXPECT_GT(ledger[0].arm[OD].died, 0.0);
    EXPECT_NO_THROW(RandomLedger(setup, 1, 0));
}

TEST(Simulation, LateDropInActsOnCalendarDays)
{
    // Drop-in only from calendar day 5 on (its value at i + 1 >= 6).
    const auto late = tHazardFunction::Create(0, 0.0, 50.0, 0.0, 0.0, 6); // tiny, then huge from day 6
    const auto setup = MakeSetup(10, 10, 3, 0.0, Flat(0.1), late);
    const tLedger sweep = SweepLedger(setup, 8);
    const tLedger reference = ReferenceLedger(setup, 8);
    ASSERT_EQ(sweep.size(), reference.size());
    for (size_t d = 0; d < sweep.size(); ++d)
        for (tDrug a : kDrugs) {
            EXPECT_EQ(sweep[d].arm[a].start, reference[d].arm[a].start) << d;
            EXPECT_EQ(sweep[d].arm[a].died, reference[d].arm[a].died) << d;
        }
}

std::vector<std::string> DayTable(const tTrialSetup &setup, int32_t T)
{
    tCollectedLog log;
    logtext::WriteDayTable(log, setup, T, SweepLedger(setup, T));
    return log.lines;
}

TEST(Simulation, DayTableTexts)
{
    auto setup = MakeSetup(10, 10, 1, 0.5, Flat(0.01));
    setup.CensorAfter = 1;
    const auto lines = DayTable(setup, 2);
    const std::vector<std::string> expected = {
        "2-day trial of 10 on old drug, 10 on new drug, entered as a single cohort",
        "    hazard function = 0.01000 * exp(0.00000 * (t-1))",
        "    relative risk (new drug/old drug) = 0.50",
        "    drop-in hazard function := 0",
        "    drop-out hazard function := 0",
        "    LTFU hazard function := 0",
        "    subjects censored when LTFU or after 1 day in trial",
        "",
        "         randomized to old drug         randomized to new drug",
        " day    start    died   censored       start    died   censored",
        "   1     10.0     0.1      9.9          10.0     0.1      9.9",
        "   2      0.0     0.0      0.0           0.0     0.0      0.0",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Simulation, CohortsEnteringLateOrAfterTheEnd)
{
    // 10 per arm over 20 days, a 5-day trial: half a subject a day from the
    // first day, 2.5 per arm in by the end.
    const tLedger early = SweepLedger(MakeSetup(10, 10, 20, 1.0, Flat(0.01)), 5);
    EXPECT_EQ(early.size(), 6u);
    EXPECT_DOUBLE_EQ(early[0].arm[OD].start, 2.5);
    EXPECT_DOUBLE_EQ(early[4].arm[OD].start, 0.5 * 0.99 * 0.99 * 0.99 * 0.99);

    // With all hazards zero every subject is censored on its last followed day.
    const tLedger ledger = SweepLedger(MakeSetup(3, 3, 3, 1.0, Flat(0)), 4);
    EXPECT_DOUBLE_EQ(ledger[1].arm[OD].censored, 1); // cohort of day 3 ends on its day 2
    EXPECT_DOUBLE_EQ(ledger[2].arm[OD].censored, 1);
    EXPECT_DOUBLE_EQ(ledger[3].arm[OD].censored, 1);
    // No recruitment at all: only the end entry.
    EXPECT_EQ(SweepLedger(MakeSetup(3, 3, 0, 1.0, Flat(0)), 4).size(), 1u);
}

} // namespace
