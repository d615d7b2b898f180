// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;
class tNumericSpinEdit;

// A number input of a design tab: whole or real (a real takes the locale's
// separator and a full stop), held to [minimum, maximum], centred, of the
// tabs' input width.
tNumericSpinEdit *MakePanelInput(QWidget *parent, const char *name, bool whole, double minimum, double maximum,
                                 double step, double initial);

// The window's texts write numbers one way: the locale's decimal separator,
// no grouping, as the arms and days beside them are written.
QString PanelNumber(double value, int decimals);

// A caption right-aligned before its input on row `row` of a two-column
// grid, the caption the input's buddy (its accessible name and shortcut);
// `row` moves on to the next.
QLabel *AddCaptioned(QGridLayout *grid, int &row, const QString &text, QWidget *input);
