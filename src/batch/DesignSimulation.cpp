// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignSimulation.h"

#include <cmath>

// The request always carries the seed, the rule and the weighted test. Only a sequential run gets
// a design, and with it three lists with one entry per analysis, in the design's order. When the
// setup already has no effect, its own path serves as the null path, so a second path is not
// computed. For a target power of 0.9, beta is 0.1.
tDesignSimulation PlanSimulation(const tTrialSetup &setup, const tBatchOptions &options, const tPowerSettings &power)
{
    tDesignSimulation plan;
    tSimulationRequest &request = plan.request;
    request.seed = options.seed;
    request.rule = RuleOf(power);
    request.weighted = options.weighted;
    if (options.Sequential()) {
        const tLogRankPath path = PathOf(setup);
        const tLogRankPath nullPath = HasNoEffect(setup) ? path : PathOf(NullSetupOf(setup));
        tDesignTest test = options.test;
        test.sided = power.sided;
        test.margin = power.margin;
        test.beta = 1.0 - power.targetPower;
        plan.design = Design(path, options.interims, power.alpha, options.spending, &nullPath, test);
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
    // One sweep to the maximum length T gives all the statistics, each read at T.
    const int32_t T = setup.MaximumTrialLength;
    tTrialSweep sweep(setup, T);
    sweep.SimulateTo(T);
    tExpectedZ z;
    const tGehanResult gehan = ComputeGehan(sweep.Ledger(), T);
    // When the rule is one-sided, the signed Gehan Z is used and otherwise Z. Zero is passed where
    // the other tests pass their variance.
    z.gehan = reader.Z(tTest::Gehan, reader.rule().sided == 1 ? gehan.signedZ : gehan.Z, 0.0);
    const tLogRankResult logRank = ComputeLogRank(sweep.Ledger(), T);
    z.logRank = reader.Z(tTest::LogRank, logRank.Z, logRank.V);
    // Without a weighted test, z.fh keeps its default.
    if (weighted) {
        const tLogRankResult fh = ComputeFlemingHarrington(sweep.Ledger(), T, *weighted);
        z.fh = reader.Z(tTest::FlemingHarrington, fh.Z, fh.V);
    }
    return z;
}

double EmpiricalPower(const tTestCounts &counts, int64_t trials, double expectedZ)
{
    // A NaN expected Z passes straight through, so a test without a value stays NaN rather than
    // showing a power. With zero trials the power is 0 instead of a division by zero; 412
    // rejections in 1000 trials give 0.412.
    if (std::isnan(expectedZ))
        return expectedZ;
    return trials > 0 ? static_cast<double>(counts.rejections) / trials : 0.0;
}

