// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A line of help under an input: wrapped, a little smaller than the input's.
inline QLabel *HelpLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}
