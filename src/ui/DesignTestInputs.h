// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/IdleInputs.h"
#include "model/SequentialSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class tCheckedLineEdit;
class tNumericSpinEdit;

// How a group-sequential design tests, as the interim analyses tab asks it:
// two- or one-sided, and for a one-sided design a non-inferiority margin and
// futility bounds (their spending family and parameter, or fixed bounds on
// the Z scale, binding or not), and what each interim tests.
// Inputs that do not apply are disabled, and keep their values. The sides and
// margin are the power settings', shown here too: ShowRule takes them in, and
// ruleEdited says the user changed them here.
class tDesignTestInputs : public QWidget {
    Q_OBJECT
public:
    explicit tDesignTestInputs(QWidget *parent = nullptr);

    // The futility fields of `settings` from the inputs; the others kept.
    void WriteTo(tSequentialSettings &settings) const;
    void ReadFrom(const tSequentialSettings &settings);
    // The inputs that are off, into `idle` (futility bounds apply to a
    // one-sided design with interims), and back, where they are off.
    void WriteIdle(tIdleInputs &idle, bool hasDesign) const;
    void ReadIdle(const tIdleInputs &idle, bool hasDesign);
    // The sides and margin, as the power settings hold them.
    void ShowRule(int32_t sided, double margin);
    int32_t Sided() const;
    double Margin() const;

    QComboBox *sidedChoice() const { return cbSided_; }
    tNumericSpinEdit *marginInput() const { return spinMargin_; }
    QComboBox *futilityChoice() const { return cbFutility_; }
    tNumericSpinEdit *futilityParameterInput() const { return spinFutilityParameter_; }
    QCheckBox *bindingCheck() const { return chkBinding_; }
    tCheckedLineEdit *futilityZInput() const { return editFutilityZ_; }
    tCheckedLineEdit *looksInput() const { return editLooks_; }

signals:
    void changed();
    void ruleEdited();

private:
    void enableInputs();
    void inputChanged();

    QComboBox *cbSided_ = nullptr;
    tNumericSpinEdit *spinMargin_ = nullptr;
    QComboBox *cbFutility_ = nullptr;
    tNumericSpinEdit *spinFutilityParameter_ = nullptr;
    QCheckBox *chkBinding_ = nullptr;
    tCheckedLineEdit *editFutilityZ_ = nullptr;
    tCheckedLineEdit *editLooks_ = nullptr;
    bool loading_ = false;
};
