// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The contrast ratio of two colours by their relative luminance, from 1 (the
// same) to 21 (black and white).
double ContrastRatio(const QColor &a, const QColor &b);

// `color`, made lighter on a dark background or darker on a light one, just
// enough to stand at `ratio` against it (4.5:1 reads as text); unchanged when
// it does already. Its hue stays.
QColor WithContrast(const QColor &color, const QColor &background, double ratio = 4.5);
