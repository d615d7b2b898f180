// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpinArrowButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

// The repeat timer is periodic: a press starts it at kFirstRepeatMs, and repeat() sets the
// interval to kRepeatMs on its first firing, so a held button first steps after 400 ms and then
// every 100 ms while the pointer stays on it.
tSpinArrowButton::tSpinArrowButton(tArrow arrow, QWidget *parent) : QWidget(parent), arrow_(arrow)
{
    setCursor(Qt::ArrowCursor);
    // NoFocus keeps a click on the button from moving keyboard focus onto it.
    setFocusPolicy(Qt::NoFocus);
    repeatTimer_.setSingleShot(false);
    connect(&repeatTimer_, &QTimer::timeout, this, &tSpinArrowButton::repeat);
}

bool tSpinArrowButton::pointerInside(const QPointF &position) const { return rect().contains(position.toPoint()); }

void tSpinArrowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton button;
    button.initFrom(this);
    // The button looks sunken only while the press is held and the pointer is over it, matching
    // the rule that a release elsewhere does not step.
    button.state |= (held_ && under_) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &button, &painter, this);
    QStyleOption glyph;
    glyph.initFrom(this);
    glyph.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(arrow_ == tArrow::Up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &glyph,
                           &painter, this);
}

void tSpinArrowButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    held_ = true;
    under_ = true;
    // The top-level window is watched because a modal window that opens mid-hold blocks it and
    // takes the mouse; eventFilter then ends the hold.
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
    emit pressed();
    // A handler of pressed() may already have ended the hold, for example by opening a modal
    // window, so the timer starts only if the hold still stands.
    if (held_)
        repeatTimer_.start(kFirstRepeatMs);
    update();
}

bool tSpinArrowButton::eventFilter(QObject *watched, QEvent *event)
{
    // WindowBlocked means a modal window now covers the watched window, so the release will not
    // reach this button.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowBlocked)
        endHold();
    return QWidget::eventFilter(watched, event);
}

void tSpinArrowButton::endHold()
{
    held_ = false;
    under_ = false;
    repeatTimer_.stop();
    // The filter is removed and the pointer cleared together, so a second endHold() in the same
    // hold does nothing more.
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_ = nullptr;
    }
    update();
}

void tSpinArrowButton::step()
{
    // stepping_ stays set for the whole run of the connected slots, so a repeat or release
    // arriving from an event loop those slots open can tell.
    stepping_ = true;
    emit stepRequested();
    stepping_ = false;
}

void tSpinArrowButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!held_)
        return;
    const bool inside = pointerInside(event->position());
    if (inside != under_) {
        under_ = inside;
        update();
    }
}

void tSpinArrowButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !held_)
        return;
    const bool inside = pointerInside(event->position());
    endHold();
    // A release that arrives while a step's handling is still running does not start a nested
    // step.
    if (inside && !stepping_)
        step();
}

void tSpinArrowButton::repeat()
{
    // A repeat that arrives while a step is still being handled comes from
    // an event loop that the step itself opened (a modal box): the user can
    // no longer see or end the hold, so it ends here.
    if (stepping_) {
        endHold();
        return;
    }
    repeatTimer_.setInterval(kRepeatMs);
    if (held_ && under_)
        step();
}
