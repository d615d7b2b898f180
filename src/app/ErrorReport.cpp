// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorReport.h"

#include "model/Error.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <new>

QString ApplicationTitle(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

namespace {
QString &StoredTitle()
{
    static QString title;
    return title;
}

tErrorBoxPresenter &Presenter()
{
    static tErrorBoxPresenter presenter;
    return presenter;
}
} // namespace

void SetApplicationTitle(const QString &title) { StoredTitle() = title; }

QString CurrentApplicationTitle()
{
    if (StoredTitle().isEmpty() && !QCoreApplication::arguments().isEmpty())
        return ApplicationTitle(QCoreApplication::arguments().constFirst());
    return StoredTitle();
}

void SetErrorBoxPresenter(tErrorBoxPresenter presenter) { Presenter() = std::move(presenter); }

namespace {
bool quitting = false;
} // namespace

void SetQuitting() { quitting = true; }

void ShowErrorBox(const QString &message)
{
    const QString text = QString::fromStdString(ErrorBoxText(message.toStdString()));
    if (Presenter()) {
        Presenter()(text);
        return;
    }
    if (quitting) {
        std::fprintf(stderr, "quarvel: %s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, CurrentApplicationTitle(),
                    text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void ShowError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        ShowErrorBox(QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unexpected error"));
    }
}

void RunReportingErrors(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        ShowError(std::current_exception());
    }
}

tApplication::tApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    SetApplicationTitle(ApplicationTitle(QString::fromLocal8Bit(argv[0])));
}

bool tApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowError(std::current_exception());
        return false;
    }
}
