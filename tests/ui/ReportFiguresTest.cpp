// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "controls/LineChart.h"
#include "ui/ReportFigures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A constant hazard of 0.5 / 10 = 0.05 a day, relative risk 0.6 after a
// delay of 3 days (1 before): by hand, the old drug keeps 0.95^d and the new
// drug 0.95^3 0.97^(d - 3) from day 3 on.
TEST(ReportFigures, SurvivalOfEachArmByHand)
{
    tTrialSetup setup = tTrialSetup::From(MakeScenario({{tParam::HazardFinalMagnitude, 0.5},
                                                        {tParam::CensorAfter, 10},
                                                        {tParam::MaximumTrialLength, 10},
                                                        {tParam::RelativeRisk, 0.6}}));
    setup.effect.delay = 3;
    setup.early_ = {1.0, 1.0};
    const auto chart = SurvivalChart(setup);
    const tLineChartSeries &old = *chart->Series()[0];
    const tLineChartSeries &fresh = *chart->Series()[1];
    ASSERT_EQ(old.Count(), 11u);
    for (int d = 0; d <= 10; ++d) {
        EXPECT_NEAR(old.YValues()[d], 100.0 * std::pow(0.95, d), 1e-9) << d;
        const double expected = d <= 3 ? std::pow(0.95, d) : std::pow(0.95, 3) * std::pow(0.97, d - 3);
        EXPECT_NEAR(fresh.YValues()[d], 100.0 * expected, 1e-9) << d;
    }
}

} // namespace
