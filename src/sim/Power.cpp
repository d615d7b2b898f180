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

double PowerFromZ(double z, double alpha) { return PowerAtCritical(z, CriticalValue(alpha)); }

double PowerAtCritical(double z, double c)
{
    const double a = std::fabs(z);
    return boost::math::cdf(StandardNormal(), a - c) + boost::math::cdf(StandardNormal(), -a - c);
}

std::optional<int32_t> FirstReaching(const std::vector<tTrialRow> &rows, tTest test, double alpha, double target)
{
    const double c = CriticalValue(alpha);
    for (const tTrialRow &row : rows)
        if (std::isfinite(ZOf(row, test)) && PowerAtCritical(ZOf(row, test), c) >= target)
            return row.length;
    return std::nullopt;
}
