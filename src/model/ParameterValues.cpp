// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterValues.h"

#include <cmath>

tParameterValues::tParameterValues()
{
    // Each input starts from its table initial value through the setter for its kind, so a real
    // input is also held to its range.
    for (const auto &info : Parameters()) {
        if (info.kind == tParamKind::Whole)
            SetWhole(info.id, static_cast<int32_t>(info.initial));
        else
            SetReal(info.id, info.initial);
    }
}

// Reading a whole value as real and back mirrors a spin edit, whose text is
// read either way.
int32_t tParameterValues::WholeValue(tParam id) const
{
    const auto i = static_cast<size_t>(id);
    // A real input read as whole is truncated toward zero, so 2.7 gives 2 and -2.7 gives -2. A
    // whole input read as real is its whole number, read from whole_.
    return ParameterInfo(id).kind == tParamKind::Whole ? whole_[i] : static_cast<int32_t>(std::trunc(real_[i]));
}

double tParameterValues::RealValue(tParam id) const
{
    const auto i = static_cast<size_t>(id);
    return ParameterInfo(id).kind == tParamKind::Real ? real_[i] : static_cast<double>(whole_[i]);
}

void tParameterValues::SetWhole(tParam id, int32_t value)
{
    // The real copy is kept in step, although reads of a whole input use whole_ only.
    whole_[static_cast<size_t>(id)] = value;
    real_[static_cast<size_t>(id)] = value;
}

void tParameterValues::SetReal(tParam id, double value)
{
    real_[static_cast<size_t>(id)] = HoldToLimits(id, value);
}

tParameterValues ScriptedStartValues()
{
    tParameterValues values;
    // Setting CensorAfter to its table maximum, not its initial value of 1, is what differs from
    // the window's start values.
    values.SetWhole(tParam::CensorAfter, static_cast<int32_t>(ParameterInfo(tParam::CensorAfter).maximum));
    return values;
}
