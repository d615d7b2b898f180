// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "sim/SequentialDesign.h"
#include "sim/TwoHypotheses.h"

#include <utility>

#include <gtest/gtest.h>

namespace {

tTrialSetup TrialOf(double magnitude, double relativeRisk)
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, 20},
                                           {tParam::RandomizedND, 20},
                                           {tParam::RecruitmentPeriod, 90},
                                           {tParam::RelativeRisk, relativeRisk},
                                           {tParam::MaximumTrialLength, 365},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, magnitude}}));
}

// A strong effect in small arms that deplete unevenly: Z's standard
// deviation runs from 0.83 to 1.18 over the allocations.
tTrialSetup Allocated(int32_t od, int32_t nd, double relativeRisk)
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, od},
                                           {tParam::RandomizedND, nd},
                                           {tParam::RecruitmentPeriod, 10},
                                           {tParam::RelativeRisk, relativeRisk},
                                           {tParam::MaximumTrialLength, 212},
                                           {tParam::CensorAfter, 182},
                                           {tParam::HazardFinalMagnitude, 1.5}}));
}

} // namespace

// A hypothesis that holds all the level and passes none is a single design:
// its power along the graph is the one-sided design's, read with the score's
// spread under the design's hazards, within the draws' error, at 3:1 and 1:3
// where Z's spread is far from 1.
TEST(TwoHypotheses, AHypothesisAloneHasItsSingleDesignsPower)
{
    for (const auto &[od, nd] : {std::pair{16, 48}, std::pair{48, 16}}) {
        tTwoHypothesesRequest request{.first = Allocated(od, nd, 0.3), .second = Allocated(od, nd, 0.4)};
        request.placement = {true, {0.5}, false};
        request.graph = {{1.0, 0.0}, {0.0, 0.0}};
        request.draws = 400000;
        const tGraphicalResult g = TwoHypothesesOf(request)->graphical;
        tDesignTest test;
        test.sided = 1;
        const double single = Design(PathOf(request.first), request.placement, 0.025, tSpending{}, nullptr, test).power;
        EXPECT_NEAR(g.hypotheses[0].power, single, 4 * g.standardError + 1e-3) << od << ":" << nd;
    }
}

// The solve's arms against a scan of every arm from 1 up: the first m at
// which both hypotheses reach their targets with the level passed on, for
// two end points and for a subgroup whose bounds the correlation sharpens.
TEST(TwoHypothesesSolve, TheSmallestArmsOfAScan)
{
    tTwoHypothesesRequest endpoints{.first = TrialOf(1.0, 0.5), .second = TrialOf(0.6, 0.55)};
    endpoints.draws = 20000;
    tTwoHypothesesRequest subgroup = endpoints;
    subgroup.kind = tSecondKind::Subgroup;
    subgroup.share = 0.5;
    subgroup.second = TrialOf(1.0, 0.4);
    subgroup.useCorrelation = true;
    const std::array<double, 2> targets = {0.8, 0.7};
    for (const tTwoHypothesesRequest &request : {endpoints, subgroup}) {
        const std::optional<tTwoHypothesesSolve> solve = SolveTwoHypotheses(request, targets);
        ASSERT_TRUE(solve && solve->reachable);
        EXPECT_GT(solve->at.RandomizedOD, 10); // a scan worth the name
        int32_t first = 0;
        for (int32_t m = 1; m <= solve->at.RandomizedOD && first == 0; ++m) {
            tTwoHypothesesRequest design = request;
            design.first = WithArmsFor(request.first, m);
            design.second = WithArmsFor(request.second, m);
            try {
                const tGraphicalResult g = TwoHypothesesOf(design)->graphical;
                if (g.hypotheses[0].power >= targets[0] && g.hypotheses[1].power >= targets[1])
                    first = m;
            } catch (const tError &) {
                // Too few subjects for a subgroup arm: not reached.
            }
        }
        EXPECT_EQ(first, solve->at.RandomizedOD) << static_cast<int>(request.kind);
    }
}
