// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Where a run writes its lines: the window's run log, or standard output.
class tLogSink {
public:
    virtual ~tLogSink() = default;
    // Appends one line, possibly empty; may fail with "Unable to insert a line".
    virtual void AddToLog(std::string_view line) = 0;
};
