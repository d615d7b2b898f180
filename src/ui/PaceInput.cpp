// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaceInput.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kHelp = QStringLiteral("relative rates over parts of the period, each but the last with its days: "
                                     "1:90,3:90,6 ramps up; empty: even entry");
}

tPaceInput::tPaceInput(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPace"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    auto *caption = new QLabel(QStringLiteral("recruitment pace"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("editRecruitmentRates"));
    edit_->setAccessibleName(QStringLiteral("recruitment pace"));
    edit_->setPlaceholderText(QStringLiteral("even"));
    caption->setBuddy(edit_);
    help_ = new QLabel(kHelp, this);
    help_->setObjectName(QStringLiteral("lbPaceHelp"));
    help_->setWordWrap(true);
    QFont small = help_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    help_->setFont(small);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(help_, 1, 0, 1, 2);
    edit_->setToolTip(kHelp);
    connect(edit_, &QLineEdit::textEdited, this, &tPaceInput::check);
    // Confirmed as the numeric inputs are: when the focus moves on inside the
    // window (whatever moved it), or on Return or Tab.
    edit_->installEventFilter(this);
}

bool tPaceInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                confirm();
        } else if (event->type() == QEvent::KeyPress) {
            // Tab too: in a window that is not active the focus moves on
            // without a focus-out.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)
                confirm();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void tPaceInput::SetPace(const tRecruitmentPace &pace)
{
    pace_ = pace;
    edit_->setText(QString::fromStdString(pace.Text()));
    check();
}

void tPaceInput::check()
{
    std::string why;
    valid_ = tRecruitmentPace::Parse(edit_->text().trimmed().toStdString(), &why).has_value();
    edit_->setStyleSheet(valid_ ? QString() : QStringLiteral("QLineEdit { color: red; }"));
    // A text that is no pace says why, and which pace is still in force.
    edit_->setToolTip(valid_ ? kHelp
                             : QString::fromStdString(why) + QStringLiteral("\nIn force: ") +
                                   (pace_.Even() ? QStringLiteral("even entry") : QString::fromStdString(pace_.Text())));
}

void tPaceInput::confirm()
{
    const auto pace = tRecruitmentPace::Parse(edit_->text().trimmed().toStdString(), nullptr);
    check();
    if (!pace || *pace == pace_)
        return;
    pace_ = *pace;
    emit left();
}
