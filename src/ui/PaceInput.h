// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/RecruitmentPace.h"

#include <QWidget>

class QLineEdit;
class tCheckedLineEdit;

// Beside the recruitment period on "basics": how recruitment runs over it,
// as relative rates over its parts. A text that is no pace stays red with
// its reason; the last pace confirmed stays in force.
class tPaceInput : public QWidget {
    Q_OBJECT
public:
    explicit tPaceInput(QWidget *parent = nullptr);

    const tRecruitmentPace &Pace() const { return pace_; }
    void SetPace(const tRecruitmentPace &pace);
    QLineEdit *input() const;
    // Whether the text shown is the pace in force.
    bool Valid() const;

signals:
    // A valid pace was confirmed: the scenario is captured again.
    void left();

private:
    tCheckedLineEdit *edit_ = nullptr;
    tRecruitmentPace pace_;
};
