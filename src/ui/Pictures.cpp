// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace pictures {

namespace {

// A transparent pixmap of width × height logical pixels, with its physical size rounded up: 30 ×
// 20 at a ratio of 1.25 gives 38 × 25 device pixels. The fill is needed because a new QPixmap's
// contents are undefined.
QPixmap Canvas(int width, int height, qreal ratio)
{
    QPixmap pixmap(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The icon comes from the same SVG file that is installed for the desktop,
// so the window and the application menu show one picture.
QPixmap Drops(QSvgRenderer &svg, int size)
{
    // At a ratio of 1.0 the pixmap is exactly `size` pixels square; WindowIcon adds one such
    // pixmap for each size it lists.
    QPixmap pixmap = Canvas(size, size, 1.0);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The whole SVG is rendered scaled to the pixmap.
    svg.render(&p);
    return pixmap;
}

} // namespace

// One renderer is reused for every size, so the file is loaded once; QIcon then chooses among
// these pixmaps by the size asked of it.
QIcon WindowIcon()
{
    QIcon icon;
    QSvgRenderer svg(QStringLiteral(":/icons/org.example.Quarvel.svg"));
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Drops(svg, size));
    return icon;
}

QPixmap Snail(int height, qreal ratio)
{
    // Three halves of the height, rounded down: 20 gives 30, 21 gives 31.
    const int width = height * 3 / 2;
    QPixmap pixmap = Canvas(width, height, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below is laid out on a 48 × 32 grid, and this maps it onto the pixmap. A height
    // of 20 scales both axes by 0.625; an odd height pulls the two scales very slightly apart.
    p.scale(width / 48.0, height / 32.0);
    // Body and foot.
    QPainterPath body;
    body.moveTo(4, 28);
    body.cubicTo(10, 30, 40, 30, 45, 27);
    body.lineTo(44, 22);
    body.cubicTo(40, 20, 38, 12, 40, 8);
    body.lineTo(37, 8);
    body.cubicTo(34, 14, 34, 20, 30, 22);
    body.lineTo(6, 24);
    body.closeSubpath();
    p.setPen(QPen(QColor(120, 90, 40), 1.2));
    p.setBrush(QColor(225, 195, 130));
    p.drawPath(body);
    // Feelers.
    p.drawLine(QPointF(39, 9), QPointF(36, 2));
    p.drawLine(QPointF(40, 9), QPointF(44, 3));
    p.setBrush(QColor(60, 40, 20));
    p.drawEllipse(QPointF(36, 2), 1.3, 1.3);
    p.drawEllipse(QPointF(44, 3), 1.3, 1.3);
    // Shell with its spiral.
    p.setPen(QPen(QColor(110, 60, 20), 1.5));
    p.setBrush(QColor(190, 120, 50));
    // The shell's ellipse has radii 12 and 11 about (19, 15), the same centre the spiral winds
    // around.
    p.drawEllipse(QPointF(19, 15), 12, 11);
    QPainterPath spiral;
    const QPointF centre(19, 15);
    // There are 61 points. The angle grows by 0.2 up to 12 radians, almost two turns, and the
    // radius grows from 1 to 10, so the spiral stays inside the shell.
    for (int i = 0; i <= 60; ++i) {
        const double angle = i * 0.2;
        const double radius = 1 + i * 0.15;
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i == 0 ? spiral.moveTo(point) : spiral.lineTo(point);
    }
    // The spiral is stroked only, so the shell's fill shows through it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(spiral);
    return pixmap;
}

QPixmap StopSign(int size, qreal ratio)
{
    QPixmap pixmap = Canvas(size, size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel in from the edge, so the outline's stroke is not clipped at the pixmap border.
    const double r = size / 2.0 - 1;
    const QPointF c(size / 2.0, size / 2.0);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Vertices at 22.5° plus multiples of 45° put flat edges at the top, the bottom and both
        // sides.
        const double angle = M_PI / 8 + i * M_PI / 4;
        octagon << c + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    // The white rim thickens with the sign: 1 pixel up to size 24, 2 pixels at 48.
    p.setPen(QPen(Qt::white, std::max(1.0, size / 24.0)));
    p.setBrush(QColor(200, 16, 30));
    p.drawPolygon(octagon);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // 30 % of the size, at least 6 pixels: size 32 gives 9 (9.6 truncated) and size 16 gives 6.
    font.setPixelSize(std::max(6, static_cast<int>(size * 0.3)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("STOP"));
    return pixmap;
}

} // namespace pictures
