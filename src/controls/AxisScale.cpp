// SPDX-License-Identifier: GPL-3.0-or-later
#include "AxisScale.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace axisscale {

namespace {
constexpr double kSmallestStep = 1e-12;
constexpr double kMaximumLabels = 10000;
} // namespace

double LabelStep(double minimum, double maximum, int axisLengthPixels, int labelSizePixels, int separationPercent)
{
    const double range = std::fabs(maximum - minimum);
    // How many labels fit side by side, the last without a gap after it:
    // rounded down, so that labels drawn never run into each other.
    double fit = 1;
    if (labelSizePixels > 0) {
        const double gap = std::round(labelSizePixels * static_cast<double>(separationPercent) / 100.0);
        fit = std::floor((axisLengthPixels + gap) / (labelSizePixels + gap));
    }
    if (fit < 1)
        fit = 1;
    if (!std::isfinite(range))
        return kSmallestStep;
    // The sequence ..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ... kept as a mantissa and
    // a power of ten, so that steps below 1 stay exact decimal fractions.
    int mantissa = 1;
    int power = range >= 1 ? 0 : -12;
    auto value = [&] { return power >= 0 ? mantissa * std::pow(10.0, power) : mantissa / std::pow(10.0, -power); };
    double step = value();
    // A range of n steps has up to n + 1 labels.
    while (std::floor(range / step + 1e-9) + 1 > fit && power < 308) {
        if (mantissa == 1)
            mantissa = 2;
        else if (mantissa == 2)
            mantissa = 5;
        else {
            mantissa = 1;
            ++power;
        }
        step = value();
    }
    return step < kSmallestStep ? kSmallestStep : step;
}

std::vector<double> LabelValues(double minimum, double maximum, double step)
{
    if (minimum == maximum)
        return {minimum};
    if (!(step > 0) || !std::isfinite(minimum) || !std::isfinite(maximum) ||
        (maximum - minimum) / step >= kMaximumLabels)
        return {};
    std::vector<double> values;
    const double tolerance = 1e-12;
    for (double k = std::floor(maximum / step + tolerance); k * step >= minimum - tolerance; k -= 1)
        values.push_back(k * step);
    return values;
}

QString FormatValue(double value, const QString &pattern, const QLocale &locale)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int maxDecimals = static_cast<int>(fractionPart.size());
    const int minDecimals = static_cast<int>(fractionPart.count(QLatin1Char('0')));
    const bool grouping = integerPart.contains(QLatin1Char(','));
    const int minIntegerDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));

    QString digits = QString::number(std::fabs(value), 'f', maxDecimals);
    QString integer = digits;
    QString fraction;
    if (const qsizetype dot = digits.indexOf(QLatin1Char('.')); dot >= 0) {
        integer = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integer == QLatin1String("0") && minIntegerDigits == 0)
        integer.clear();
    while (integer.size() < minIntegerDigits)
        integer.prepend(QLatin1Char('0'));
    if (grouping) {
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, locale.groupSeparator());
    }
    QString text = integer;
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    if (text.isEmpty())
        text = QStringLiteral("0");
    const bool allZero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (value < 0 && !allZero)
        text.prepend(locale.negativeSign());
    return text;
}

int ValueToPixel(double value, double minimum, double maximum, int start, int end)
{
    if (maximum == minimum)
        return static_cast<int>(std::lround((start + end) / 2.0));
    const double position = start + (value - minimum) * (end - start) / (maximum - minimum);
    if (!std::isfinite(position))
        return position > 0 ? 1 << 24 : -(1 << 24);
    return static_cast<int>(std::lround(std::clamp(position, -16777216.0, 16777216.0)));
}

} // namespace axisscale
