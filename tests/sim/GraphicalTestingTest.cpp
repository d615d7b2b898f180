// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/GraphicalTesting.h"
#include "sim/GroupSequential.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The one-sided normal quantile by bisection of Phi: apart from the code's.
double Quantile(double p)
{
    double lo = -10.0, hi = 10.0;
    for (int i = 0; i < 200; ++i)
        (Phi((lo + hi) / 2) < p ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
}

tHypothesisPlan Plan(std::vector<double> fractions, std::vector<double> means, std::vector<int32_t> days = {})
{
    return {std::move(fractions), std::move(means), tSpending{}, std::move(days)};
}

// The chance that one score crosses the bounds of its own design at `level`.
double OwnPower(const tHypothesisPlan &plan, double level)
{
    const std::vector<double> bounds = OneSidedBounds(plan.fractions, level, plan.spending).efficacy;
    std::vector<double> scoreMeans, lower;
    for (size_t k = 0; k < plan.fractions.size(); ++k) {
        scoreMeans.push_back(plan.means[k] * std::sqrt(plan.fractions[k]));
        lower.push_back(-kNoBound);
    }
    return CrossingProbabilities(plan.fractions, scoreMeans, lower, bounds).Total();
}

} // namespace

// One analysis, independent statistics, half the level each and all of it
// passed on: by hand, H1 is rejected when Z1 >= c(alpha/2), or when Z2 is
// and then Z1 >= c(alpha); at least one is rejected when either passes
// c(alpha/2). Under the global null that is 1 - (1 - alpha/2)^2 < alpha.
TEST(GraphicalTesting, OneAnalysisByHand)
{
    const double alpha = 0.025, half = Quantile(1 - alpha / 2), full = Quantile(1 - alpha);
    for (const std::array<double, 2> mu : {std::array<double, 2>{2.5, 2.0}, std::array<double, 2>{0.0, 0.0}}) {
        const auto p = [&](size_t h, double c) { return 1.0 - Phi(c - mu[h]); };
        const tGraphicalResult result =
            GraphicalPower({Plan({1.0}, {mu[0]}), Plan({1.0}, {mu[1]})}, EndpointCorrelation({1.0}, {1.0}, 0.0), {},
                           alpha, 400000);
        const double tolerance = 4.0 * result.standardError;
        EXPECT_NEAR(result.hypotheses[0].boundsBefore[0], half, 1e-6);
        EXPECT_NEAR(result.hypotheses[0].boundsAfter[0], full, 1e-6);
        EXPECT_NEAR(result.hypotheses[0].power, p(0, half) + p(1, half) * (p(0, full) - p(0, half)), tolerance);
        EXPECT_NEAR(result.hypotheses[1].power, p(1, half) + p(0, half) * (p(1, full) - p(1, half)), tolerance);
        EXPECT_NEAR(result.both, p(0, half) * p(1, full) + p(1, half) * (p(0, full) - p(0, half)), tolerance);
        EXPECT_NEAR(result.atLeastOne, 1.0 - (1.0 - p(0, half)) * (1.0 - p(1, half)), tolerance);
    }
}

// Without passing (Bonferroni) each hypothesis is its own group-sequential
// design at w_h alpha: its bounds and its power from the recursive
// integration of one score, whatever the correlation between the two.
TEST(GraphicalTesting, WithoutPassingEachIsItsOwnDesign)
{
    const std::vector<double> f1 = {0.5, 1.0}, f2 = {0.4, 1.0};
    const std::vector<double> mu1 = {1.6, 2.6}, mu2 = {1.3, 2.4};
    tGraph bonferroni;
    bonferroni.weights = {0.6, 0.4};
    bonferroni.pass = {0.0, 0.0};
    const tGraphicalResult result = GraphicalPower({Plan(f1, mu1), Plan(f2, mu2)}, EndpointCorrelation(f1, f2, 0.5),
                                                   bonferroni, 0.025, 400000);
    const std::vector<std::vector<double>> fractions = {f1, f2}, means = {mu1, mu2};
    for (size_t h = 0; h < 2; ++h) {
        const double level = bonferroni.weights[h] * 0.025;
        const std::vector<double> bounds = OneSidedBounds(fractions[h], level, tSpending{}).efficacy;
        EXPECT_EQ(result.hypotheses[h].boundsBefore, bounds);
        EXPECT_EQ(result.hypotheses[h].boundsAfter, bounds);
        EXPECT_NEAR(result.hypotheses[h].power, OwnPower(Plan(fractions[h], means[h]), level),
                    4.0 * result.standardError)
            << h;
    }
}

// Under the global null the familywise error stays at most alpha with all
// of the level passed both ways, for end points uncorrelated, correlated and
// nearly the same, and is the bivariate normal's at one analysis; two copies
// of one statistic reject exactly when it crosses the bounds at half the
// level.
TEST(GraphicalTesting, FamilywiseErrorUnderTheGlobalNull)
{
    const std::vector<double> f = {0.5, 1.0}, zero = {0.0, 0.0};
    for (const double rho : {0.0, 0.5, 0.9}) {
        const tGraphicalResult result =
            GraphicalPower({Plan(f, zero), Plan(f, zero)}, EndpointCorrelation(f, f, rho), {}, 0.025, 400000);
        EXPECT_LE(result.atLeastOne, 0.025 + 3.0 * result.standardError) << rho;
    }
    // One analysis: at least one is rejected when either passes c(alpha/2),
    // 1 - P(Z1 < c, Z2 < c), the bivariate normal integrated apart here by
    // Simpson's rule over the first variable; for two end points correlated
    // 0.5, and for a subgroup of 40 % of the information with all comers,
    // its correlation from the shared deaths.
    const double c = Quantile(1.0 - 0.0125);
    const auto bivariate = [](double a, double rho) {
        const int n = 20000;
        const double lo = -9.0, h = (a - lo) / n;
        double sum = 0.0;
        for (int i = 0; i <= n; ++i) {
            const double x = lo + i * h;
            const double fx = std::exp(-x * x / 2) / std::sqrt(2 * M_PI) * Phi((a - rho * x) / std::sqrt(1 - rho * rho));
            sum += fx * (i == 0 || i == n ? 1 : i % 2 ? 4 : 2);
        }
        return sum * h / 3;
    };
    const std::vector<double> one = {1.0}, nothing = {0.0};
    const auto subgroup = SubgroupCorrelation({50.0}, {20.0});
    EXPECT_NEAR(subgroup[0][1], std::sqrt(0.4), 1e-15);
    for (const auto &R : {EndpointCorrelation(one, one, 0.5), subgroup}) {
        const tGraphicalResult result = GraphicalPower({Plan(one, nothing), Plan(one, nothing)}, R, {}, 0.025, 400000);
        EXPECT_NEAR(result.atLeastOne, 1.0 - bivariate(c, R[0][1]), 4.0 * result.standardError) << R[0][1];
        EXPECT_LE(result.atLeastOne, 0.025);
    }
    const tGraphicalResult same =
        GraphicalPower({Plan(f, zero), Plan(f, zero)}, EndpointCorrelation(f, f, 1.0), {}, 0.025, 400000);
    EXPECT_NEAR(same.atLeastOne, 0.0125, 4.0 * same.standardError);
    EXPECT_DOUBLE_EQ(same.both, same.atLeastOne);
}

// The published bounds of a Lan-DeMets O'Brien-Fleming design with looks at
// half and all of the information, one-sided 0.025: 2.9626 and 1.9686. With
// half the level each and all of it passed on, they are either hypothesis's
// bounds once the other is rejected, at both analyses.
TEST(GraphicalTesting, RecycledBoundsOfAPublishedDesign)
{
    const std::vector<double> f = {0.5, 1.0}, mu = {1.0, 2.0};
    const tGraphicalResult result =
        GraphicalPower({Plan(f, mu), Plan(f, mu)}, EndpointCorrelation(f, f, 0.5), {}, 0.025, 1000);
    for (const tHypothesisResult &h : result.hypotheses) {
        EXPECT_NEAR(h.boundsAfter[0], 2.9626, 5e-5);
        EXPECT_NEAR(h.boundsAfter[1], 1.9686, 5e-5);
        EXPECT_DOUBLE_EQ(h.levelAfter, 0.025);
        // At half the level: above the bounds at the whole, the interim's
        // from what O'Brien-Fleming's function spends by t = 1/2 at 0.0125,
        // 2 - 2 Phi(z(0.00625) / sqrt(1/2)).
        EXPECT_NEAR(h.boundsBefore[0], Quantile(1.0 - (2.0 - 2.0 * Phi(Quantile(1.0 - 0.00625) / std::sqrt(0.5)))), 1e-6);
        EXPECT_GT(h.boundsBefore[1], h.boundsAfter[1]);
    }
}

// Each on its own calendar: H1 once at day 900, H2 at days 500 and 1200
// with Pocock spending. Since a raised level reaches back to the earlier
// analyses, the outcome does not hang on the order; with independent
// statistics, H1 is rejected when it crosses at half the level, or when H2
// is rejected and H1 crosses at the whole: each chance from its own
// recursion. Under the global null with correlated statistics the
// familywise error stays at most alpha.
TEST(GraphicalTesting, EachOnItsOwnCalendar)
{
    tHypothesisPlan first = Plan({1.0}, {2.4}, {900});
    tHypothesisPlan second = Plan({0.45, 1.0}, {1.3, 2.2}, {500, 1200});
    second.spending = tSpending{tSpendingKind::Pocock, 0.0};
    const double alpha = 0.025;
    const std::vector<double> I1 = {20.0, 40.0, 48.0}, I2 = {9.0, 16.0, 20.0}; // on days 500, 900, 1200
    const tGraphicalResult result =
        GraphicalPower({first, second}, EndpointCorrelation(I1, I2, 0.0, {{{1}, {0, 2}}}), {}, alpha, 400000);
    const double p1 = OwnPower(first, alpha / 2), q1 = OwnPower(first, alpha);
    const double p2 = OwnPower(second, alpha / 2), q2 = OwnPower(second, alpha);
    const double tolerance = 4.0 * result.standardError;
    EXPECT_NEAR(result.hypotheses[0].power, p1 + p2 * (q1 - p1), tolerance);
    EXPECT_NEAR(result.hypotheses[1].power, p2 + p1 * (q2 - p2), tolerance);
    EXPECT_NEAR(result.atLeastOne, 1.0 - (1.0 - p1) * (1.0 - p2), tolerance);
    EXPECT_EQ(result.hypotheses[1].boundsBefore,
              OneSidedBounds(second.fractions, alpha / 2, second.spending).efficacy);

    // Correlated increments on the calendar: Z1 at 900 with Z2 at 500 share
    // rho sqrt(I1(500) I2(500)); with Z2 at 1200, rho sqrt(I1(900) I2(900)).
    const auto R = EndpointCorrelation(I1, I2, 0.6, {{{1}, {0, 2}}});
    EXPECT_NEAR(R[0][1], 0.6 * std::sqrt(20.0 * 9.0) / std::sqrt(40.0 * 9.0), 1e-15);
    EXPECT_NEAR(R[0][2], 0.6 * std::sqrt(40.0 * 16.0) / std::sqrt(40.0 * 20.0), 1e-15);
    EXPECT_NEAR(R[1][2], std::sqrt(9.0 / 20.0), 1e-15);
    first.means = {0.0};
    second.means = {0.0, 0.0};
    for (const double rho : {0.5, 0.95}) {
        const tGraphicalResult null =
            GraphicalPower({first, second}, EndpointCorrelation(I1, I2, rho, {{{1}, {0, 2}}}), {}, alpha, 400000);
        EXPECT_LE(null.atLeastOne, alpha + 3.0 * null.standardError) << rho;
    }
    first.days = {};
    EXPECT_THROW(GraphicalPower({first, second}, EndpointCorrelation(I1, I2, 0.0, {{{1}, {0, 2}}}), {}, alpha, 10),
                 std::invalid_argument);
}

// A subgroup's correlation with all comers sharpens the bounds before
// passing: both levels raised by one factor until the familywise error
// under the global null is exactly alpha. At one analysis that is
// 1 - P(Z1 < c(xi w1 alpha), Z2 < c(xi w2 alpha)), integrated apart here;
// with interims, the draws' familywise error. Without passing a raised
// level would pass the hypothesis's own: each is held to it.
TEST(GraphicalTesting, AKnownCorrelationSharpensTheBounds)
{
    const double alpha = 0.025;
    tGraph graph;
    graph.weights = {0.7, 0.3};
    const std::vector<double> one = {1.0}, nothing = {0.0};
    const auto R = SubgroupCorrelation({50.0}, {20.0});
    const std::array<tHypothesisPlan, 2> single = {Plan(one, nothing), Plan(one, nothing)};
    const tGraphicalResult sharp =
        GraphicalPower(single, R, graph, alpha, 400000, 11, *SharpenedInflation(single, graph, alpha, R));
    EXPECT_GT(sharp.inflation, 1.0);
    const double c1 = Quantile(1.0 - sharp.inflation * 0.7 * alpha), c2 = Quantile(1.0 - sharp.inflation * 0.3 * alpha);
    EXPECT_NEAR(sharp.hypotheses[0].boundsBefore[0], c1, 1e-6);
    // P(Z1 < c1, Z2 < c2) with correlation rho by Simpson's rule over Z1.
    const double rho = std::sqrt(0.4);
    double inside = 0.0;
    const int n = 20000;
    const double lo = -9.0, h = (c1 - lo) / n;
    for (int i = 0; i <= n; ++i) {
        const double x = lo + i * h;
        inside += (i == 0 || i == n ? 1 : i % 2 ? 4 : 2) * std::exp(-x * x / 2) / std::sqrt(2 * M_PI) *
                  Phi((c2 - rho * x) / std::sqrt(1 - rho * rho));
    }
    EXPECT_NEAR(1.0 - inside * h / 3, alpha, 1e-6);
    EXPECT_NEAR(sharp.atLeastOne, alpha, 4.0 * sharp.standardError);

    // Interims at half of each one's information.
    const std::vector<double> f = {0.5, 1.0}, zero = {0.0, 0.0};
    const auto R2 = SubgroupCorrelation({25.0, 50.0}, {10.0, 20.0});
    const std::array<tHypothesisPlan, 2> twice = {Plan(f, zero), Plan(f, zero)};
    const tGraphicalResult grouped =
        GraphicalPower(twice, R2, {}, alpha, 400000, 12, *SharpenedInflation(twice, {}, alpha, R2));
    EXPECT_GT(grouped.inflation, 1.0);
    EXPECT_NEAR(grouped.atLeastOne, alpha, 4.0 * grouped.standardError);
    const tGraphicalResult plain = GraphicalPower({Plan(f, zero), Plan(f, zero)}, R2, {}, alpha, 400000, 12);
    EXPECT_LT(plain.atLeastOne, grouped.atLeastOne);

    tGraph bonferroni;
    bonferroni.pass = {0.0, 0.0};
    const tGraphicalResult held =
        GraphicalPower(single, R, bonferroni, alpha, 1000, 13, *SharpenedInflation(single, bonferroni, alpha, R));
    EXPECT_DOUBLE_EQ(held.hypotheses[0].levelBefore, 0.5 * alpha);
    // Asked to stop, the search gives nothing.
    EXPECT_FALSE(SharpenedInflation(twice, {}, alpha, R2, [] { return false; }));
}

TEST(GraphicalTesting, CorrelationsAndRefusals)
{
    // A subgroup of a quarter of the information: sqrt(1/4) with all comers
    // at one analysis; its interim with all comers' final, 0.1 / sqrt(0.1 * 4).
    const auto R = SubgroupCorrelation({2.0, 4.0}, {0.1, 1.0});
    EXPECT_NEAR(R[1][3], std::sqrt(1.0 / 4.0), 1e-15);
    EXPECT_NEAR(R[2][1], 0.1 / std::sqrt(0.1 * 4.0), 1e-15);
    EXPECT_NEAR(R[0][1], std::sqrt(2.0 / 4.0), 1e-15);
    const tHypothesisPlan plan = Plan({1.0}, {2.0});
    tGraph bad;
    bad.weights = {0.7, 0.4};
    EXPECT_THROW(GraphicalPower({plan, plan}, EndpointCorrelation({1}, {1}, 0), bad, 0.025, 10), std::invalid_argument);
    bad.weights = {0.5, 0.5};
    bad.pass = {1.5, 0.0};
    EXPECT_THROW(GraphicalPower({plan, plan}, EndpointCorrelation({1}, {1}, 0), bad, 0.025, 10), std::invalid_argument);
    EXPECT_THROW(GraphicalPower({plan, Plan({0.5, 1.0}, {1, 2})}, EndpointCorrelation({1}, {1}, 0), {}, 0.025, 10),
                 std::invalid_argument);
}
