// SPDX-License-Identifier: GPL-3.0-or-later
#include "GroupSequential.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double kReach = 8.5;     // the density beyond this many SDs from its centre is below 1e-16
constexpr double kStep = 0.04;     // grid spacing on the Z scale; Simpson's error is far below 1e-7
// Between close analyses the increment's density is narrow: a grid it would
// fall between is no integral of it, and the density after it keeps the
// previous stage's cut at its bound nearly as sharp as a step. A stage's grid
// then has this many points per standard deviation of the increments on
// either side of it, on the Z scale.
constexpr double kPointsPerIncrementSd = 10.0;
constexpr double kNoBound = 40.0;  // a boundary that spends nothing
const double kRootTwo = std::sqrt(2.0);
const double kInverseRootTwoPi = 1.0 / std::sqrt(2.0 * M_PI);

double Phi(double x) { return 0.5 * std::erfc(-x / kRootTwo); }
double phi(double x) { return kInverseRootTwoPi * std::exp(-0.5 * x * x); }

// Points of Z with Simpson's weights, over [from, to].
struct tGrid {
    std::vector<double> z;
    std::vector<double> weight;
};

// The spacing of stage k's grid: fine enough for the increments from the
// analysis before it and to the one after it.
double GridStep(const std::vector<double> &information, size_t k)
{
    double step = kStep;
    const double I = information[k];
    if (k > 0)
        step = std::min(step, std::sqrt((I - information[k - 1]) / I) / kPointsPerIncrementSd);
    if (k + 1 < information.size())
        step = std::min(step, std::sqrt((information[k + 1] - I) / I) / kPointsPerIncrementSd);
    return step;
}

tGrid MakeGrid(double from, double to, double step)
{
    tGrid grid;
    if (!(to > from))
        return grid;
    auto intervals = static_cast<size_t>(std::ceil((to - from) / step));
    intervals += intervals % 2; // Simpson's rule needs an even number
    intervals = std::max<size_t>(intervals, 2);
    const double h = (to - from) / static_cast<double>(intervals);
    grid.z.resize(intervals + 1);
    grid.weight.resize(intervals + 1);
    for (size_t i = 0; i <= intervals; ++i) {
        grid.z[i] = from + h * static_cast<double>(i);
        grid.weight[i] = h / 3.0 * (i == 0 || i == intervals ? 1.0 : i % 2 == 1 ? 4.0 : 2.0);
    }
    return grid;
}

// The sub-density of Z_k over the continuation region, as grid values
// already multiplied by Simpson's weights: what is left to integrate.
struct tStage {
    tGrid grid;
    std::vector<double> mass; // weight * density
    double rootInformation = 0.0;
    double mean = 0.0; // of the score
};

void CheckGrowing(const std::vector<double> &information)
{
    for (size_t k = 0; k < information.size(); ++k) {
        const double before = k == 0 ? 0.0 : information[k - 1];
        if (!(information[k] > before))
            throw std::invalid_argument(k == 0 ? "the first analysis has no information"
                                               : "the information does not grow from analysis " + std::to_string(k) +
                                                     " to analysis " + std::to_string(k + 1));
    }
}

// Crossing probabilities at analysis k (0-based) with bound b, and, when
// asked, the stage that continues from it.
void Step(const tStage *previous, double information, double mean, double b, double &upper, double &lower,
          tStage *next, double nextStep = kStep)
{
    const double rootI = std::sqrt(information);
    const double theta = mean / rootI; // Z's mean
    if (!previous) {
        upper = Phi(theta - b);
        lower = Phi(-b - theta);
        if (next) {
            next->grid = MakeGrid(std::max(-b, theta - kReach), std::min(b, theta + kReach), nextStep);
            next->mass.resize(next->grid.z.size());
            for (size_t i = 0; i < next->grid.z.size(); ++i)
                next->mass[i] = next->grid.weight[i] * phi(next->grid.z[i] - theta);
            next->rootInformation = rootI;
            next->mean = mean;
        }
        return;
    }
    const double deltaI = information - previous->rootInformation * previous->rootInformation;
    const double deltaMean = mean - previous->mean;
    const double sd = std::sqrt(deltaI);
    upper = lower = 0.0;
    const std::vector<double> &z = previous->grid.z;
    for (size_t j = 0; j < z.size(); ++j) {
        if (previous->mass[j] == 0.0)
            continue;
        const double score = z[j] * previous->rootInformation + deltaMean;
        upper += previous->mass[j] * Phi((score - b * rootI) / sd);
        lower += previous->mass[j] * Phi((-b * rootI - score) / sd);
    }
    if (!next)
        return;
    next->grid = MakeGrid(std::max(-b, theta - kReach), std::min(b, theta + kReach), nextStep);
    next->mass.assign(next->grid.z.size(), 0.0);
    for (size_t i = 0; i < next->grid.z.size(); ++i) {
        const double at = next->grid.z[i] * rootI;
        double density = 0.0;
        for (size_t j = 0; j < z.size(); ++j)
            density += previous->mass[j] * phi((at - z[j] * previous->rootInformation - deltaMean) / sd);
        next->mass[i] = next->grid.weight[i] * density * rootI / sd;
    }
    next->rootInformation = rootI;
    next->mean = mean;
}

} // namespace

double tCrossing::Total() const
{
    double total = 0.0;
    for (size_t k = 0; k < upper.size(); ++k)
        total += upper[k] + lower[k];
    return total;
}

tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &bounds)
{
    CheckGrowing(information);
    tCrossing crossing;
    const size_t K = information.size();
    crossing.upper.resize(K);
    crossing.lower.resize(K);
    tStage stages[2];
    for (size_t k = 0; k < K; ++k) {
        const tStage *previous = k == 0 ? nullptr : &stages[(k - 1) % 2];
        Step(previous, information[k], means[k], bounds[k], crossing.upper[k], crossing.lower[k],
             k + 1 < K ? &stages[k % 2] : nullptr, k + 1 < K ? GridStep(information, k) : kStep);
    }
    return crossing;
}

std::vector<double> SpendingBounds(const std::vector<double> &information, double alpha, const tSpending &spending)
{
    CheckGrowing(information);
    const size_t K = information.size();
    std::vector<double> bounds(K);
    tStage stages[2];
    double spentBefore = 0.0;
    for (size_t k = 0; k < K; ++k) {
        const double t = information[k] / information.back();
        const double spent = k + 1 == K ? alpha : spending.Spent(t, alpha);
        const double target = std::max(0.0, spent - spentBefore);
        spentBefore = std::max(spentBefore, spent);
        const tStage *previous = k == 0 ? nullptr : &stages[(k - 1) % 2];
        const auto excess = [&](double b) {
            double upper = 0.0, lower = 0.0;
            Step(previous, information[k], 0.0, b, upper, lower, nullptr);
            return upper + lower - target;
        };
        double b = kNoBound;
        if (target > 0.0 && excess(kNoBound) < 0.0) {
            if (excess(0.0) <= 0.0) {
                b = 0.0;
            } else {
                constexpr boost::uintmax_t kMaxIterations = 200;
                boost::uintmax_t iterations = kMaxIterations;
                const auto [low, high] = boost::math::tools::toms748_solve(
                    excess, 0.0, kNoBound, boost::math::tools::eps_tolerance<double>(40), iterations);
                // A bracket that did not close is no boundary to report.
                if (iterations >= kMaxIterations || !(high - low <= 1e-9 * std::max(1.0, high)))
                    throw std::invalid_argument("the boundary of analysis " + std::to_string(k + 1) +
                                                " could not be found");
                b = (low + high) / 2.0;
            }
        }
        bounds[k] = b;
        if (k + 1 < K) {
            double upper = 0.0, lower = 0.0;
            Step(previous, information[k], 0.0, b, upper, lower, &stages[k % 2],
                 GridStep(information, k));
        }
    }
    return bounds;
}
