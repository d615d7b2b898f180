#pragma once

#include <QTimer>
#include <QWidget>

// One arrow button of a spin edit. It steps when released over itself; held
// down it also steps after a delay and then at a steady rate while the pointer
// stays on it.
class tSpinArrowButton : public QWidget {
    Q_OBJECT
public:
    enum class tArrow { Up, Down };
    tSpinArrowButton(tArrow arrow, QWidget *parent);

    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

signals:
    void pressed();
    void stepRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void repeat();
    bool pointerInside(const QPointF &position) const;

    tArrow arrow_;
    bool held_ = false;
    bool under_ = false;
    QTimer repeatTimer_;
};
