// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineChart.h"

#include "Contrast.h"

#include "AxisScale.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kGap = 4;             // between labels, ticks and titles
constexpr int kLegendPadding = 4;   // inside the legend frame
constexpr int kLegendSwatchExtra = 10;
constexpr size_t kPointsPerColumn = 2; // beyond this, draw each pixel column's extremes
constexpr double kFarAway = 1e6;

enum tSide { kLeft, kRight, kBottom, kTop };

struct tRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

int Percent(int length, double percent) { return static_cast<int>(std::lround(length * percent / 100.0)); }

} // namespace

struct tLineChart::tLayout {
    QRect plot;
    QRect title;
    QRect legend;
    tRange range[4];
    bool used[4] = {false, false, false, false};
};

tLineChart::tLineChart(QWidget *parent) : QWidget(parent)
{
    QFont arial(QStringLiteral("Arial"), 8);
    arial.setBold(false); // never the window's bold face, which an unset weight would inherit
    TitleFont = arial;
    Legend.Font = arial;
    for (tLineChartAxis *axis : {&LeftAxis, &RightAxis, &BottomAxis, &TopAxis}) {
        axis->LabelsFont = arial;
        axis->Title.Font = arial;
    }
    LeftAxis.Title.Angle = 90;
    RightAxis.Title.Angle = 270;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

tLineChart::~tLineChart() = default;

QColor tLineChart::Resolved(const QColor &color, QPalette::ColorRole role) const
{
    // A colour of the chart's own reads against the palette's background,
    // light or dark, as text does.
    return color.isValid() ? WithContrast(color, palette().color(QPalette::Window)) : palette().color(role);
}

tLineChartSeries *tLineChart::AddSeries(const QString &objectName)
{
    series_.push_back(std::make_unique<tLineChartSeries>());
    (void)objectName;
    update();
    return series_.back().get();
}

void tLineChart::SetTitleText(const QString &text)
{
    titleLines_ = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    update();
}

void tLineChart::Clear(tLineChartSeries *series)
{
    series->x_.clear();
    series->y_.clear();
    series->labels_.clear();
    series->colors_.clear();
    update();
}

size_t tLineChart::AddXY(tLineChartSeries *s, double x, double y, const QString &label, const QColor &color)
{
    size_t index = s->x_.size();
    if (!s->x_.empty() && x < s->x_.back()) {
        // From the end towards the start: after the last point with X <= x.
        index = 0;
        for (size_t i = s->x_.size(); i-- > 0;) {
            if (s->x_[i] <= x) {
                index = i + 1;
                break;
            }
        }
    }
    s->x_.insert(s->x_.begin() + static_cast<std::ptrdiff_t>(index), x);
    s->y_.insert(s->y_.begin() + static_cast<std::ptrdiff_t>(index), y);
    const bool ownLabel = !label.isEmpty() || !s->labels_.empty();
    const bool ownColor = color.isValid() || !s->colors_.empty();
    if (ownLabel) {
        s->labels_.resize(s->x_.size() - 1);
        s->labels_.insert(s->labels_.begin() + static_cast<std::ptrdiff_t>(index), label);
    }
    if (ownColor) {
        s->colors_.resize(s->x_.size() - 1);
        s->colors_.insert(s->colors_.begin() + static_cast<std::ptrdiff_t>(index), color);
    }
    update();
    return index;
}

bool tLineChart::AxisInUse(const tLineChartAxis &axis) const
{
    if (!axis.Visible || &axis == &TopAxis)
        return false;
    if (&axis == &BottomAxis)
        return !series_.empty();
    const auto wanted = &axis == &LeftAxis ? tLineChartSeries::aLeftAxis : tLineChartSeries::aRightAxis;
    return std::any_of(series_.begin(), series_.end(), [&](const auto &s) { return s->VertAxis == wanted; });
}

void tLineChart::AxisBounds(const tLineChartAxis &axis, bool horizontal, double &minimum, double &maximum) const
{
    minimum = axis.Minimum;
    maximum = axis.Maximum;
    bool any = false;
    double low = 0.0, high = 0.0;
    for (const auto &s : series_) {
        if (s->Count() == 0)
            continue;
        if (!horizontal) {
            const auto wanted = &axis == &LeftAxis ? tLineChartSeries::aLeftAxis : tLineChartSeries::aRightAxis;
            if (s->VertAxis != wanted)
                continue;
        } else if (&axis != &BottomAxis) {
            continue;
        }
        const auto &values = horizontal ? s->x_ : s->y_;
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        low = any ? std::min(low, *lo) : *lo;
        high = any ? std::max(high, *hi) : *hi;
        any = true;
    }
    if (axis.Automatic || axis.AutomaticMaximum)
        maximum = any ? high : 0.0;
    if (axis.Automatic || axis.AutomaticMinimum)
        minimum = any ? low : 0.0;
}

tLineChart::tLayout tLineChart::computeLayout(const QSize &size) const
{
    tLayout layout;
    QRect outer(QPoint(0, 0), size);
    outer.adjust(Percent(size.width(), MarginLeft), Percent(size.height(), MarginTop), -Percent(size.width(), MarginRight),
                 -Percent(size.height(), MarginBottom));

    const QFontMetrics titleMetrics(TitleFont);
    const int titleHeight = titleLines_.isEmpty() ? 0 : titleMetrics.height() * static_cast<int>(titleLines_.size());
    layout.title = QRect(outer.left(), outer.top(), outer.width(), titleHeight);

    const tLineChartAxis *axes[4] = {&LeftAxis, &RightAxis, &BottomAxis, &TopAxis};
    for (int side = 0; side < 4; ++side) {
        layout.used[side] = AxisInUse(*axes[side]);
        AxisBounds(*axes[side], side >= kBottom, layout.range[side].minimum, layout.range[side].maximum);
    }

    QRect area(outer.left(), outer.top() + titleHeight + kGap, outer.width(), outer.height() - titleHeight - kGap);

    const auto entries = std::count_if(series_.begin(), series_.end(), [](const auto &s) { return s->InLegend; });
    if (Legend.Visible && entries >= 2) {
        const QFontMetrics metrics(Legend.Font);
        int widest = 0;
        for (const auto &s : series_)
            if (s->InLegend)
                widest = std::max(widest, metrics.horizontalAdvance(s->Title));
        const int swatch = (widest + kLegendSwatchExtra) * Legend.ColorWidth / 100;
        const int legendWidth = 3 * kLegendPadding + swatch + widest;
        const int legendHeight = 2 * kLegendPadding + metrics.height() * static_cast<int>(entries);
        layout.legend = QRect(outer.right() - legendWidth, Percent(size.height(), Legend.TopPos), legendWidth, legendHeight);
        area.setRight(layout.legend.left() - 2 * kGap);
    }

    auto labelWidth = [&](const tLineChartAxis &axis, const tRange &range) {
        if (!axis.Labels)
            return 0;
        // The reserved room, widened where the labels need more, so that they
        // never run under the legend.
        const QFontMetrics metrics(axis.LabelsFont);
        return std::max({axis.LabelsSize,
                         metrics.horizontalAdvance(axisscale::FormatValue(range.minimum, axis.AxisValuesFormat, locale())),
                         metrics.horizontalAdvance(axisscale::FormatValue(range.maximum, axis.AxisValuesFormat, locale()))});
    };
    auto titleRoom = [](const tLineChartAxis &axis) {
        return axis.Title.Caption.isEmpty() ? 0 : QFontMetrics(axis.Title.Font).height() + kGap;
    };
    QMargins room;
    if (layout.used[kLeft])
        room.setLeft(LeftAxis.TickLength + kGap + labelWidth(LeftAxis, layout.range[kLeft]) + titleRoom(LeftAxis));
    if (layout.used[kRight])
        room.setRight(RightAxis.TickLength + kGap + labelWidth(RightAxis, layout.range[kRight]) + titleRoom(RightAxis));
    if (layout.used[kBottom]) {
        const int labels = BottomAxis.Labels ? QFontMetrics(BottomAxis.LabelsFont).height() : 0;
        room.setBottom(BottomAxis.TickLength + kGap + labels + titleRoom(BottomAxis));
        // Room for half of the last bottom label beyond the plot's right end.
        const int last = QFontMetrics(BottomAxis.LabelsFont)
                             .horizontalAdvance(axisscale::FormatValue(layout.range[kBottom].maximum,
                                                                       BottomAxis.AxisValuesFormat, locale()));
        room.setRight(std::max(room.right(), last / 2));
    }
    room.setTop(QFontMetrics(LeftAxis.LabelsFont).height() / 2);
    layout.plot = area.marginsRemoved(room);
    if (layout.plot.width() < 1)
        layout.plot.setWidth(1);
    if (layout.plot.height() < 1)
        layout.plot.setHeight(1);
    return layout;
}

void tLineChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Draw(painter, size());
}

void tLineChart::Draw(QPainter &painter, const QSize &size) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const tLayout layout = computeLayout(size);
    drawTitle(painter, layout);
    for (int side : {kLeft, kRight, kBottom}) {
        const tLineChartAxis &axis = side == kLeft ? LeftAxis : side == kRight ? RightAxis : BottomAxis;
        if (layout.used[side])
            drawAxis(painter, layout, axis, side);
    }
    drawSeries(painter, layout);
    drawLegend(painter, layout);
}

void tLineChart::drawTitle(QPainter &painter, const tLayout &layout) const
{
    painter.setFont(TitleFont);
    painter.setPen(Resolved(TitleColor, QPalette::WindowText));
    const int lineHeight = QFontMetrics(TitleFont).height();
    for (int i = 0; i < titleLines_.size(); ++i) {
        const QRect line(layout.title.left(), layout.title.top() + i * lineHeight, layout.title.width(), lineHeight);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, titleLines_[i]);
    }
}

void tLineChart::drawLegend(QPainter &painter, const tLayout &layout) const
{
    if (layout.legend.isEmpty())
        return;
    const QRect frame = layout.legend;
    if (Legend.ShadowSize > 0)
        painter.fillRect(frame.translated(Legend.ShadowSize, Legend.ShadowSize), palette().color(QPalette::Shadow));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(frame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(Legend.Font);
    const QFontMetrics metrics(Legend.Font);
    int widest = 0;
    for (const auto &s : series_)
        if (s->InLegend)
            widest = std::max(widest, metrics.horizontalAdvance(s->Title));
    const int swatch = (widest + kLegendSwatchExtra) * Legend.ColorWidth / 100;
    int y = frame.top() + kLegendPadding;
    for (const auto &s : series_) {
        if (!s->InLegend)
            continue;
        const QRect entry(frame.left() + kLegendPadding, y, swatch, metrics.height());
        painter.fillRect(entry.adjusted(0, metrics.height() / 4, 0, -metrics.height() / 4), Resolved(s->SeriesColor, QPalette::WindowText));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(entry.right() + kLegendPadding, y, widest + kLegendPadding, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, s->Title);
        y += metrics.height();
    }
}

void tLineChart::drawAxis(QPainter &painter, const tLayout &layout, const tLineChartAxis &axis, int side) const
{
    const QRect &plot = layout.plot;
    const bool horizontal = side == kBottom;
    const tRange range = layout.range[side];
    const int length = horizontal ? plot.width() : plot.height();
    const int origin = horizontal ? plot.left() : plot.top();
    const int startPixel = origin + Percent(length, axis.StartPosition);
    const int endPixel = origin + Percent(length, axis.EndPosition);
    // Horizontal: the minimum at the start; vertical: the maximum at the start.
    auto pixel = [&](double v) {
        return horizontal ? axisscale::ValueToPixel(v, range.minimum, range.maximum, startPixel, endPixel)
                          : axisscale::ValueToPixel(v, range.minimum, range.maximum, endPixel, startPixel);
    };

    const QFontMetrics metrics(axis.LabelsFont);
    const QString minText = axisscale::FormatValue(range.minimum, axis.AxisValuesFormat, locale());
    const QString maxText = axisscale::FormatValue(range.maximum, axis.AxisValuesFormat, locale());
    const int labelSize = horizontal ? std::max(metrics.horizontalAdvance(minText), metrics.horizontalAdvance(maxText))
                                     : metrics.height();
    const double step =
        axisscale::LabelStep(range.minimum, range.maximum, std::abs(endPixel - startPixel), labelSize, axis.LabelsSeparation);
    const std::vector<double> labels = axisscale::LabelValues(range.minimum, range.maximum, step);

    // Grid and ticks at the labels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (axis.GridVisible) {
        QPen grid(Resolved(axis.GridColor, QPalette::Mid), 1, Qt::DotLine);
        painter.setPen(grid);
        for (double v : labels) {
            const int p = pixel(v);
            if (horizontal)
                painter.drawLine(p, plot.top(), p, plot.bottom());
            else
                painter.drawLine(plot.left(), p, plot.right(), p);
        }
    }
    painter.setPen(QPen(Resolved({}, QPalette::WindowText), 1));
    const int edge = side == kLeft ? plot.left() : side == kRight ? plot.right() : plot.bottom();
    const int outward = side == kRight || side == kBottom ? 1 : -1;
    for (size_t i = 0; i < labels.size(); ++i) {
        const int p = pixel(labels[i]);
        if (horizontal)
            painter.drawLine(p, edge, p, edge + outward * axis.TickLength);
        else
            painter.drawLine(edge, p, edge + outward * axis.TickLength, p);
        if (i + 1 < labels.size() && axis.MinorTickCount > 0) {
            for (int m = 1; m <= axis.MinorTickCount; ++m) {
                const double v = labels[i] - (labels[i] - labels[i + 1]) * m / (axis.MinorTickCount + 1);
                const int q = pixel(v);
                if (horizontal)
                    painter.drawLine(q, edge, q, edge + outward * axis.MinorTickLength);
                else
                    painter.drawLine(edge, q, edge + outward * axis.MinorTickLength, q);
            }
        }
    }
    painter.setPen(QPen(Resolved({}, QPalette::WindowText), 2, Qt::SolidLine, Qt::SquareCap));
    if (horizontal)
        painter.drawLine(plot.left(), edge, plot.right(), edge);
    else
        painter.drawLine(edge, plot.top(), edge, plot.bottom());
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Labels beside the ticks.
    int labelExtent = 0;
    if (axis.Labels) {
        painter.setFont(axis.LabelsFont);
        painter.setPen(Resolved(axis.LabelsColor, QPalette::WindowText));
        const int offset = axis.TickLength + kGap;
        for (double v : labels) {
            const QString text = axisscale::FormatValue(v, axis.AxisValuesFormat, locale());
            const int p = pixel(v);
            const int w = metrics.horizontalAdvance(text);
            labelExtent = std::max(labelExtent, horizontal ? metrics.height() : w);
            if (side == kLeft)
                painter.drawText(QRect(edge - offset - w, p - metrics.height() / 2, w, metrics.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, text);
            else if (side == kRight)
                painter.drawText(QRect(edge + offset, p - metrics.height() / 2, w, metrics.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                painter.drawText(QRect(p - w / 2, edge + offset, w, metrics.height()), Qt::AlignCenter, text);
        }
        if (axis.LabelsSize > 0 && !horizontal)
            labelExtent = std::max(labelExtent, axis.LabelsSize);
    }

    if (axis.Title.Caption.isEmpty())
        return;
    painter.setFont(axis.Title.Font);
    painter.setPen(Resolved(axis.Title.Color, QPalette::WindowText));
    const QFontMetrics titleMetrics(axis.Title.Font);
    const int distance = axis.TickLength + kGap + labelExtent + kGap;
    painter.save();
    // A title longer than its side is cut with an ellipsis, never clipped
    // at both ends.
    const QString caption =
        titleMetrics.elidedText(axis.Title.Caption, Qt::ElideRight, horizontal ? plot.width() : plot.height());
    if (horizontal) {
        painter.drawText(QRect(plot.left(), edge + distance, plot.width(), titleMetrics.height()), Qt::AlignCenter,
                         caption);
    } else {
        const int x = side == kLeft ? edge - distance - titleMetrics.height() / 2 : edge + distance + titleMetrics.height() / 2;
        painter.translate(x, plot.center().y());
        painter.rotate(side == kLeft ? -axis.Title.Angle : axis.Title.Angle - 180);
        painter.drawText(QRect(-plot.height() / 2, -titleMetrics.height() / 2, plot.height(), titleMetrics.height()),
                         Qt::AlignCenter, caption);
    }
    painter.restore();
}

void tLineChart::drawSeries(QPainter &painter, const tLayout &layout) const
{
    const QRect &plot = layout.plot;
    const tRange xRange = layout.range[kBottom];
    const double xStart = plot.left() + Percent(plot.width(), BottomAxis.StartPosition);
    const double xEnd = plot.left() + Percent(plot.width(), BottomAxis.EndPosition);
    painter.save();
    if (ClipPoints)
        painter.setClipRect(plot);
    for (const auto &s : series_) {
        if (s->Count() == 0)
            continue;
        const tLineChartAxis &axis = s->VertAxis == tLineChartSeries::aLeftAxis ? LeftAxis : RightAxis;
        const tRange yRange = layout.range[s->VertAxis == tLineChartSeries::aLeftAxis ? kLeft : kRight];
        const double top = plot.top() + Percent(plot.height(), axis.StartPosition);
        const double bottom = plot.top() + Percent(plot.height(), axis.EndPosition);
        auto map = [](double v, double lo, double hi, double from, double to) {
            const double p = hi == lo ? (from + to) / 2 : from + (v - lo) * (to - from) / (hi - lo);
            // Far outside the plot a line only needs its direction; keep the
            // rasteriser's coordinates sane.
            return std::isfinite(p) ? std::clamp(p, -kFarAway, kFarAway) : (p > 0 ? kFarAway : -kFarAway);
        };
        QPolygonF line;
        const size_t n = s->Count();
        const auto columns = static_cast<size_t>(std::max(1, plot.width()));
        if (n > kPointsPerColumn * columns) {
            // Far more points than pixels: each pixel column keeps its first,
            // lowest, highest and last point, which draws the same line.
            line.reserve(static_cast<qsizetype>(4 * columns + 4));
            size_t i = 0;
            while (i < n) {
                const double px = std::floor(map(s->x_[i], xRange.minimum, xRange.maximum, xStart, xEnd));
                size_t j = i + 1, lo = i, hi = i;
                while (j < n && std::floor(map(s->x_[j], xRange.minimum, xRange.maximum, xStart, xEnd)) == px) {
                    if (s->y_[j] < s->y_[lo])
                        lo = j;
                    if (s->y_[j] > s->y_[hi])
                        hi = j;
                    ++j;
                }
                for (size_t k : {i, std::min(lo, hi), std::max(lo, hi), j - 1})
                    line << QPointF(map(s->x_[k], xRange.minimum, xRange.maximum, xStart, xEnd),
                                    map(s->y_[k], yRange.minimum, yRange.maximum, bottom, top));
                i = j;
            }
        } else {
            line.reserve(static_cast<qsizetype>(n));
            for (size_t i = 0; i < n; ++i)
                line << QPointF(map(s->x_[i], xRange.minimum, xRange.maximum, xStart, xEnd),
                                map(s->y_[i], yRange.minimum, yRange.maximum, bottom, top));
        }
        painter.setPen(QPen(Resolved(s->SeriesColor, QPalette::WindowText), s->LineWidth, s->LineStyle, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
        if (s->MarkerSize > 0) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Resolved(s->SeriesColor, QPalette::WindowText));
            const double r = s->MarkerSize / 2.0;
            for (const QPointF &point : line)
                painter.drawEllipse(point, r, r);
            painter.restore();
        }
    }
    painter.restore();
}

QSize tLineChart::ExportSize() const
{
    // A chart never shown (on a tab not yet opened) has no size of its own.
    return (isVisible() || testAttribute(Qt::WA_Resized)) && width() >= 160 && height() >= 120 ? size() : QSize(900, 560);
}

QImage tLineChart::ToImage(int minimumWidth) const
{
    const QSize logical = ExportSize();
    const double scale = std::max(1.0, static_cast<double>(minimumWidth) / logical.width());
    QImage image(QSize(static_cast<int>(std::lround(logical.width() * scale)),
                       static_cast<int>(std::lround(logical.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // The layout measures text at the screen's resolution: the image draws it
    // at the same one, so that nothing measured is drawn larger.
    image.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.scale(scale, scale);
    Draw(painter, logical);
    return image;
}

QByteArray tLineChart::ToSvg(const QString &title) const
{
    const QSize logical = ExportSize();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(logical);
    svg.setViewBox(QRect(QPoint(0, 0), logical));
    svg.setTitle(title);
    svg.setResolution(logicalDpiX());
    {
        QPainter painter(&svg);
        painter.fillRect(QRect(QPoint(0, 0), logical), palette().color(QPalette::Window));
        Draw(painter, logical);
    }
    return buffer.data();
}

void tLineChart::SaveImage(const QString &path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
    if (suffix == QLatin1String("svg")) {
        file.write(ToSvg(QFileInfo(path).completeBaseName()));
    } else if (suffix == QLatin1String("pdf")) {
        const QSize logical = ExportSize();
        QPdfWriter pdf(&file);
        // One unit of the page is one of the chart's pixels, at the screen's
        // resolution, as the layout measures its text.
        pdf.setResolution(logicalDpiX());
        pdf.setPageSize(QPageSize(QSizeF(logical.width() * 72.0 / logicalDpiX(), logical.height() * 72.0 / logicalDpiX()),
                                  QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        Draw(painter, logical);
    } else {
        if (!ToImage().save(&file, "PNG"))
            throw std::runtime_error("Cannot write the image \"" + path.toStdString() + "\"");
    }
    if (!file.commit())
        throw std::runtime_error("Stream write error: " + file.errorString().toStdString());
}

void tLineChart::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("copy image"));
    copy->setObjectName(QStringLiteral("actionCopyImage"));
    QAction *save = menu.addAction(QStringLiteral("save image\u2026"));
    save->setObjectName(QStringLiteral("actionSaveImage"));
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copy) {
        QApplication::clipboard()->setImage(ToImage());
    } else if (chosen == save) {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("save image"), QString(),
            QStringLiteral("PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf)"), &filter);
        if (path.isEmpty())
            return;
        // The type chosen names the file when the name has no suffix of its own.
        QString named = path;
        if (QFileInfo(path).suffix().isEmpty())
            named += filter.contains(QLatin1String("svg")) ? QStringLiteral(".svg")
                     : filter.contains(QLatin1String("pdf")) ? QStringLiteral(".pdf")
                                                              : QStringLiteral(".png");
        SaveImage(named);
    }
}
