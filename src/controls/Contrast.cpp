// SPDX-License-Identifier: GPL-3.0-or-later
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor WithContrast(const QColor &color, const QColor &background, double ratio)
{
    if (!color.isValid() || ContrastRatio(color, background) >= ratio)
        return color;
    const bool lighten = Luminance(background) < 0.18;
    // Lightness moves towards white or black in small steps; at the end
    // white or black stands against any background at 4.5:1 or more.
    const QColor hsl = color.toHsl();
    for (int step = 1; step <= 100; ++step) {
        const double lightness = lighten ? hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0
                                         : hsl.lightnessF() * (1.0 - step / 100.0);
        // Judged as drawn: in eight bits a channel.
        const QColor candidate(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(lightness),
                                                hsl.alphaF())
                                   .rgba());
        if (ContrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}
