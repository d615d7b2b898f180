// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RunController.h"
#include "RunLog.h"
#include "design/DesignRuns.h"
#include "sim/LogSink.h"

#include <string>
#include <string_view>

// The lines of a run on the worker thread, handed to the window's log in order.
class tPostedLog : public tLogSink {
public:
    tPostedLog(tRunController::tContext &context, tRunLog &log) : context_(context), log_(log) {}
    void AddToLog(std::string_view line) override
    {
        context_.Post([log = &log_, text = std::string(line)] { log->AddToLog(text); });
    }

private:
    tRunController::tContext &context_;
    tRunLog &log_;
};

// A run's hooks for its context: stopped by the controller, progress to it.
inline tRunHooks HooksOf(tRunController::tContext &context)
{
    tRunHooks hooks;
    hooks.keepGoing = [&context] { return context.KeepGoing(); };
    hooks.progress = [&context](const std::string &text) { context.Progress(text); };
    return hooks;
}
