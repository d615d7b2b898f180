// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "model/Error.h"
#include "sim/TwoHypothesesTrials.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

tTrialSetup TrialOf(double magnitude, double relativeRisk, double od = 300, double nd = 300, double dropIn = 0.0)
{
    return tTrialSetup::From(MakeScenario({{tParam::RandomizedOD, od},
                                           {tParam::RandomizedND, nd},
                                           {tParam::RecruitmentPeriod, 365},
                                           {tParam::RelativeRisk, relativeRisk},
                                           {tParam::MaximumTrialLength, 1460},
                                           {tParam::CensorAfter, 100000},
                                           {tParam::HazardFinalMagnitude, magnitude},
                                           {tParam::DropInMagnitude, dropIn}}));
}

// Two end points of one trial: progression or death (H1) and death (H2),
// with an interim at half of each one's information.
tTwoHypothesesRequest EndPoints(double rr1, double rr2)
{
    tTwoHypothesesRequest request{.first = TrialOf(0.73, rr1), .second = TrialOf(0.4, rr2)};
    request.placement = {true, {0.5}, false};
    request.alpha = 0.025;
    return request;
}

struct tMeans {
    std::vector<double> sum;
    int64_t n = 0;
};

} // namespace

// The joint model keeps each end point's own hazards: the random trials'
// mean Z at every analysis is the expected-value trial's, for H1 (whose
// event is the first of its own and H2's) as for H2; and the counts are the
// same on one thread as on two.
TEST(PairedTrials, EndPointsKeepTheirOwnHazards)
{
    const tTwoHypothesesRequest request = EndPoints(0.7, 0.75);
    const tTwoHypotheses design = *TwoHypothesesOf(request);
    tPairedTrialsRequest paired{.first = request.first, .second = request.second};
    paired.days = {design.analyses[0].days, design.analyses[1].days};
    paired.trials = 12000;
    tMeans means;
    const auto counts = SimulatePairedTrials(
        paired,
        [&](const std::vector<double> &z) {
            means.sum.resize(z.size());
            for (size_t i = 0; i < z.size(); ++i)
                means.sum[i] += z[i];
            ++means.n;
            return std::array<bool, 2>{z[1] > 1.96, z[3] > 1.96};
        },
        1);
    ASSERT_TRUE(counts);
    ASSERT_EQ(means.n, 12000);
    const std::vector<double> expected = {design.analyses[0].Z[0], design.analyses[0].Z[1], design.analyses[1].Z[0],
                                          design.analyses[1].Z[1]};
    for (size_t i = 0; i < 4; ++i)
        // The standard error of a mean of 12000 unit-variance Z's is 0.009.
        EXPECT_NEAR(means.sum[i] / 12000.0, expected[i], 0.035) << i;
    // H2's deaths are H1's events too: the final Z's correlate strongly.
    EXPECT_GT(counts->FinalCorrelation(), 0.5);
    paired.trials = 1000;
    const auto decide = [](const std::vector<double> &z) { return std::array<bool, 2>{z[1] > 1.96, z[3] > 1.96}; };
    const auto once = SimulatePairedTrials(paired, decide, 1), twice = SimulatePairedTrials(paired, decide, 2);
    EXPECT_EQ(twice->rejected, once->rejected);
    EXPECT_EQ(twice->finalSums, once->finalSums);
}

// Under the global null the familywise error of the graph stays at most
// alpha in random trials of both pairings, with interims and all of the
// level passed both ways.
TEST(PairedTrials, FamilywiseErrorUnderTheGlobalNull)
{
    tTwoHypothesesRequest endpoints = EndPoints(1.0, 1.0);
    tTwoHypothesesRequest subgroup = endpoints;
    subgroup.kind = tSecondKind::Subgroup;
    subgroup.share = 0.4;
    subgroup.second = TrialOf(0.73, 1.0);
    for (const tTwoHypothesesRequest &request : {endpoints, subgroup}) {
        const tTwoHypotheses design = *TwoHypothesesOf(request);
        const tPairedCounts counts = *SimulateTwoHypotheses(request, design, 20000, 7, 2);
        const double fwer = static_cast<double>(counts.atLeastOne) / 20000.0;
        EXPECT_LE(fwer, 0.025 + 3.0 * std::sqrt(0.025 * 0.975 / 20000.0)) << static_cast<int>(request.kind);
        EXPECT_GT(fwer, 0.015);
    }
}

// What the end points' model cannot take is refused, naming why: H1's
// daily chance below H2's (the second event would come first), and a
// switch of drug.
TEST(PairedTrials, RefusalsNameTheirCause)
{
    tPairedTrialsRequest paired{.first = TrialOf(0.4, 0.7), .second = TrialOf(0.73, 0.7)};
    paired.days = {std::vector<int32_t>{1460}, std::vector<int32_t>{1460}};
    paired.trials = 10;
    const auto decide = [](const std::vector<double> &) { return std::array<bool, 2>{false, false}; };
    try {
        SimulatePairedTrials(paired, decide, 1);
        ADD_FAILURE() << "no refusal";
    } catch (const tError &error) {
        EXPECT_NE(std::string(error.what()).find("at or after the first"), std::string::npos) << error.what();
    }
    paired.first = TrialOf(0.73, 0.7, 300, 300, 0.1);
    paired.second = TrialOf(0.4, 0.7, 300, 300, 0.1);
    EXPECT_THROW(SimulatePairedTrials(paired, decide, 1), tError);
}
