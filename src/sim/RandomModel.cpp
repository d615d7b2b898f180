// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastLog = -690.0; // log of a chance of no event that is all but 0

// SplitMix64's finaliser: a bijection of 64 bits whose outputs for
// neighbouring inputs look unrelated.
uint64_t Mix(uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

double Probability(double hazard) { return std::clamp(hazard, 0.0, 1.0); }

double LogNoEvent(double p) { return p >= 1.0 ? kLeastLog : std::max(kLeastLog, std::log1p(-p)); }

double Uniform(pcg32 &rng)
{
    const uint64_t high = rng();
    const uint64_t low = rng();
    const uint64_t bits = (high << 21) ^ (low >> 11);
    return (static_cast<double>(bits & ((uint64_t{1} << 53) - 1)) + 1.0) * 0x1p-53;
}

pcg32 TrialGenerator(uint64_t seed, int64_t trial)
{
    return pcg32(Mix(Mix(seed) ^ static_cast<uint64_t>(trial)), 0xda3e39cb94b95bdbull);
}
