// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <vector>

// The arithmetic of a chart axis, apart from the painting.
namespace axisscale {

// The label step from 1, 2, 5 x 10^k: the smallest step (not below 1e-12)
// whose number of labels over the range fits the axis, a label taking its
// size plus LabelsSeparation percent of it.
double LabelStep(double minimum, double maximum, int axisLengthPixels, int labelSizePixels, int separationPercent);

// Label values: the multiples of the step from the largest one not above the
// maximum down to the minimum; one label for an empty range; none past 10000
// steps.
std::vector<double> LabelValues(double minimum, double maximum, double step);

// A number pattern such as "0.000000" or "#,##0.###": "0" a digit always
// shown, "#" one shown only if significant, "." the decimal separator, "," in
// the integer part asks for grouping; separators are the locale's.
QString FormatValue(double value, const QString &pattern, const QLocale &locale);

// A value's pixel on an axis running from `start` (where the minimum lies) to
// `end`; the middle for an empty range.
int ValueToPixel(double value, double minimum, double maximum, int start, int end);

} // namespace axisscale
