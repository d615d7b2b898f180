// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFigureObjects.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kFigureIndex = QTextFormat::UserProperty + 1;

QString Marker(size_t index) { return QStringLiteral("[[quarvel-figure-%1]]").arg(index); }

} // namespace

tReportFigureObjects::tReportFigureObjects(QTextDocument &document) : QObject(&document), document_(document)
{
    document.documentLayout()->registerHandler(kObjectType, this);
}

QString tReportFigureObjects::Add(tDraw draw, const QSizeF &size)
{
    figures_.push_back({std::move(draw), size});
    return Marker(figures_.size() - 1);
}

void tReportFigureObjects::Place()
{
    for (size_t i = 0; i < figures_.size(); ++i) {
        QTextCursor found = document_.find(Marker(i));
        if (found.isNull())
            continue;
        QTextCharFormat format;
        format.setObjectType(kObjectType);
        format.setProperty(kFigureIndex, static_cast<int>(i));
        found.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
}

QSizeF tReportFigureObjects::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const auto index = static_cast<size_t>(format.property(kFigureIndex).toInt());
    if (index >= figures_.size())
        return {};
    // Laid out on a device of its own (a printer), the document counts in
    // that device's pixels.
    double scale = 1.0;
    if (const QPaintDevice *device = document->documentLayout()->paintDevice())
        scale = device->logicalDpiX() / 96.0;
    return figures_[index].size * scale;
}

void tReportFigureObjects::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                      const QTextFormat &format)
{
    const auto index = static_cast<size_t>(format.property(kFigureIndex).toInt());
    if (index >= figures_.size())
        return;
    painter->save();
    figures_[index].draw(*painter, rect);
    painter->restore();
}
