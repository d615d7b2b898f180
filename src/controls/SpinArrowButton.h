// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

// One arrow button of a spin edit. It steps when released over itself; held
// down it also steps after a delay and then at a steady rate while the pointer
// stays on it.
//
// A modal window that opens during a hold (an error box raised by a step)
// takes the mouse, so the release never comes here: the hold ends as soon as
// the window is blocked, and a step whose own handling is still running never
// starts another one.
class tSpinArrowButton : public QWidget {
    Q_OBJECT
public:
    enum class tArrow { Up, Down };
    tSpinArrowButton(tArrow arrow, QWidget *parent);

    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

    bool isHeld() const { return held_; }

signals:
    void pressed();
    void stepRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void repeat();
    void step();
    void endHold();
    bool pointerInside(const QPointF &position) const;

    tArrow arrow_;
    bool held_ = false;
    bool under_ = false;
    bool stepping_ = false;
    QWidget *watchedWindow_ = nullptr;
    QTimer repeatTimer_;
};
