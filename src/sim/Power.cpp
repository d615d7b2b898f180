// SPDX-License-Identifier: GPL-3.0-or-later
#include "Power.h"

#include <boost/math/distributions/normal.hpp>

#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// At a statistic of exactly 0 the power is the level itself: the quantile and
// the cumulative probability, each rounded, would miss it in the last bit.
double PowerFromZ(double z, double alpha) { return z == 0.0 ? alpha : PowerAtCritical(z, CriticalValue(alpha)); }

namespace {
// Power of a one-sided test with critical value c: Φ(z − c).
double UpperTail(double z, double c) { return Checked(boost::math::cdf(StandardNormal(), z - c)); }
} // namespace

double OneSidedPower(double z, double alpha)
{
    if (std::isnan(z))
        throw tError(msg::kFloatInvalid);
    if (z == 0.0)
        return alpha;
    // c = Φ⁻¹(1 − α) is the two-sided critical value at 2α.
    return UpperTail(z, CriticalValue(2.0 * alpha));
}

double PowerAtCritical(double z, double c)
{
    const double a = std::fabs(z);
    if (std::isnan(a) || std::isnan(c))
        throw tError(msg::kFloatInvalid);
    return Checked(boost::math::cdf(StandardNormal(), a - c) + boost::math::cdf(StandardNormal(), -a - c));
}

tPowerReader::tPowerReader(const tPowerRule &rule)
    : rule_(rule), c_(CriticalValue(rule.sided == 1 ? 2.0 * rule.alpha : rule.alpha))
{
}

double tPowerReader::Z(tTest test, double z) const
{
    return Applies(test) ? z : std::numeric_limits<double>::quiet_NaN();
}

double tPowerReader::Z(const tTrialRow &row, tTest test) const
{
    if (rule_.sided != 1)
        return ZOf(row, test);
    if (rule_.NonInferiority())
        return Applies(test) && row.margin == rule_.margin ? row.ZMargin : std::numeric_limits<double>::quiet_NaN();
    return Z(test, test == tTest::Gehan ? row.ZWSigned : ZOf(row, test));
}

const tSpread &tPowerReader::Spread(const tTrialRow &row, tTest test) const
{
    static const tSpread kNone;
    if (test == tTest::Gehan)
        return kNone;
    if (test == tTest::FlemingHarrington)
        return row.fhSpread;
    return rule_.NonInferiority() ? row.marginSpread : row.logRankSpread;
}

double tPowerReader::Power(double z, const tSpread &spread) const
{
    if (std::isnan(z))
        return z;
    if (z == 0.0 && !spread.Formed())
        return rule_.alpha;
    if (!spread.Formed())
        return rule_.sided != 1 ? PowerAtCritical(z, c_) : UpperTail(z, c_);
    // Z = U / sqrt(V) passes c where U - c sqrt(V) > 0, and below -c where
    // U + c sqrt(V) < 0: each side with its own spread.
    const double upper = UpperTail(z / spread.Sd(c_), c_ / spread.Sd(c_));
    if (rule_.sided == 1)
        return upper;
    return upper + UpperTail(-z / spread.Sd(-c_), c_ / spread.Sd(-c_));
}

double tSpread::Sd(double c) const
{
    if (!Formed())
        return 1.0;
    const double variance = varU - c * covUV / std::sqrt(V) + c * c * varV / (4.0 * V);
    return variance > 0.0 ? std::clamp(std::sqrt(variance / V), kLeastSd, kMostSd) : 1.0;
}

double tPowerReader::MostPower(double z) const
{
    if (std::isnan(z))
        return z;
    // Each side's chance Phi((x - c) / s) is largest at the largest s below
    // c and at the smallest above it.
    const auto side = [&](double x) {
        const double s = x < c_ ? tSpread::kMostSd : tSpread::kLeastSd;
        return UpperTail(x / s, c_ / s);
    };
    return rule_.sided == 1 ? side(z) : side(z) + side(-z);
}

bool tPowerReader::Rejects(double z) const { return rule_.sided == 1 ? z > c_ : std::fabs(z) > c_; }

std::string RuleText(const tPowerRule &rule)
{
    std::string text = StringFormat("%s level %g", rule.sided == 1 ? "one-sided" : "two-sided", rule.alpha);
    if (rule.NonInferiority())
        text += StringFormat(" against a margin of %g", rule.margin);
    return text;
}

tLengthReading ReadLengths(const std::vector<tTrialRow> &rows, tTest test, const tPowerRule &rule, double target)
{
    tLengthReading reading(rule, test, target);
    for (const tTrialRow &row : rows)
        reading.Add(row);
    return reading;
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
