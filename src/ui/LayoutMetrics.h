// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// The window was laid out at 120 pixels per inch; its inputs share one width.
namespace layout {

inline constexpr double kLayoutDpi = 120.0;
inline constexpr int kInputWidth = 130;

// A length of that layout at the 96 pixels per inch Qt lays out with.
inline int Scaled(int layoutPixels) { return static_cast<int>(std::lround(layoutPixels * 96.0 / kLayoutDpi)); }

} // namespace layout
