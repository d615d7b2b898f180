// SPDX-License-Identifier: GPL-3.0-or-later
#include "Power.h"

#include <boost/math/distributions/normal.hpp>

#include <cmath>

namespace {
const boost::math::normal_distribution<double> &StandardNormal()
{
    static const boost::math::normal_distribution<double> normal(0.0, 1.0);
    return normal;
}
} // namespace

double CriticalValue(double alpha) { return boost::math::quantile(boost::math::complement(StandardNormal(), alpha / 2)); }

double PowerFromZ(double z, double alpha)
{
    const double c = CriticalValue(alpha);
    const double a = std::fabs(z);
    // Φ(a − c) as the complement of the upper tail keeps precision for large a.
    return boost::math::cdf(StandardNormal(), a - c) + boost::math::cdf(StandardNormal(), -a - c);
}

std::optional<int32_t> FirstReaching(const std::vector<tTrialRow> &rows, tTest test, double alpha, double target)
{
    for (const tTrialRow &row : rows)
        if (std::isfinite(ZOf(row, test)) && PowerFromZ(ZOf(row, test), alpha) >= target)
            return row.length;
    return std::nullopt;
}
