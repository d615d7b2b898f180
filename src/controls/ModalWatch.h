// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Notes whether a modal window blocked the window of `widget` while this
// watch was alive: a sign that something the watched action did opened a box
// of its own and took the user's input away.
class tModalWatch : public QObject {
public:
    explicit tModalWatch(QWidget *widget) : window_(widget->window()) { window_->installEventFilter(this); }
    ~tModalWatch() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }
    tModalWatch(const tModalWatch &) = delete;
    tModalWatch &operator=(const tModalWatch &) = delete;

    bool blocked() const { return blocked_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowBlocked)
            blocked_ = true;
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool blocked_ = false;
};
