// SPDX-License-Identifier: GPL-3.0-or-later
// Analyses at numbers of events, and answers in time: each answer reaches the
// target and the one a day (a death) less does not, both read again here
// from trials captured afresh.
#include "TestScenario.h"
#include "model/Error.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"
#include "sim/TimingSolve.h"
#include "sim/TrialSweep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An effect that harms for its first 150 days, then helps: power is not
// monotone in the trial's length.
tParameterValues Trial()
{
    tParameterValues values = MakeValues({{tParam::RandomizedOD, 500},
                                          {tParam::RandomizedND, 500},
                                          {tParam::RecruitmentPeriod, 300},
                                          {tParam::RelativeRisk, 0.6},
                                          {tParam::MaximumTrialLength, 1460},
                                          {tParam::CensorAfter, 1000},
                                          {tParam::HazardFinalMagnitude, 0.8}});
    values.WriteEffectSettings({150, 1.2});
    return values;
}

tTrialSetup SetupOf(const tParameterValues &values)
{
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, values, quiet);
    return tTrialSetup::From(scenario);
}

// The fixed log-rank design's power, read from a trial captured afresh.
double FixedPower(tTrialSetup setup)
{
    const int32_t T = setup.MaximumTrialLength;
    tTrialSweep sweep(setup, T);
    sweep.SimulateTo(T);
    const tLogRankResult r = ComputeLogRank(sweep.Ledger(), T);
    return tPowerReader({0.05}).Power(r.Z, r.spread);
}

TEST(Events, AnalysesStandOnTheFirstDayTheDeathsReachTheirCounts)
{
    const tLogRankPath path = PathOf(SetupOf(Trial()));
    const std::vector<int32_t> days = AnalysisDays(path, {false, {80, 160, 240}, true});
    ASSERT_EQ(days.size(), 3u);
    const double counts[] = {80, 160, 240};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_GE(path[static_cast<size_t>(days[k] - 1)].deaths, counts[k]);
        EXPECT_LT(path[static_cast<size_t>(days[k] - 2)].deaths, counts[k]);
    }
    // A count the maximum length does not reach names the deaths it does.
    const std::string error = [&] {
        try {
            AnalysisDays(path, {false, {80, 9000}, true});
        } catch (const tError &e) {
            return std::string(e.what());
        }
        return std::string();
    }();
    EXPECT_NE(error.find("9000 deaths are not expected within the maximum trial length of 1460 days"),
              std::string::npos)
        << error;
    const tSequentialDesign design = Design(path, {false, {120, 240}, true}, 0.05, tSpending{});
    EXPECT_EQ(design.analyses.back().length, days[2]) << "the final analysis's day is the trial's length";
}

TEST(TimingSolve, EachAnswerStraddlesItsTarget)
{
    const tParameterValues values = Trial();
    const tTimingDesign fixed{{0.05}, 0.8, {}, {}, {}};

    const auto length = SolveLength(values, fixed, [] { return true; });
    ASSERT_TRUE(length && length->reachable && length->below);
    EXPECT_EQ(length->below->length, length->at.length - 1);
    const auto lengthPower = [&](int32_t T) {
        tParameterValues v = values;
        v.SetWhole(tParam::MaximumTrialLength, T);
        return FixedPower(SetupOf(v));
    };
    EXPECT_GE(lengthPower(length->at.length), 0.8);
    EXPECT_LT(lengthPower(length->at.length - 1), 0.8);

    // The arms' pace per day (5 every 3 days each) kept, the 1160 days after
    // recruitment kept.
    const auto recruitment = SolveRecruitment(values, fixed, [] { return true; });
    ASSERT_TRUE(recruitment && recruitment->reachable && recruitment->below);
    const tTimingPoint &at = recruitment->at;
    const auto arms = [](int32_t R) { return static_cast<int32_t>(std::nearbyint(500.0 * R / 300.0)); };
    EXPECT_EQ(at.RandomizedOD, arms(at.RecruitmentPeriod));
    EXPECT_EQ(at.length - at.RecruitmentPeriod, 1160);
    const auto recruitmentPower = [&](int32_t R) {
        tParameterValues v = values;
        v.SetWhole(tParam::RecruitmentPeriod, R);
        v.SetWhole(tParam::MaximumTrialLength, R + 1160);
        v.SetWhole(tParam::RandomizedOD, arms(R));
        v.SetWhole(tParam::RandomizedND, arms(R));
        return FixedPower(SetupOf(v));
    };
    EXPECT_GE(recruitmentPower(at.RecruitmentPeriod), 0.8);
    EXPECT_LT(recruitmentPower(at.RecruitmentPeriod - 1), 0.8);

    // Two analyses at events, the interim at half the final deaths.
    tTimingDesign byEvents{{0.05}, 0.8, {false, {200, 400}, true}, {}, {}};
    const auto events = SolveEvents(values, byEvents, [] { return true; });
    ASSERT_TRUE(events && events->reachable && events->below);
    EXPECT_EQ(events->below->deaths, events->at.deaths - 1);
    const tLogRankPath path = PathOf(SetupOf(values));
    const auto eventsPower = [&](double deaths) {
        return Design(path, {false, {deaths / 2, deaths}, true}, 0.05, tSpending{}).power;
    };
    EXPECT_GE(eventsPower(events->at.deaths), 0.8);
    EXPECT_LT(eventsPower(events->at.deaths - 1), 0.8);
}

} // namespace
