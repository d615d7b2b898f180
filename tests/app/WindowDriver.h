// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainWindow.h"
#include "controls/NumericSpinEdit.h"
#include "ui/RunLog.h"

#include <QStringList>
#include <QTabWidget>
#include <QTest>

// Acts on the window as a person does: types into an input on its tab and
// leaves it with Tab.
inline void TypeInto(tfmTavelin &window, tNumericSpinEdit *spin, const QString &text)
{
    for (QWidget *w = spin; w; w = w->parentWidget())
        if (window.tabs()->indexOf(w) >= 0)
            window.tabs()->setCurrentWidget(w);
    spin->setFocus(Qt::TabFocusReason);
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Tab);
}

inline QStringList LogLinesOf(const tfmTavelin &window)
{
    QStringList lines;
    for (std::string_view line : window.runLog().model().Lines())
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return lines;
}
