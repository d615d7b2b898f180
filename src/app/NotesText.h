// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The help text of the "notes" tab.
QString NotesText();
