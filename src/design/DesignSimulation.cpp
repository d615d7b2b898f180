// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignSimulation.h"

#include "DesignDescription.h"
#include "sim/TestReading.h"

#include <cmath>

tDesignSimulation PlanSimulation(const tTrialSetup &setup, const tParameterValues &values, uint64_t seed)
{
    const tPowerSettings power = values.PowerSettings();
    const tSequentialSettings sequential = values.SequentialSettings();
    tDesignSimulation plan;
    tSimulationRequest &request = plan.request;
    request.seed = seed;
    request.rule = RuleOf(power);
    request.weighted = WeightedOf(values);
    if (sequential.HasDesign()) {
        const tLogRankPath path = PathOf(setup, {}, power.margin);
        const tLogRankPath nullPath = HasNoEffect(setup) ? path : PathOf(NullSetupOf(setup), {}, power.margin);
        const tLogRankPath marginPath =
            power.margin != 1.0 ? PathOf(MarginSetupOf(setup, power.margin), {}, power.margin) : tLogRankPath{};
        plan.design = Design(path, PlacementOf(sequential), power.alpha, SpendingOf(sequential), &nullPath,
                             TestOf(sequential, power), marginPath.empty() ? nullptr : &marginPath);
        for (const tAnalysis &analysis : plan.design->analyses) {
            request.analysisDays.push_back(analysis.length);
            request.bounds.push_back(analysis.bound);
            request.futilityBounds.push_back(analysis.futilityBound);
        }
    }
    return plan;
}

tExpectedZ ExpectedZ(const tTrialSetup &setup, const std::optional<tWeightedTest> &weighted, const tPowerReader &reader)
{
    const int32_t T = setup.MaximumTrialLength;
    tTrialSweep sweep(setup, T);
    sweep.SimulateTo(T);
    tExpectedZ z;
    z.gehan = ReadTest(sweep.Ledger(), T, tTest::Gehan, weighted, reader);
    z.logRank = ReadTest(sweep.Ledger(), T, tTest::LogRank, weighted, reader);
    if (weighted)
        z.fh = ReadTest(sweep.Ledger(), T, tTest::FlemingHarrington, weighted, reader);
    return z;
}

double EmpiricalPower(const tTestCounts &counts, int64_t trials, double expectedZ)
{
    if (std::isnan(expectedZ))
        return expectedZ;
    return trials > 0 ? static_cast<double>(counts.rejections) / trials : 0.0;
}

