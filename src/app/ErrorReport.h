// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class QWidget;

// The one place where errors are shown: the standard error box, modal,
// titled with the application title, with an error icon and one OK button.
void ShowErrorBox(const QString &message);
// Tests replace the box to read what it would show; null restores the box.
using tErrorBoxPresenter = std::function<void(const QString &text)>;
void SetErrorBoxPresenter(tErrorBoxPresenter presenter);
void ShowError(std::exception_ptr error);
// The program is ending and nobody can answer a box: errors go to standard
// error instead.
void SetQuitting();

// Runs a handler; an error it raises ends it and is shown, and the program
// goes on with the next event.
void RunReportingErrors(const std::function<void()> &handler);

// The application title: the executable's name up to its first full stop,
// every letter after the first in lower case.
QString ApplicationTitle(const QString &executablePath);
// The title the error box carries. It is kept here rather than as Qt's
// application display name, which the platform would append to every
// window's caption ("save current settings — Quarvel").
void SetApplicationTitle(const QString &title);
QString CurrentApplicationTitle();

// Shows errors that escape event handlers instead of letting them end the
// program.
class tApplication : public QApplication {
public:
    tApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
