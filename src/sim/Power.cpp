// SPDX-License-Identifier: GPL-3.0-or-later
#include "Power.h"

#include <boost/math/distributions/normal.hpp>

#include "model/Error.h"
#include "model/StringFormat.h"

#include <cmath>

namespace {

// Boost.Math reports nothing itself: a value outside a function's domain
// comes back as NaN (or an infinity) and becomes the program's own error.
using tQuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

const boost::math::normal_distribution<double, tQuietPolicy> &StandardNormal()
{
    static const boost::math::normal_distribution<double, tQuietPolicy> normal(0.0, 1.0);
    return normal;
}

double Checked(double value)
{
    if (std::isnan(value))
        throw tError(msg::kFloatInvalid);
    return value;
}

} // namespace

double CriticalValue(double alpha)
{
    if (!(alpha > 0.0 && alpha < 2.0))
        throw tError(msg::kFloatInvalid);
    return Checked(boost::math::quantile(boost::math::complement(StandardNormal(), alpha / 2)));
}

double PowerFromZ(double z, double alpha) { return PowerAtCritical(z, CriticalValue(alpha)); }

double OneSidedPower(double z, double alpha)
{
    // c = Φ⁻¹(1 − α) is the two-sided critical value at 2α.
    const double c = CriticalValue(2.0 * alpha);
    if (std::isnan(z))
        throw tError(msg::kFloatInvalid);
    return Checked(boost::math::cdf(StandardNormal(), z - c));
}

double PowerAtCritical(double z, double c)
{
    const double a = std::fabs(z);
    if (std::isnan(a) || std::isnan(c))
        throw tError(msg::kFloatInvalid);
    return Checked(boost::math::cdf(StandardNormal(), a - c) + boost::math::cdf(StandardNormal(), -a - c));
}

std::optional<int32_t> FirstReaching(const std::vector<tTrialRow> &rows, tTest test, double alpha, double target)
{
    const double c = CriticalValue(alpha);
    for (const tTrialRow &row : rows)
        if (std::isfinite(ZOf(row, test)) && PowerAtCritical(ZOf(row, test), c) >= target)
            return row.length;
    return std::nullopt;
}

namespace {

// A percentage as printed with `decimals` decimals, in units of the last one.
double Shown(double fraction, int decimals) { return std::round(fraction * 100.0 * std::pow(10.0, decimals)); }

int TargetDecimals(double target)
{
    int decimals = 1;
    while (decimals < 6 && std::fabs(Shown(target, decimals) / std::pow(10.0, decimals) - target * 100.0) > 1e-9)
        ++decimals;
    return decimals;
}

} // namespace

std::string TargetPercent(double target) { return StringFormat("%.*f %%", TargetDecimals(target), target * 100.0); }

std::string PowerPercent(double power, double target)
{
    int decimals = TargetDecimals(target);
    while (decimals < 12 && std::isfinite(power) &&
           (power < target) != (Shown(power, decimals) < Shown(target, decimals)))
        ++decimals;
    return StringFormat("%.*f %%", decimals, power * 100.0);
}
