// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ArmSurvival.h"
#include "sim/AverageHazardRatio.h"

#include "TestScenario.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Everyone enters on day 1 and nothing but the primary event ends follow-up,
// so an arm's deaths by day d are its subjects times one minus its
// event-free share after day d: the average follows by hand from the two
// arms' shares.
tTrialSetup DelayedSetup(int32_t delay, double early, double late)
{
    tScenario scenario = MakeScenario({{tParam::RandomizedOD, 200},
                                       {tParam::RandomizedND, 100},
                                       {tParam::RecruitmentPeriod, 1},
                                       {tParam::RelativeRisk, late},
                                       {tParam::MaximumTrialLength, 720},
                                       {tParam::CensorAfter, 100000},
                                       {tParam::HazardFinalMagnitude, 0.6}});
    tTrialSetup setup = tTrialSetup::From(scenario);
    setup.effect = {delay, early};
    setup.early_ = {early, 1.0};
    return setup;
}

TEST(AverageHazardRatio, IsTheDeathWeightedMeanOfTheLogRatioByHand)
{
    struct tCase {
        int32_t delay;
        double early, late;
    };
    for (const tCase c : {tCase{90, 1.0, 0.7}, tCase{180, 1.2, 0.6}, tCase{30, 0.9, 0.5}}) {
        const tTrialSetup setup = DelayedSetup(c.delay, c.early, c.late);
        ASSERT_TRUE(HazardRatioChanges(setup));
        const std::vector<int32_t> lengths = {c.delay / 2, c.delay, 365, 720};
        const std::vector<double> ratios = AverageHazardRatios(setup, lengths);
        const std::vector<double> oldFree = EventFreeShare(setup, OD, 720), newFree = EventFreeShare(setup, ND, 720);
        const auto deathsBy = [&](int32_t d) { return 200 * (1 - oldFree[d]) + 100 * (1 - newFree[d]); };
        for (size_t k = 0; k < lengths.size(); ++k) {
            const int32_t n = lengths[k];
            const double early = deathsBy(std::min(n, c.delay)), all = deathsBy(n);
            const double expected = std::exp((early * std::log(c.early) + (all - early) * std::log(c.late)) / all);
            EXPECT_NEAR(ratios[k], expected, 1e-12) << "delay " << c.delay << ", day " << n;
        }
        // Before the effect starts the average is the early ratio itself.
        EXPECT_NEAR(ratios[0], c.early, 1e-12);
    }
}

TEST(AverageHazardRatio, AProportionalHazardsTrialHasNone)
{
    EXPECT_FALSE(HazardRatioChanges(DelayedSetup(0, 1.0, 0.7)));
    EXPECT_FALSE(HazardRatioChanges(DelayedSetup(90, 0.7, 0.7)));
    EXPECT_DOUBLE_EQ(AverageHazardRatios(DelayedSetup(0, 1.0, 0.7), {360}).front(), 0.7);
}

TEST(SchoenfeldDeaths, MatchesTheTextbookFigures)
{
    // 4 (z_0.975 + z_0.8)^2 / log(0.7)^2 = 4 * 7.84888 / 0.127217 = 246.79
    // deaths with equal arms (the 247 of the tables, rounded up);
    // 2:1 needs 9/8 of it; one-sided 0.025 is two-sided 0.05.
    const double equal = SchoenfeldDeaths(0.7, 0.05, 2, 0.8, 0.5);
    EXPECT_NEAR(equal, 246.79, 0.01);
    EXPECT_NEAR(SchoenfeldDeaths(0.7, 0.05, 2, 0.8, 2.0 / 3.0) / equal, 9.0 / 8.0, 1e-12);
    EXPECT_NEAR(SchoenfeldDeaths(0.7, 0.025, 1, 0.8, 0.5), equal, 1e-9);
    // Against a margin of 1.2 the effect is log(0.9 / 1.2).
    EXPECT_NEAR(SchoenfeldDeaths(0.9, 0.025, 1, 0.9, 0.5, 1.2),
                4 * std::pow(1.959963985 + 1.281551566, 2) / std::pow(std::log(0.75), 2), 1e-5);
    EXPECT_TRUE(std::isnan(SchoenfeldDeaths(1.0, 0.05, 2, 0.8, 0.5)));
    EXPECT_TRUE(std::isnan(SchoenfeldDeaths(1.3, 0.05, 2, 0.8, 0.5)));
}

} // namespace
