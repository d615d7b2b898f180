// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckedLineEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

tCheckedLineEdit::tCheckedLineEdit(const QString &help, tCheck check, QWidget *parent)
    : QLineEdit(parent), help_(help), check_(std::move(check))
{
    setToolTip(help_);
    connect(this, &QLineEdit::textEdited, this, &tCheckedLineEdit::recheck);
}

void tCheckedLineEdit::ShowConfirmed(const QString &text)
{
    confirmed_ = text;
    setText(text);
    recheck();
}

void tCheckedLineEdit::focusOutEvent(QFocusEvent *event)
{
    // Not when the window merely loses the focus to another or to a popup.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        confirm();
    QLineEdit::focusOutEvent(event);
}

bool tCheckedLineEdit::event(QEvent *event)
{
    // Seen here, before Tab moves the focus: in a window that is not active
    // the focus moves on without a focus-out.
    // Escape in a text that is refused restores the one in force, before
    // the window's Escape (Stop) sees the key.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && !valid_ &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::KeyPress)
            ShowConfirmed(confirmed_);
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)
            confirm();
    }
    return QLineEdit::event(event);
}

void tCheckedLineEdit::recheck()
{
    const std::string why = check_(text().trimmed());
    valid_ = why.empty();
    setStyleSheet(valid_ ? QString() : QStringLiteral("QLineEdit { color: red; }"));
    const QString inForce = confirmed_.isEmpty() ? placeholderText() : confirmed_;
    setToolTip(valid_ ? help_ : QString::fromStdString(why) + QStringLiteral("\nIn force: ") + inForce);
}

void tCheckedLineEdit::confirm()
{
    recheck();
    const QString text = this->text().trimmed();
    if (!valid_ || text == confirmed_)
        return;
    confirmed_ = text;
    emit confirmed(text);
}
