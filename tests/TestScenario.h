// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/ParameterValues.h"
#include "model/Scenario.h"

#include <initializer_list>
#include <utility>

using tParamSetting = std::pair<tParam, double>;

// Whole-kind parameters are cast to int32_t, so a fractional value is cut toward zero (2.9 gives
// 2); every other parameter is stored as a real.
inline tParameterValues MakeValues(std::initializer_list<tParamSetting> settings)
{
    tParameterValues values;
    for (const auto &[id, value] : settings) {
        if (ParameterInfo(id).kind == tParamKind::Whole)
            values.SetWhole(id, static_cast<int32_t>(value));
        else
            values.SetReal(id, value);
    }
    return values;
}

// A scenario captured from the initial inputs with the given ones changed.
inline tScenario MakeScenario(std::initializer_list<tParamSetting> settings)
{
    // The listener lives only for this call and is dropped with whatever it was told.
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, MakeValues(settings), quiet);
    return scenario;
}
