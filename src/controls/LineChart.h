// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

struct tLineChartAxis {
    bool Visible = true;
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Minimum = 0.0;
    double Maximum = 0.0;
    QString AxisValuesFormat = QStringLiteral("#,##0.###");
    int LabelsSeparation = 10; // percent of the label size
    double StartPosition = 0.0; // percent of the plot
    double EndPosition = 100.0;
    bool Labels = true;
    QFont LabelsFont;
    // Unset colours come from the palette, so a dark theme stays readable.
    QColor LabelsColor;
    int LabelsSize = 0; // pixels reserved; 0 measures the labels
    int TickLength = 4;
    int MinorTickLength = 2;
    int MinorTickCount = 3;
    bool TickOnLabelsOnly = true;
    bool GridVisible = true;
    QColor GridColor;
    struct {
        QString Caption;
        QFont Font;
        QColor Color;
        int Angle = 0;
    } Title;
};

class tLineChartSeries {
public:
    enum tVertAxis { aLeftAxis, aRightAxis };

    QString Title;
    QColor SeriesColor = Qt::blue; // unset: the palette's text colour
    int LineWidth = 2;
    Qt::PenStyle LineStyle = Qt::SolidLine;
    tVertAxis VertAxis = aLeftAxis;
    bool InLegend = true; // a series not in use can stay out of the legend
    int MarkerSize = 0;   // above 0: each point is marked with a dot this wide

    const std::vector<double> &XValues() const { return x_; }
    const std::vector<double> &YValues() const { return y_; }
    size_t Count() const { return x_.size(); }
    // Point labels and colours are kept only once a point has one of its own.
    QString Label(size_t index) const { return index < labels_.size() ? labels_[index] : QString(); }
    QColor PointColor(size_t index) const { return index < colors_.size() ? colors_[index] : QColor(); }

private:
    friend class tLineChart;
    std::vector<double> x_, y_;
    std::vector<QString> labels_;
    std::vector<QColor> colors_;
};

// A display-only line chart: a title, four axes, line series against the left
// or right axis and the bottom axis, and a legend. Every change only asks for
// a repaint, so a clear and thousands of additions in one handler paint once.
class tLineChart : public QWidget {
    Q_OBJECT
public:
    explicit tLineChart(QWidget *parent = nullptr);
    ~tLineChart() override;

    tLineChartAxis LeftAxis, RightAxis, BottomAxis, TopAxis;
    struct {
        bool Visible = true;
        int TopPos = 10; // percent of the height
        int ColorWidth = 12; // percent of the widest entry plus 10 pixels
        int ShadowSize = 3;
        QFont Font;
    } Legend;
    QFont TitleFont;
    QColor TitleColor = QColor(0, 0, 255);
    int MarginLeft = 3, MarginTop = 4, MarginRight = 3, MarginBottom = 4; // percent
    bool ClipPoints = true;

    tLineChartSeries *AddSeries(const QString &objectName);
    const std::vector<std::unique_ptr<tLineChartSeries>> &Series() const { return series_; }

    // Replaces every title line by the lines of `text`.
    void SetTitleText(const QString &text);
    QStringList TitleLines() const { return titleLines_; }
    // Empties a series; it keeps its settings.
    void Clear(tLineChartSeries *series);
    // Appends in constant time when x is not below the last X; otherwise inserts
    // after the last point whose X is at most x. Returns the index used.
    size_t AddXY(tLineChartSeries *series, double x, double y, const QString &label = {}, const QColor &color = {});

    // The bounds the axis takes before each drawing.
    void AxisBounds(const tLineChartAxis &axis, bool horizontal, double &minimum, double &maximum) const;

    QSize sizeHint() const override { return {500, 300}; }

    // The chart as the screen shows it, drawn by the same code: onto any
    // painter at a size in the chart's own pixels; as a PNG image at least
    // `minimumWidth` pixels wide; as SVG; or into a file by its suffix (PNG,
    // SVG or PDF, the last two with vector curves). Saving fails with
    // std::runtime_error naming the cause, the old file left whole.
    void Draw(QPainter &painter, const QSize &size) const;
    QImage ToImage(int minimumWidth = 1600) const;
    QByteArray ToSvg(const QString &title = {}) const;
    void SaveImage(const QString &path) const;
    QSize ExportSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // "copy image" and "save image…".
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct tLayout;
    tLayout computeLayout(const QSize &size) const;
    void drawTitle(QPainter &painter, const tLayout &layout) const;
    void drawLegend(QPainter &painter, const tLayout &layout) const;
    void drawAxis(QPainter &painter, const tLayout &layout, const tLineChartAxis &axis, int side) const;
    void drawSeries(QPainter &painter, const tLayout &layout) const;
    bool AxisInUse(const tLineChartAxis &axis) const;
    // The colour, or the palette's colour of `role` when it is unset.
    QColor Resolved(const QColor &color, QPalette::ColorRole role) const;

    QStringList titleLines_;
    std::vector<std::unique_ptr<tLineChartSeries>> series_;
};
