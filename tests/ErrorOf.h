// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Error.h"

#include <functional>
#include <string>

// The message of the error an action raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const tError &e) {
        return e.what();
    }
    return "(no error)";
}
