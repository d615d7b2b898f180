// SPDX-License-Identifier: GPL-3.0-or-later
#include "HypothesisGraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// An arrow from `from` to `to` with its head at `to`.
void Arrow(QPainter &painter, QPointF from, QPointF to, double head)
{
    painter.drawLine(from, to);
    // The head's two back corners lie head pixels behind the tip, 0.4 radians either side of the
    // line's direction.
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - QPointF(head * std::cos(angle - 0.4), head * std::sin(angle - 0.4)));
    tip.lineTo(to - QPointF(head * std::cos(angle + 0.4), head * std::sin(angle + 0.4)));
    tip.closeSubpath();
    // Filled in the pen's colour, so the head greys with the line.
    painter.fillPath(tip, painter.pen().color());
}

} // namespace

tHypothesisGraph::tHypothesisGraph(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("graph of the two hypotheses"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void tHypothesisGraph::ShowGraph(const std::array<QString, 2> &nodes, const std::array<double, 2> &pass)
{
    nodes_ = nodes;
    pass_ = pass;
    // A new graph is shown as current; SetCurrent(false) greys it.
    current_ = true;
    setAccessibleDescription(nodes_[0] + QStringLiteral("; ") + nodes_[1] +
                             QStringLiteral("; %1 of H1's level passes to H2, %2 of H2's to H1")
                                 .arg(pass_[0])
                                 .arg(pass_[1]));
    update();
}

void tHypothesisGraph::SetCurrent(bool current)
{
    current_ = current;
    update();
}

void tHypothesisGraph::Clear()
{
    // Emptying the nodes is what stops painting; pass_ stays.
    nodes_ = {};
    setAccessibleDescription({});
    update();
}

QSize tHypothesisGraph::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for 80 'x' widths and seven lines; the minimum keeps 50 widths.
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 80, metrics.lineSpacing() * 7};
}

QSize tHypothesisGraph::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 50, metrics.lineSpacing() * 7};
}

void tHypothesisGraph::paintEvent(QPaintEvent *)
{
    // Nothing is drawn before ShowGraph or after Clear.
    if (nodes_[0].isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The Disabled palette group gives the greyed ink when not current.
    QColor ink = palette().color(current_ ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(QPen(ink, 1.5));
    const QFontMetrics metrics(font());
    const double line = metrics.lineSpacing(), margin = line / 2;
    // Each node as wide as its longest line, a third of the width at most.
    const double nodeWidth = std::min(width() / 3.0, [&] {
        int widest = 0;
        for (const QString &node : nodes_)
            for (const QString &text : node.split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(text));
        return widest + 2.0 * margin;
    }());
    // Room for three text lines plus a margin above and below.
    const double nodeHeight = 3 * line + 2 * margin;
    const double top = (height() - nodeHeight) / 2;
    // The arrows' span about a node's width: close enough to read as one
    // picture on a wide window.
    const double gap = std::clamp(width() - 2 * margin - 2 * nodeWidth, 4 * line, 1.2 * nodeWidth);
    const std::array<QRectF, 2> boxes = {QRectF(margin, top, nodeWidth, nodeHeight),
                                         QRectF(margin + nodeWidth + gap, top, nodeWidth, nodeHeight)};
    for (size_t h = 0; h < 2; ++h) {
        painter.drawRoundedRect(boxes[h], line / 2, line / 2);
        painter.drawText(boxes[h], Qt::AlignCenter, nodes_[h]);
    }
    // H1 to H2 above the middle, H2 to H1 below, each labelled with its share.
    const double left = boxes[0].right(), right = boxes[1].left();
    for (size_t h = 0; h < 2; ++h) {
        // Written as not-greater, so a NaN share draws no arrow either.
        if (!(pass_[h] > 0.0))
            continue;
        const double y = top + nodeHeight / 2 + (h == 0 ? -line : line);
        const QPointF from(h == 0 ? left : right, y), to(h == 0 ? right : left, y);
        Arrow(painter, from, to, line / 2);
        const QString label = QString::number(pass_[h], 'g', 4);
        // The share sits in a line-high box spanning the gap, 2 pixels above the upper arrow or
        // below the lower one.
        const QRectF text(left, h == 0 ? y - line - 2 : y + 2, right - left, line);
        painter.drawText(text, Qt::AlignCenter, label);
    }
}
