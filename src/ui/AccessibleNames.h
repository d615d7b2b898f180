// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTabWidget;

// Names the inputs of the tabs as a screen reader should announce them: a
// combo box by its caption, not its value; an input whose name another
// input has too, with its tab's caption before it ("drop-in hazard
// function: magnitude").
void NameInputsForAssistiveTechnology(QTabWidget &tabs);
