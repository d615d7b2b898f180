// SPDX-License-Identifier: GPL-3.0-or-later
#include "Spending.h"

#include "Power.h"
#include "model/NumberText.h"


#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Standard normal distribution function, written through erfc so that the lower tail keeps its
// relative precision instead of cancelling in 1 + erf.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

std::string Shortest(double value)
{
    char text[32];
    // to_chars with no format gives the shortest text that reads back as the same double, so 0.5
    // prints as "0.5" rather than a padded "0.500000"; 32 characters hold any double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// (1 - e^(-g t)) / (1 - e^(-g)), continuous in g through its limit t at 0:
// expm1 keeps the digits that 1 - e^(-g) would lose, and below 1e-8 the
// first-order series t (1 + g (1 - t) / 2) is exact to about 1e-17, where a
// subnormal g would make even expm1's quotient 0/0.
double HwangShihDeCaniFraction(double t, double gamma)
{
    if (std::fabs(gamma) < 1e-8)
        return t * (1.0 + gamma * (1.0 - t) / 2.0);
    // For example, gamma −4 at t = 0.5 gives expm1(2) / expm1(4) = 6.389 / 53.598 ≈ 0.119 of the
    // level.
    return std::expm1(-gamma * t) / std::expm1(-gamma);
}

} // namespace

double tSpending::Spent(double t, double alpha) const
{
    // Each side gets the one-sided function at alpha/2. For Pocock at t = 1 and alpha 0.05 that is
    // 2 × 0.025 = 0.05; the min keeps rounding from spending past alpha.
    return std::min(alpha, 2.0 * OneSided(t, alpha / 2.0));
}

double tSpending::OneSided(double t, double a) const
{
    // Fractions past 1 spend what 1 does, and 0 or less spends nothing.
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.0)
        return 0.0;
    double oneSided = 0.0;
    switch (kind) {
    case tSpendingKind::OBrienFleming:
        oneSided = 2.0 - 2.0 * Phi(CriticalValue(a) / std::sqrt(t));
        break;
    case tSpendingKind::Pocock:
        // This is 0 at t = 0 and a at t = 1 since ln e = 1; at t = 0.5 it is ln 1.859 ≈ 0.620 of
        // a.
        oneSided = a * std::log(1.0 + (std::exp(1.0) - 1.0) * t);
        break;
    case tSpendingKind::HwangShihDeCani:
        oneSided = a * HwangShihDeCaniFraction(t, parameter);
        break;
    case tSpendingKind::PowerFamily:
        // At rho 2 and t = 0.5 this spends a quarter of a.
        oneSided = a * std::pow(t, parameter);
        break;
    }
    // Caps each family at a, so rounding never spends more than the level.
    return std::min(a, oneSided);
}

std::string tSpending::Name() const
{
    switch (kind) {
    case tSpendingKind::OBrienFleming:
        return "ldof";
    case tSpendingKind::Pocock:
        return "ldpocock";
    case tSpendingKind::HwangShihDeCani:
        return "hsd:" + Shortest(parameter);
    case tSpendingKind::PowerFamily:
        return "power:" + Shortest(parameter);
    }
    return {};
}

std::string tSpending::Title() const
{
    // A minus sign, not a hyphen, before a negative parameter.
    const auto number = [](double value) {
        return value < 0 ? "\u2212" + Shortest(-value) : Shortest(value);
    };
    switch (kind) {
    case tSpendingKind::OBrienFleming:
        return "Lan-DeMets O'Brien-Fleming";
    case tSpendingKind::Pocock:
        return "Lan-DeMets Pocock";
    case tSpendingKind::HwangShihDeCani:
        return "Hwang-Shih-DeCani \u03b3 = " + number(parameter);
    case tSpendingKind::PowerFamily:
        return "Kim-DeMets \u03c1 = " + number(parameter);
    }
    return {};
}

std::optional<tSpending> ParseSpending(const std::string &text, std::string *why)
{
    const auto fail = [&](const std::string &reason) -> std::optional<tSpending> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Only exact, case-sensitive names match; surrounding spaces make the text fail.
    if (text == "ldof")
        return tSpending{tSpendingKind::OBrienFleming, 0.0};
    if (text == "ldpocock")
        return tSpending{tSpendingKind::Pocock, 0.0};
    const size_t colon = text.find(':');
    const std::string family = text.substr(0, colon);
    // Without a colon, substr takes the whole text, and the missing colon alone fails it.
    if (colon == std::string::npos || (family != "hsd" && family != "power"))
        return fail("the spending function is ldof, ldpocock, hsd:GAMMA or power:RHO, not " + text);
    const auto value = ParseReal(text.substr(colon + 1), ".");
    // The range checks use the bounds in Spending.h, so the messages' −40..40 and 0.1..10 must
    // follow those constants.
    if (family == "hsd") {
        if (!value || *value < kMinGamma || *value > kMaxGamma)
            return fail("hsd takes a gamma from -40 to 40, not " + text.substr(colon + 1));
        return tSpending{tSpendingKind::HwangShihDeCani, *value};
    }
    if (!value || *value < kMinRho || *value > kMaxRho)
        return fail("power takes a rho from 0.1 to 10, not " + text.substr(colon + 1));
    return tSpending{tSpendingKind::PowerFamily, *value};
}
