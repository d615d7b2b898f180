// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/PlainRisk.h"

#include <QGroupBox>

class QLabel;
class tCheckedLineEdit;

// A hazard as a trial statistician states it, beside its curve's inputs: the
// median time to the event, or the share having it by a time. Given, it
// replaces the curve; the note under it says so.
class tPlainRiskInputs : public QGroupBox {
    Q_OBJECT
public:
    // `what` names the hazard in the inputs' accessible names: "event", "loss".
    tPlainRiskInputs(const QString &what, QWidget *parent = nullptr);

    const tPlainRisk &Risk() const { return risk_; }
    void SetRisk(const tPlainRisk &risk);
    bool Valid() const;

signals:
    // A risk other than the one in force was confirmed: the hazard is rebuilt.
    void changed();

private:
    void take(const tPlainRisk &risk);
    void showNote();

    tCheckedLineEdit *median_ = nullptr;
    tCheckedLineEdit *share_ = nullptr;
    QLabel *note_ = nullptr;
    tPlainRisk risk_;
};
