// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceTrial.h"
#include "model/Error.h"
#include "sim/LogTexts.h"
#include "sim/TrialSweep.h"

#include <gtest/gtest.h>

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

TEST(Recruitment, TruncatingSplit)
{
    struct Case {
        int32_t subjects, days;
        std::vector<int32_t> shares;
    };
    const Case cases[] = {
        {10, 3, {3, 3, 4}},
        {15, 4, {3, 4, 4, 4}},
        {10, 20, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {10, 1, {10}},
    };
    for (const auto &c : cases) {
        const auto cohorts = RecruitCohorts(c.subjects, c.subjects + 1, c.days, 100000);
        ASSERT_EQ(cohorts.size(), c.shares.size());
        int32_t od = 0;
        for (size_t k = 0; k < cohorts.size(); ++k) {
            EXPECT_EQ(cohorts[k].entryDay, static_cast<int32_t>(k + 1));
            EXPECT_EQ(cohorts[k].arm[ND].randomized, c.shares[k]);
            EXPECT_EQ(cohorts[k].arm[ND].onDrug[ND], c.shares[k]);
            EXPECT_EQ(cohorts[k].arm[ND].onDrug[OD], 0.0);
            od += cohorts[k].arm[OD].randomized;
        }
        EXPECT_EQ(od, c.subjects + 1);
    }
}

TEST(Simulation, LongestRecruitmentPeriodBuildsOnlyTheCohortsThatEnter)
{
    // INT32_MAX days of recruitment: each of the first days takes a share of
    // zero, and the period's end never wraps round.
    const auto cohorts = RecruitCohorts(10, 10, INT32_MAX, 3);
    ASSERT_EQ(cohorts.size(), 3u);
    EXPECT_EQ(cohorts[2].arm[OD].randomized, 0);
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
    // 10 per arm over 20 days, a 5-day trial: nobody enters in time.
    const auto empty = DayTable(MakeSetup(10, 10, 20, 1.0, Flat(0.01)), 5);
    EXPECT_EQ(empty[0], "5-day trial of 10 on old drug, 10 on new drug, entered over 20 days");
    EXPECT_EQ(empty.back(), "   1      0.0     0.0      0.0           0.0     0.0      0.0");
    EXPECT_EQ(empty.size(), 11u);
    EXPECT_EQ(SweepLedger(MakeSetup(10, 10, 20, 1.0, Flat(0.01)), 5).size(), 6u);

    // With all hazards zero every subject is censored on its last followed day.
    const tLedger ledger = SweepLedger(MakeSetup(3, 3, 3, 1.0, Flat(0)), 4);
    EXPECT_DOUBLE_EQ(ledger[1].arm[OD].censored, 1); // cohort of day 3 ends on its day 2
    EXPECT_DOUBLE_EQ(ledger[2].arm[OD].censored, 1);
    EXPECT_DOUBLE_EQ(ledger[3].arm[OD].censored, 1);
    // No recruitment at all: only the end entry.
    EXPECT_EQ(SweepLedger(MakeSetup(3, 3, 0, 1.0, Flat(0)), 4).size(), 1u);
}

} // namespace
