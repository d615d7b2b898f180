// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutWindow.h"

#include "VersionRecord.h"
#include "model/Error.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

#include <cmath>

namespace {

// Positions of the layout at 120 pixels per inch.
int Scaled(int layoutPixels) { return static_cast<int>(std::lround(layoutPixels * 96.0 / 120.0)); }

// Scaled turns layout pixels at 120 per inch into 96 per inch: 13 gives lround(10.4) = 10.
QFont Face(int layoutPixels)
{
    QFont font;
    font.setPixelSize(Scaled(layoutPixels));
    font.setBold(true);
    return font;
}

// A drawn stand-in for a portrait: a survival curve falling in steps over a
// pale grid, framed like a photograph.
QPixmap Portrait(QSize size, qreal ratio)
{
    // The pixmap holds device pixels, so it stays sharp on high-density screens.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(250, 248, 240));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(6, 6, size.width() - 12, size.height() - 12);
    p.setPen(QPen(QColor(220, 215, 200), 1));
    for (int i = 1; i < 6; ++i) {
        const double y = frame.top() + frame.height() * i / 6;
        p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    QPainterPath old, fresh;
    double a = 1.0, b = 1.0;
    old.moveTo(frame.left(), frame.top() + 8);
    fresh.moveTo(frame.left(), frame.top() + 8);
    // Each step goes across, then drops as the survival falls: after 12 steps the red curve is at
    // 0.86^12 ≈ 0.16 and the blue one at 0.93^12 ≈ 0.42.
    for (int step = 1; step <= 12; ++step) {
        const double x = frame.left() + frame.width() * step / 12;
        const double ya = frame.top() + 8 + (frame.height() - 16) * (1 - a);
        const double yb = frame.top() + 8 + (frame.height() - 16) * (1 - b);
        old.lineTo(x, ya);
        fresh.lineTo(x, yb);
        a *= 0.86;
        b *= 0.93;
        old.lineTo(x, frame.top() + 8 + (frame.height() - 16) * (1 - a));
        fresh.lineTo(x, frame.top() + 8 + (frame.height() - 16) * (1 - b));
    }
    p.setPen(QPen(QColor(200, 30, 40), 2));
    p.drawPath(old);
    p.setPen(QPen(QColor(30, 60, 200), 2));
    p.drawPath(fresh);
    p.setPen(QPen(QColor(120, 110, 90), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3));
    return pixmap;
}

} // namespace

void tWebAddressLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double-click emits the signal.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

QString tfmAbout::OwnExecutable()
{
    // /proc/self/exe names the running program directly where it exists; otherwise the first
    // argument is used.
    if (QFileInfo::exists(QStringLiteral("/proc/self/exe")))
        return QStringLiteral("/proc/self/exe");
    const QStringList arguments = QCoreApplication::arguments();
    // With no arguments the path is empty.
    if (arguments.isEmpty())
        return {};
    const QFileInfo started(arguments.constFirst());
    // A name with a folder was started as it stands; a bare name came from PATH.
    if (arguments.constFirst().contains(QLatin1Char('/')))
        return started.absoluteFilePath();
    // findExecutable searches PATH and gives an empty string when nothing is found.
    return QStandardPaths::findExecutable(started.fileName());
}

QString tfmAbout::WebAddress() { return QStringLiteral("https://quarvel.example.org/"); }

tfmAbout::tfmAbout(QWidget *parent, std::function<void(const std::function<void()> &)> handle)
    : QDialog(parent), handle_(std::move(handle))
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("about the quarvel program"));
    // The dialog is modeless, so the main window stays usable while it is open.
    setModal(false);
    setFont(Face(13));
    if (parent)
        setWindowIcon(parent->windowIcon());

    lbVersion_ = new QLabel(QStringLiteral("version"), this);
    lbVersion_->setObjectName(QStringLiteral("lbVersion"));
    lbVersion_->move(Scaled(82), Scaled(13));
    auto *lbProgramBy = new QLabel(QStringLiteral("program written by"), this);
    lbProgramBy->setObjectName(QStringLiteral("lbProgramBy"));
    lbProgramBy->setFont(Face(15));
    lbProgramBy->move(Scaled(68), Scaled(63));
    auto *imageOrwen = new QLabel(this);
    imageOrwen->setObjectName(QStringLiteral("imageOrwen"));
    imageOrwen->setGeometry(Scaled(51), Scaled(94), Scaled(163), Scaled(194));
    // The picture is drawn at the dialog's device pixel ratio and the label's size.
    imageOrwen->setPixmap(Portrait(imageOrwen->size(), devicePixelRatioF()));
    imageOrwen->setToolTip(QStringLiteral("two survival curves parting: what a well-planned trial shows"));
    auto *lbOrwen = new QLabel(QStringLiteral("The Quarvel developers"), this);
    lbOrwen->setObjectName(QStringLiteral("lbOrwen"));
    lbOrwen->setFont(Face(17));
    lbOrwen->move(Scaled(33), Scaled(305));
    auto *lbWebAddress = new tWebAddressLabel(WebAddress(), this);
    lbWebAddress->setObjectName(QStringLiteral("lbWebAddress"));
    QFont link = Face(13);
    link.setUnderline(true);
    lbWebAddress->setFont(link);
    lbWebAddress->setStyleSheet(QStringLiteral("color: blue"));
    lbWebAddress->setCursor(Qt::PointingHandCursor);
    lbWebAddress->move(Scaled(75), Scaled(341));
    auto *btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(Scaled(95), Scaled(396), Scaled(75), Scaled(25));
    // OK hides the dialog rather than deleting it, so the same window can be shown again.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::hide);
    connect(lbWebAddress, &tWebAddressLabel::doubleClicked, this,
            [this] { handle_([this] { lbWebAddressDblClick(); }); });

    // Sizing the labels to their text first gives the address label its real width before the
    // dialog's size is fixed.
    for (QLabel *label : {lbVersion_, lbProgramBy, lbOrwen, static_cast<QLabel *>(lbWebAddress)})
        label->adjustSize();
    // The width is at least Scaled(265) = 212 pixels, or wider to fit the address with a margin.
    setFixedSize(std::max(Scaled(265), lbWebAddress->geometry().right() + Scaled(20)), Scaled(440));
}

void tfmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on every showing, so the version text is read afresh each time.
    FormShow();
}

void tfmAbout::FormShow()
{
    lbVersion_->setText(QStringLiteral("version ") +
                        QString::fromStdString(GetVersionText(executablePath_.toStdString())));
    // The label is resized because the version text may be longer than the placeholder.
    lbVersion_->adjustSize();
}

void tfmAbout::lbWebAddressDblClick()
{
    // A failed openUrl becomes a tError with the address.
    if (!QDesktopServices::openUrl(QUrl(WebAddress())))
        throw tError("The web address " + WebAddress().toStdString() + " could not be opened: no program to open it");
}
