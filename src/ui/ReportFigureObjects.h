// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

#include <functional>
#include <vector>

class QTextDocument;

// The report's figures inside a text document as vector drawings: each is
// drawn by the document's painter wherever the document is laid out, so a PDF
// carries curves and text, not pictures. A figure takes its size in the
// document's units of 1/96 inch.
class tReportFigureObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;

    // Registers the handler with `document`, which must outlive neither.
    explicit tReportFigureObjects(QTextDocument &document);

    // Draws a figure into a rectangle of the painter's.
    using tDraw = std::function<void(QPainter &, const QRectF &)>;
    // Adds a figure and returns the text that stands for it in the document's
    // HTML until Place() puts the figure there.
    QString Add(tDraw draw, const QSizeF &size);
    // Puts each figure where its text stands.
    void Place();

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    struct tFigure {
        tDraw draw;
        QSizeF size;
    };
    QTextDocument &document_;
    std::vector<tFigure> figures_;
};
