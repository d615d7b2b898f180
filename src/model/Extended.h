// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cfloat>

// The hazard arithmetic is carried in 80-bit extended precision where the
// platform has it (x87 long double), otherwise in double.
#if LDBL_MANT_DIG == 64
using tExtended = long double;
#else
using tExtended = double;
#endif
