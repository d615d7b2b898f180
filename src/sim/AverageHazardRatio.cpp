// SPDX-License-Identifier: GPL-3.0-or-later
#include "AverageHazardRatio.h"

#include "model/Drug.h"
#include "model/StringFormat.h"

#include <boost/math/distributions/normal.hpp>

#include <cmath>
#include <limits>

bool HazardRatioChanges(const tTrialSetup &setup)
{
    return setup.effect.delay > 0 && setup.early_[ND] / setup.early_[OD] !=
                                         setup.eventMultiplier[ND] / setup.eventMultiplier[OD];
}

std::vector<double> AverageHazardRatios(const tTrialSetup &setup, const std::vector<int32_t> &lengths)
{
    std::vector<double> ratios;
    if (lengths.empty())
        return ratios;
    tTrialSweep sweep(setup, lengths.back());
    for (const int32_t n : lengths) {
        sweep.SimulateTo(n);
        const tLedger &ledger = sweep.Ledger();
        double deaths = 0.0, logRatio = 0.0;
        for (int32_t d = 1; d <= n && d <= static_cast<int32_t>(ledger.size()); ++d) {
            const tDayOfParticipation &day = ledger[static_cast<size_t>(d - 1)];
            const double died = day.arm[ND].died + day.arm[OD].died;
            const std::array<double, 2> &multiplier = setup.MultiplierOn(d);
            deaths += died;
            logRatio += died * std::log(multiplier[ND] / multiplier[OD]);
        }
        ratios.push_back(deaths > 0.0 ? std::exp(logRatio / deaths) : std::numeric_limits<double>::quiet_NaN());
    }
    return ratios;
}

double SchoenfeldDeaths(double hazardRatio, double alpha, int sided, double power, double shareNew, double margin)
{
    const double effect = std::log(hazardRatio / margin);
    if (!(effect < 0.0) || !(shareNew > 0.0 && shareNew < 1.0) || !(power > 0.0 && power < 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    const boost::math::normal normal;
    const double zAlpha = boost::math::quantile(boost::math::complement(normal, alpha / sided));
    const double zBeta = boost::math::quantile(normal, power);
    return (zAlpha + zBeta) * (zAlpha + zBeta) / (shareNew * (1.0 - shareNew) * effect * effect);
}

void AddAverageHazardRatios(tSequentialDesign &design, const tTrialSetup &setup, double alpha)
{
    if (!HazardRatioChanges(setup) || design.analyses.empty())
        return;
    std::vector<int32_t> lengths;
    for (const tAnalysis &a : design.analyses)
        lengths.push_back(a.length);
    const std::vector<double> ratios = AverageHazardRatios(setup, lengths);
    const double share = static_cast<double>(setup.RandomizedND) / (setup.RandomizedND + setup.RandomizedOD);
    for (size_t k = 0; k < ratios.size(); ++k) {
        tAnalysis &a = design.analyses[k];
        a.averageHazardRatio = ratios[k];
        a.schoenfeldDeaths =
            SchoenfeldDeaths(ratios[k], alpha, design.test.sided, 1.0 - design.test.beta, share, design.test.margin);
    }
}

std::string AverageHazardRatioLine(int32_t length, double deaths, double ratio, double schoenfeldDeaths, double power)
{
    std::string line = StringFormat("average hazard ratio %.4f over the %.1f deaths expected by day %d", ratio, deaths,
                                    length);
    if (std::isfinite(schoenfeldDeaths))
        line += StringFormat("; a proportional-hazards design with it needs %.1f deaths for %.4g %% power "
                             "(Schoenfeld, a comparison)",
                             schoenfeldDeaths, 100.0 * power);
    return line;
}
