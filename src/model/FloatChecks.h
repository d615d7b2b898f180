// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Error.h"

#include <cfenv>

// Hardware traps stay off; bulk arithmetic is checked through the sticky flags
// at the end of each phase instead, overflow reported before invalid.
inline void ClearFloatFlags() { std::feclearexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO); }

inline void ThrowOnFloatFlags()
{
    if (std::fetestexcept(FE_OVERFLOW))
        throw tError(msg::kFloatOverflow);
    if (std::fetestexcept(FE_INVALID))
        throw tError(msg::kFloatInvalid);
    if (std::fetestexcept(FE_DIVBYZERO))
        throw tError(msg::kFloatDivideByZero);
}

// Division whose divisor may be zero, failing as the program's arithmetic does.
template <typename T> T CheckedDivide(T dividend, T divisor)
{
    if (divisor == 0) {
        if (dividend == 0 || dividend != dividend)
            throw tError(msg::kFloatInvalid);
        throw tError(msg::kFloatDivideByZero);
    }
    return dividend / divisor;
}
