#include "SpinArrowButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

tSpinArrowButton::tSpinArrowButton(tArrow arrow, QWidget *parent) : QWidget(parent), arrow_(arrow)
{
    setCursor(Qt::ArrowCursor);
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
    emit pressed();
    repeatTimer_.start(kFirstRepeatMs);
    update();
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
    held_ = false;
    repeatTimer_.stop();
    const bool inside = pointerInside(event->position());
    under_ = false;
    update();
    if (inside)
        emit stepRequested();
}

void tSpinArrowButton::repeat()
{
    repeatTimer_.setInterval(kRepeatMs);
    if (held_ && under_)
        emit stepRequested();
}
