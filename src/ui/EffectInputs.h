// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/EffectSettings.h"

#include <QWidget>

class tNumericSpinEdit;

// Under the relative risk on "basics": when the new drug's effect starts, and
// its relative risk before that.
class tEffectInputs : public QWidget {
    Q_OBJECT
public:
    explicit tEffectInputs(QWidget *parent = nullptr);

    tEffectSettings Settings() const;
    void SetSettings(const tEffectSettings &settings);

    tNumericSpinEdit *delayInput() const { return spinDelay_; }
    tNumericSpinEdit *earlyInput() const { return spinEarly_; }

signals:
    // An input was left: the scenario is captured again.
    void left();

private:
    tNumericSpinEdit *spinDelay_ = nullptr;
    tNumericSpinEdit *spinEarly_ = nullptr;
};
