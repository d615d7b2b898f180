// SPDX-License-Identifier: GPL-3.0-or-later
#include "GroupSequential.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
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
// analysis before it and to the one after it. `variance` is the score's
// (the information itself under the null hypothesis).
double GridStep(const std::vector<double> &information, const std::vector<double> &variance, size_t k)
{
    double step = kStep;
    const double I = information[k];
    if (variance[k] != I)
        step = std::min(step, kStep * std::sqrt(variance[k] / I));
    if (k > 0)
        step = std::min(step, std::sqrt((variance[k] - variance[k - 1]) / I) / kPointsPerIncrementSd);
    if (k + 1 < information.size())
        step = std::min(step, std::sqrt((variance[k + 1] - variance[k]) / I) / kPointsPerIncrementSd);
    return step;
}
double GridStep(const std::vector<double> &information, size_t k) { return GridStep(information, information, k); }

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
    double mean = 0.0;     // of the score
    double variance = 0.0; // of the score
};

std::string FormatZ(double z)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", z);
    return text;
}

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

// Crossing probabilities at an analysis whose continuation region is
// a < Z < b, Z = S / sqrt(information), the score S having this mean and
// variance (the information under the null hypothesis), and, when asked,
// the stage that continues from it.
void Step(const tStage *previous, double information, double mean, double variance, double a, double b,
          double &upper, double &lower, tStage *next, double nextStep = kStep)
{
    const double rootI = std::sqrt(information);
    const double theta = mean / rootI; // Z's mean
    if (!previous) {
        // Z's standard deviation: exactly 1 when the variance is the information.
        const double sdZ = variance == information ? 1.0 : std::sqrt(variance / information);
        upper = Phi((theta - b) / sdZ);
        lower = Phi((a - theta) / sdZ);
        if (next) {
            next->grid =
                MakeGrid(std::max(a, theta - kReach * sdZ), std::min(b, theta + kReach * sdZ), nextStep);
            next->mass.resize(next->grid.z.size());
            for (size_t i = 0; i < next->grid.z.size(); ++i)
                next->mass[i] = next->grid.weight[i] * phi((next->grid.z[i] - theta) / sdZ) / sdZ;
            next->rootInformation = rootI;
            next->mean = mean;
            next->variance = variance;
        }
        return;
    }
    const double deltaV = variance - previous->variance;
    const double deltaMean = mean - previous->mean;
    const double sd = std::sqrt(deltaV);
    upper = lower = 0.0;
    const std::vector<double> &z = previous->grid.z;
    for (size_t j = 0; j < z.size(); ++j) {
        if (previous->mass[j] == 0.0)
            continue;
        const double score = z[j] * previous->rootInformation + deltaMean;
        upper += previous->mass[j] * Phi((score - b * rootI) / sd);
        lower += previous->mass[j] * Phi((a * rootI - score) / sd);
    }
    if (!next)
        return;
    // Z's reach about its mean, in its own standard deviations.
    const double sdZ = variance == information ? 1.0 : std::sqrt(variance / information);
    next->grid = MakeGrid(std::max(a, theta - kReach * sdZ), std::min(b, theta + kReach * sdZ), nextStep);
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
    next->variance = variance;
}

// Under the null hypothesis the score's variance is its information.
void Step(const tStage *previous, double information, double mean, double a, double b, double &upper,
          double &lower, tStage *next, double nextStep = kStep)
{
    Step(previous, information, mean, information, a, b, upper, lower, next, nextStep);
}

// The root of an increasing or decreasing function on [low, high] whose
// signs differ at the ends, to the bounds' accuracy.
template <class F> double Root(F f, double low, double high, const std::string &what)
{
    constexpr boost::uintmax_t kMaxIterations = 200;
    boost::uintmax_t iterations = kMaxIterations;
    const auto [from, to] =
        boost::math::tools::toms748_solve(f, low, high, boost::math::tools::eps_tolerance<double>(40), iterations);
    // A bracket that did not close is no boundary to report.
    if (iterations >= kMaxIterations || !(to - from <= 1e-9 * std::max(1.0, std::fabs(to))))
        throw std::invalid_argument(what + " could not be found");
    return (from + to) / 2.0;
}

// Spending times, when given, one per analysis, growing, in (0, 1] and 1 at
// the end.
void CheckSpendingTimes(const std::vector<double> &times, size_t K)
{
    if (times.empty())
        return;
    if (times.size() != K)
        throw std::invalid_argument("one spending time per analysis");
    for (size_t k = 0; k < K; ++k)
        if (!(times[k] > (k ? times[k - 1] : 0.0)) || !(times[k] <= 1.0))
            throw std::invalid_argument("the spending times must grow from above 0 to 1");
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
    std::vector<double> lower(bounds.size());
    for (size_t k = 0; k < bounds.size(); ++k)
        lower[k] = -bounds[k];
    return CrossingProbabilities(information, means, lower, bounds);
}

tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &lowerBounds, const std::vector<double> &upperBounds)
{
    return CrossingProbabilities(information, means, information, lowerBounds, upperBounds);
}

tCrossing CrossingProbabilities(const std::vector<double> &information, const std::vector<double> &means,
                                const std::vector<double> &variances, const std::vector<double> &lowerBounds,
                                const std::vector<double> &upperBounds)
{
    CheckGrowing(information);
    // Variances that do not grow (rounding in a trial without an effect)
    // are read as the information: independent increments need growth.
    bool growing = variances.size() == information.size();
    for (size_t k = 0; growing && k < variances.size(); ++k)
        growing = variances[k] > (k == 0 ? 0.0 : variances[k - 1]) && std::isfinite(variances[k]);
    const std::vector<double> &variance = growing ? variances : information;
    tCrossing crossing;
    const size_t K = information.size();
    crossing.upper.resize(K);
    crossing.lower.resize(K);
    tStage stages[2];
    for (size_t k = 0; k < K; ++k) {
        const tStage *previous = k == 0 ? nullptr : &stages[(k - 1) % 2];
        Step(previous, information[k], means[k], variance[k], lowerBounds[k], upperBounds[k], crossing.upper[k],
             crossing.lower[k], k + 1 < K ? &stages[k % 2] : nullptr,
             k + 1 < K ? GridStep(information, variance, k) : kStep);
    }
    return crossing;
}

std::vector<double> SpendingBounds(const std::vector<double> &information, double alpha, const tSpending &spending,
                                   const std::vector<double> &spendingTimes)
{
    CheckGrowing(information);
    const size_t K = information.size();
    CheckSpendingTimes(spendingTimes, K);
    std::vector<double> bounds(K);
    tStage stages[2];
    double spentBefore = 0.0;
    for (size_t k = 0; k < K; ++k) {
        const double t = spendingTimes.empty() ? information[k] / information.back() : spendingTimes[k];
        const double spent = k + 1 == K ? alpha : spending.Spent(t, alpha);
        const double target = std::max(0.0, spent - spentBefore);
        spentBefore = std::max(spentBefore, spent);
        const tStage *previous = k == 0 ? nullptr : &stages[(k - 1) % 2];
        const auto excess = [&](double b) {
            double upper = 0.0, lower = 0.0;
            Step(previous, information[k], 0.0, -b, b, upper, lower, nullptr);
            return upper + lower - target;
        };
        double b = kNoBound;
        if (target > 0.0 && excess(kNoBound) < 0.0) {
            if (excess(0.0) <= 0.0) {
                b = 0.0;
            } else {
                b = Root(excess, 0.0, kNoBound, "the boundary of analysis " + std::to_string(k + 1));
            }
        }
        bounds[k] = b;
        if (k + 1 < K) {
            double upper = 0.0, lower = 0.0;
            Step(previous, information[k], 0.0, -b, b, upper, lower, &stages[k % 2], GridStep(information, k));
        }
    }
    return bounds;
}

namespace {

// One chain of stages over the analyses: the sub-density of Z that has not
// stopped yet, under one mean of the score per analysis.
class tChain {
public:
    tChain(const std::vector<double> &information, const std::vector<double> &means)
        : information_(information), means_(means)
    {
    }
    // The chances at analysis k (the next one) of ending above b and below a.
    void Crossing(size_t k, double a, double b, double &upper, double &lower) const
    {
        Step(k == 0 ? nullptr : &stage_, information_[k], means_[k], a, b, upper, lower, nullptr);
    }
    // Goes on past analysis k with the continuation region a < Z < b.
    void Advance(size_t k, double a, double b)
    {
        double upper = 0.0, lower = 0.0;
        tStage next;
        Step(k == 0 ? nullptr : &stage_, information_[k], means_[k], a, b, upper, lower, &next,
             GridStep(information_, k));
        stage_ = std::move(next);
    }

private:
    const std::vector<double> &information_;
    const std::vector<double> &means_;
    tStage stage_;
};

// The bound at analysis k that makes the chance of ending above it (upper)
// or below it (lower) equal `target`, within [low, high].
double BoundSpending(const tChain &chain, size_t k, double target, bool upperSide, double low, double high,
                     const std::string &what)
{
    const auto chance = [&](double x) {
        double upper = 0.0, lower = 0.0;
        chain.Crossing(k, upperSide ? -kNoBound : x, upperSide ? x : kNoBound, upper, lower);
        return (upperSide ? upper : lower) - target;
    };
    if (upperSide) {
        // Decreasing in the bound: spending nothing, or all there is.
        if (!(target > 0.0) || chance(high) >= 0.0)
            return high;
        if (chance(low) <= 0.0)
            return low;
    } else {
        if (!(target > 0.0) || chance(low) >= 0.0)
            return low;
        if (chance(high) <= 0.0)
            return high;
    }
    return Root(chance, low, high, what);
}

struct tBoundsAtDrift {
    std::vector<double> efficacy, futility;
    double typeTwo = 0.0; // the chance of not crossing an efficacy bound, with a_K = b_K
};

// What analysis k of K tests under these looks: the final one efficacy.
bool TestsEfficacy(const std::vector<tLook> &looks, size_t k, size_t K)
{
    return k + 1 == K || k >= looks.size() || looks[k] != tLook::Futility;
}
bool TestsFutility(const std::vector<tLook> &looks, size_t k, size_t K)
{
    return k + 1 < K && (k >= looks.size() || looks[k] != tLook::Efficacy);
}

tBoundsAtDrift BoundsAtDrift(const std::vector<double> &t, const std::vector<double> &nullMeans, double alpha,
                             const tSpending &efficacy, const tSpending &futility, double beta, bool binding,
                             const std::vector<double> &fixedEfficacy, double drift, const std::vector<tLook> &looks,
                             const std::vector<double> &times)
{
    const size_t K = t.size();
    std::vector<double> driftMeans(K);
    for (size_t k = 0; k < K; ++k)
        driftMeans[k] = drift * t[k];
    tChain nullChain(t, nullMeans), driftChain(t, driftMeans);
    tBoundsAtDrift bounds;
    double alphaBefore = 0.0, betaBefore = 0.0;
    for (size_t k = 0; k < K; ++k) {
        const bool last = k + 1 == K;
        const std::string analysis = " of analysis " + std::to_string(k + 1);
        double b = kNoBound;
        if (binding && TestsEfficacy(looks, k, K)) {
            const double spent = last ? alpha : efficacy.OneSided(times[k], alpha);
            b = BoundSpending(nullChain, k, std::max(0.0, spent - alphaBefore), true, -kNoBound, kNoBound,
                              "the efficacy bound" + analysis);
            alphaBefore = std::max(alphaBefore, spent);
        } else if (!binding) {
            b = fixedEfficacy[k];
        }
        double upper = 0.0, lower = 0.0;
        driftChain.Crossing(k, b, b, upper, lower);
        double a = last ? b : -kNoBound;
        if (TestsFutility(looks, k, K)) {
            const double spent = futility.OneSided(times[k], beta);
            a = BoundSpending(driftChain, k, std::max(0.0, spent - betaBefore), false, -kNoBound, b,
                              "the futility bound" + analysis);
            betaBefore = std::max(betaBefore, spent);
            driftChain.Crossing(k, a, b, upper, lower);
            bounds.typeTwo += lower;
        } else if (last) {
            bounds.typeTwo += lower; // below the final bound: no efficacy
        }
        bounds.efficacy.push_back(b);
        bounds.futility.push_back(a);
        if (!last) {
            driftChain.Advance(k, a, b);
            if (binding)
                nullChain.Advance(k, a, b);
        }
    }
    return bounds;
}

} // namespace

const char *LookName(tLook look)
{
    switch (look) {
    case tLook::Efficacy:
        return "efficacy";
    case tLook::Futility:
        return "futility";
    case tLook::Both:
        break;
    }
    return "both";
}

tOneSidedBounds OneSidedBounds(const std::vector<double> &fractions, double alpha, const tSpending &efficacy,
                               const std::optional<tSpending> &futility, double beta, bool binding,
                               const std::vector<tLook> &looks, const std::vector<double> &futilityZ,
                               const std::vector<double> &spendingTimes)
{
    CheckGrowing(fractions);
    const size_t K = fractions.size();
    CheckSpendingTimes(spendingTimes, K);
    const std::vector<double> &times = spendingTimes.empty() ? fractions : spendingTimes;
    const std::vector<double> nullMeans(K, 0.0);
    tOneSidedBounds result;
    result.futility.assign(K, -kNoBound);
    // Fixed futility bounds where the interims test futility; the last
    // analysis has one bound.
    const bool fixedFutility = !futilityZ.empty();
    if (fixedFutility)
        for (size_t k = 0; k + 1 < K; ++k)
            if (TestsFutility(looks, k, K))
                result.futility[k] = futilityZ.at(k);
    // The efficacy bounds: without futility bounds when there are none or
    // they do not bind, else with the fixed ones. An analysis without an
    // efficacy bound spends nothing; the next one spends what it would have.
    {
        tChain chain(fractions, nullMeans);
        double before = 0.0;
        for (size_t k = 0; k < K; ++k) {
            double b = kNoBound;
            if (TestsEfficacy(looks, k, K)) {
                const double spent = k + 1 == K ? alpha : efficacy.OneSided(times[k], alpha);
                const double below = fixedFutility && binding ? result.futility[k] : -kNoBound;
                b = BoundSpending(chain, k, std::max(0.0, spent - before), true, below, kNoBound,
                                  "the efficacy bound of analysis " + std::to_string(k + 1));
                before = std::max(before, spent);
            }
            result.efficacy.push_back(b);
            if (k + 1 < K)
                chain.Advance(k, fixedFutility && binding ? result.futility[k] : -kNoBound, b);
        }
    }
    if (fixedFutility) {
        for (size_t k = 0; k + 1 < K; ++k)
            if (!(result.futility[k] < result.efficacy[k]))
                throw std::invalid_argument("the futility bound of analysis " + std::to_string(k + 1) + ", " +
                                            FormatZ(result.futility[k]) + ", is not below its efficacy bound " +
                                            FormatZ(result.efficacy[k]));
        result.futility.back() = result.efficacy.back();
        return result;
    }
    if (!futility)
        return result;
    // The drift at which the futility bounds spend all of beta just as they
    // meet the efficacy bound at the end: the type II error falls with it.
    const auto excess = [&](double drift) {
        return BoundsAtDrift(fractions, nullMeans, alpha, efficacy, *futility, beta, binding, result.efficacy, drift,
                             looks, times)
                   .typeTwo -
               beta;
    };
    double high = 1.0;
    while (excess(high) > 0.0 && high < kNoBound)
        high *= 2.0;
    const double drift = Root(excess, 0.0, high, "the drift at which the bounds meet");
    const tBoundsAtDrift bounds = BoundsAtDrift(fractions, nullMeans, alpha, efficacy, *futility, beta, binding,
                                                result.efficacy, drift, looks, times);
    result.efficacy = bounds.efficacy;
    result.futility = bounds.futility;
    result.drift = drift;
    return result;
}
