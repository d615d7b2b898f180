// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/RecruitmentPace.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// Beside the recruitment period on "basics": how recruitment runs over it,
// as relative rates over its parts. A text that is no pace stays red with
// its reason; the last pace confirmed stays in force.
class tPaceInput : public QWidget {
    Q_OBJECT
public:
    explicit tPaceInput(QWidget *parent = nullptr);

    const tRecruitmentPace &Pace() const { return pace_; }
    void SetPace(const tRecruitmentPace &pace);
    QLineEdit *input() const { return edit_; }
    // Whether the text shown is the pace in force.
    bool Valid() const { return valid_; }

signals:
    // A valid pace was confirmed: the scenario is captured again.
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();
    void confirm();

    QLineEdit *edit_ = nullptr;
    QLabel *help_ = nullptr;
    tRecruitmentPace pace_;
    bool valid_ = true;
};
