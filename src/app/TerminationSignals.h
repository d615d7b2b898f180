// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) reach the
// program as an ordinary event, so that it can end as a close does instead of
// dying where it stands. The handler only writes to a pipe; everything else
// happens in the event loop.
class tTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit tTerminationSignals(QObject *parent = nullptr);
    ~tTerminationSignals() override;

    // Whether a signal came, also before the event loop runs: long work
    // outside it (the start-up on a large store) asks this to end early.
    static bool Pending();

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};
