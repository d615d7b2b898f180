// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>
#include <optional>

class QWidget;

// The first input on these pages whose text is no value while the input is
// in use (not hidden, enabled), as a run that will not start says it: its
// name, its text and the value that stays in force.
std::optional<QString> InvalidInputMessage(const std::vector<const QWidget *> &pages);
