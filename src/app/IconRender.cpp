// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the icon's SVG file as PNG files of the given sizes, each into
// OUTDIR/<size>x<size>/, as the icon theme lays them out.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Needs a file, a folder and at least one size, else exits with 2. Loads the SVG once and then,
// for each size in turn, paints it onto a transparent square image and saves that image. It stops
// with exit code 1 at the first image that cannot be written; images written before then stay.
int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: quarvel_icon_render SVG OUTDIR SIZE...\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "quarvel_icon_render: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // Text that is not a number gives 0 here.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the fill is what makes the background
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The renderer scales the SVG to the painter's viewport, which is the whole image, so
        // every size gets the full icon.
        svg.render(&painter);
        painter.end();
        const QString sub = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
        // The result of mkpath is not checked: a folder that could not be made shows up as the
        // save failing.
        QDir().mkpath(sub);
        if (!image.save(sub + QStringLiteral("/org.example.Quarvel.png"))) {
            std::fprintf(stderr, "quarvel_icon_render: cannot write the %d-pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
