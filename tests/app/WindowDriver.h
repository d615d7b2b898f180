// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "controls/NumericSpinEdit.h"
#include "ui/RunLog.h"

#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

// A window on a store of its own in `folder`, shown and made active, its
// error boxes collected in `errors` until the test sets another presenter.
inline std::unique_ptr<tfmTavelin> OpenWindow(const QTemporaryDir &folder, QStringList &errors)
{
    SetErrorBoxPresenter([&errors](const QString &text) { errors << text; });
    auto window = std::make_unique<tfmTavelin>(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
    window->FormShow();
    window->show();
    window->activateWindow();
    return window;
}
