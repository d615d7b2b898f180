// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/LineChart.h"

#include <QImage>
#include <QPainter>

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

TEST(LineChart, AddXYKeepsXAscending)
{
    tLineChart chart;
    tLineChartSeries *s = chart.AddSeries(QStringLiteral("s"));
    // AddXY returns the index where the point landed in the series sorted by X. 3 goes in at 0,
    // then 1 goes in before it at 0, then 2 lands between them at 1.
    EXPECT_EQ(chart.AddXY(s, 3, 30), 0u);
    EXPECT_EQ(chart.AddXY(s, 1, 10), 0u);
    EXPECT_EQ(chart.AddXY(s, 2, 20), 1u);
    // A second point with an equal X goes after the first one, so the order of equal X values is
    // the order they were added.
    EXPECT_EQ(chart.AddXY(s, 2, 21, QStringLiteral("second two")), 2u) << "after the equal X";
    EXPECT_EQ(s->XValues(), (std::vector<double>{1, 2, 2, 3}));
    EXPECT_EQ(s->YValues(), (std::vector<double>{10, 20, 21, 30}));
    EXPECT_EQ(s->Label(2), QStringLiteral("second two"));
    // A point added without a label reads back an empty string.
    EXPECT_EQ(s->Label(1), QString());
    chart.Clear(s);
    EXPECT_EQ(s->Count(), 0u);
    // Clear empties the series but leaves it on the chart.
    EXPECT_EQ(chart.Series().size(), 1u);
}

TEST(LineChart, AutomaticAndFixedBounds)
{
    tLineChart chart;
    // With Automatic and AutomaticMinimum both off, the left axis takes its lower bound from
    // Minimum (0), while its upper bound still follows the data, 0.004 below.
    chart.LeftAxis.Automatic = false;
    chart.LeftAxis.AutomaticMinimum = false;
    chart.LeftAxis.Minimum = 0;
    tLineChartSeries *hazard = chart.AddSeries(QStringLiteral("hazard"));
    tLineChartSeries *count = chart.AddSeries(QStringLiteral("count"));
    // The count series is moved to the right axis, so its values of 850 to 1000 stay out of the
    // left axis's bounds. The left axis then holds only the hazard's 0.002 to 0.004.
    count->VertAxis = tLineChartSeries::aRightAxis;
    double lo = -1, hi = -1;
    chart.AxisBounds(chart.LeftAxis, false, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0) << "an empty chart has bounds 0 and 0";
    chart.AddXY(hazard, 1, 0.002);
    chart.AddXY(hazard, 2, 0.004);
    chart.AddXY(hazard, 3, 0.003);
    chart.AddXY(count, 1, 1000);
    chart.AddXY(count, 2, 850);
    chart.AxisBounds(chart.LeftAxis, false, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0.004);
    // AxisBounds is called with true for the bottom axis, and its bounds come out as the X range
    // of the data, 1 to 3.
    chart.AxisBounds(chart.BottomAxis, true, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    chart.AxisBounds(chart.RightAxis, false, lo, hi);
    EXPECT_EQ(lo, 850) << "right axis left automatic here";
    EXPECT_EQ(hi, 1000);
}

TEST(LineChart, PaintsWhereTheDataSay)
{
    tLineChart chart;
    chart.resize(400, 300);
    chart.ClipPoints = true;
    tLineChartSeries *s = chart.AddSeries(QStringLiteral("s"));
    s->SeriesColor = Qt::blue;
    // The curve is 0 on days 1 to 50 and 1 on days 51 to 100. The column at a quarter of the width
    // falls in the zero half, and the column at three quarters falls in the one half.
    for (int day = 1; day <= 100; ++day)
        chart.AddXY(s, day, day <= 50 ? 0.0 : 1.0);
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    chart.render(&image);
    // This accepts antialiased shades of the blue series colour, not only pure blue. It rejects
    // white and any grey.
    auto bluish = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 100 && qGreen(p) < 100; };
    int leftLow = -1, rightHigh = -1;
    // Scanning from top to bottom, leftLow keeps the last blue pixel in its column and rightHigh
    // keeps the first. The check therefore compares the lowest blue on the left with the highest
    // on the right, where a larger y lies lower on screen.
    for (int y = 0; y < image.height(); ++y) {
        if (bluish(image.pixel(image.width() / 4, y)))
            leftLow = y;
        if (rightHigh < 0 && bluish(image.pixel(image.width() * 3 / 4, y)))
            rightHigh = y;
    }
    ASSERT_GE(leftLow, 0);
    ASSERT_GE(rightHigh, 0);
    EXPECT_GT(leftLow, rightHigh + 100) << "the zero half lies low, the one half high";
}

} // namespace

namespace {

// A chart leaves the program as PNG (at least 1600 pixels wide), SVG and PDF,
// each drawn by the chart's own painting code: the SVG holds the curve as a
// path or polyline, the PDF is a PDF.
TEST(LineChart, SavedAsPngSvgAndPdf)
{
    tLineChart chart;
    chart.resize(500, 300);
    tLineChartSeries *series = chart.AddSeries(QStringLiteral("curve"));
    for (int x = 0; x <= 100; ++x)
        chart.AddXY(series, x, std::sin(x / 10.0));
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("c.png")), svg = folder.filePath(QStringLiteral("c.svg")),
                  pdf = folder.filePath(QStringLiteral("c.pdf"));
    // The same call writes all three formats, so the format is chosen from the path alone.
    for (const QString &path : {png, svg, pdf})
        chart.SaveImage(path);
    const QImage image(png);
    EXPECT_GE(image.width(), 1600);
    // Cross-multiplying checks the 500:300 ratio without dividing. For example, an image 1600
    // pixels wide must be 960 high.
    EXPECT_EQ(image.width() * 300, image.height() * 500) << "the chart's proportions";
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    int curves = 0;
    // Every path or polyline start element counts as a curve. The loop stops at the end of the
    // document or at a parse error, which hasError reports afterwards.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline")))
            ++curves;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(curves, 0);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    // Every PDF file begins with the four bytes "%PDF".
    EXPECT_TRUE(pdfFile.read(4) == "%PDF");
    // A folder that does not exist: an error naming the file.
    EXPECT_THROW(chart.SaveImage(folder.filePath(QStringLiteral("none/c.png"))), std::runtime_error);
}

} // namespace
