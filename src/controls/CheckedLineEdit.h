// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

// A text input confirmed as the numeric inputs are: when the focus moves on
// inside the window, or on Return or Tab. A text its check refuses stays red,
// its tooltip saying why and what is still in force; only a text the check
// takes is confirmed; Escape brings back the one in force.
class tCheckedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // `check` gives why a text is refused, empty when it is taken.
    using tCheck = std::function<std::string(const QString &text)>;

    tCheckedLineEdit(const QString &help, tCheck check, QWidget *parent = nullptr);

    // Shows a text in force (as a restore writes it), confirmed already.
    void ShowConfirmed(const QString &text);
    const QString &Confirmed() const { return confirmed_; }
    bool Valid() const { return valid_; }

signals:
    // A text the check takes, other than the one in force, was confirmed.
    void confirmed(const QString &text);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void recheck();
    void confirm();

    QString help_;
    tCheck check_;
    QString confirmed_;
    bool valid_ = true;
};
