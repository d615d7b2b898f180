// SPDX-License-Identifier: GPL-3.0-or-later
// Analyses at numbers of events, and answers in time: each answer reaches the
// target and the one a day (a death) less does not, both read again here
// from trials captured afresh.
#include "TestScenario.h"
#include "model/Error.h"
#include "model/PlainRisk.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"
#include "sim/TimingSolve.h"
#include "sim/TrialSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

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

    // Two analyses at events: the interim stays at the 200 deaths given, so
    // the answer is that of direct runs with it, whatever final count the
    // search starts from.
    const tLogRankPath path = PathOf(SetupOf(values));
    std::optional<tTimingSolve> first;
    for (const double start : {250.0, 400.0, 700.0}) {
        tTimingDesign byEvents{{0.05}, 0.8, {false, {200, start}, true}, {}, {}};
        const auto events = SolveEvents(values, byEvents, [] { return true; });
        ASSERT_TRUE(events && events->reachable && events->below);
        EXPECT_EQ(events->below->deaths, events->at.deaths - 1);
        EXPECT_EQ(events->at.analysisDeaths, (std::vector<double>{200, events->at.deaths}));
        if (!first)
            first = events;
        EXPECT_EQ(events->at.deaths, first->at.deaths) << "starting from " << start;
    }
    const auto eventsPower = [&](std::vector<double> counts) {
        return Design(path, {false, std::move(counts), true}, 0.05, tSpending{}).power;
    };
    EXPECT_GE(eventsPower({200, first->at.deaths}), 0.8);
    EXPECT_LT(eventsPower({200, first->at.deaths - 1}), 0.8);

    // Asked as a fraction, the interim moves with the final count.
    tTimingDesign byFraction{{0.05}, 0.8, {false, {0.5, 400}, true}, {}, {}};
    const auto halves = SolveEvents(values, byFraction, [] { return true; });
    ASSERT_TRUE(halves && halves->reachable);
    const double final = halves->at.deaths;
    EXPECT_EQ(halves->at.analysisDeaths, (std::vector<double>{final / 2, final}));
    EXPECT_GE(eventsPower({final / 2, final}), 0.8);
    EXPECT_LT(eventsPower({(final - 1) / 2, final - 1}), 0.8);
}

// Recruitment at one subject a month in all: the answer lies far past the
// recruitment input's own range of 1000 days, as a direct run may; a target
// the longest trial cannot reach names that bound.
TEST(TimingSolve, RecruitmentRunsToTheLongestTrial)
{
    const tParameterValues values = MakeValues({{tParam::RandomizedOD, 12},
                                              {tParam::RandomizedND, 12},
                                              {tParam::RecruitmentPeriod, 730},
                                              {tParam::RelativeRisk, 0.5},
                                              {tParam::MaximumTrialLength, 1095},
                                              {tParam::CensorAfter, 100000}});
    tParameterValues slow = values;
    tPlainRisks risks;
    risks.event = *tPlainRisk::ParseMedians("183"); // a median of 6 months
    slow.WritePlainRisks(risks);
    const tTimingDesign design{{0.025, 1}, 0.9, {}, {}, {}};
    const auto solve = SolveRecruitment(slow, design, [] { return true; });
    ASSERT_TRUE(solve && solve->reachable && solve->below);
    EXPECT_GT(solve->at.RecruitmentPeriod, 1000);
    EXPECT_EQ(solve->at.length - solve->at.RecruitmentPeriod, 365);

    const tTimingDesign unreachable{{0.025, 1}, 0.9999, {}, {}, {}};
    tParameterValues weak = slow;
    weak.SetReal(tParam::RelativeRisk, 0.95);
    const auto none = SolveRecruitment(weak, unreachable, [] { return true; });
    ASSERT_TRUE(none && !none->reachable);
    EXPECT_EQ(none->at.length, 10000);
    const std::string line = TimingSolveLine("shortest recruitment period", *none, unreachable);
    EXPECT_NE(line.find("not reached within the maximum trial length of 10000 days"), std::string::npos) << line;
}

} // namespace
