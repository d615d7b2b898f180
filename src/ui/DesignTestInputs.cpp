// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignTestInputs.h"

#include "PanelInputs.h"

#include "controls/NumericSpinEdit.h"
#include "model/PowerSettings.h"
#include "sim/Spending.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

tDesignTestInputs::tDesignTestInputs(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto caption = [&](const QString &text, QWidget *input) { return AddCaptioned(grid, row, text, input); };
    cbSided_ = new QComboBox(this);
    cbSided_->setObjectName(QStringLiteral("cbSided"));
    cbSided_->addItems({QStringLiteral("two-sided"), QStringLiteral("one-sided, for the new drug")});
    caption(QStringLiteral("test"), cbSided_);
    spinMargin_ = MakePanelInput(this, "spinMargin", false, 1.0, tPowerSettings::kMaxMargin, 0.05, 1.0);
    spinMargin_->setToolTip(QStringLiteral("non-inferiority: the new drug's relative risk is below this margin "
                                           "(1 tests superiority)"));
    caption(QStringLiteral("non-inferiority margin"), spinMargin_);
    cbFutility_ = new QComboBox(this);
    cbFutility_->setObjectName(QStringLiteral("cbFutility"));
    cbFutility_->addItems({QStringLiteral("none"), QStringLiteral("Lan-DeMets O'Brien-Fleming type"),
                           QStringLiteral("Lan-DeMets Pocock type"), QStringLiteral("Hwang-Shih-DeCani (gamma)"),
                           QStringLiteral("Kim-DeMets power (rho)")});
    caption(QStringLiteral("futility (beta spending)"), cbFutility_);
    spinFutilityParameter_ = MakePanelInput(this, "spinFutilityParameter", false, kMinGamma, kMaxGamma, 0.5, -2);
    caption(QStringLiteral("futility parameter"), spinFutilityParameter_);
    chkBinding_ = new QCheckBox(QStringLiteral("binding futility bounds"), this);
    chkBinding_->setObjectName(QStringLiteral("chkBinding"));
    grid->addWidget(chkBinding_, row, 1, Qt::AlignLeft);

    const auto ruleChanged = [this] {
        inputChanged();
        if (!loading_)
            emit ruleEdited();
    };
    connect(cbSided_, &QComboBox::currentIndexChanged, this, ruleChanged);
    connect(spinMargin_, &tNumericSpinEdit::OnChange, this, ruleChanged);
    connect(cbFutility_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int kind = index - 1;
        if (!loading_ && kind >= 2) {
            spinFutilityParameter_->setMinFloatValue(kind == 3 ? kMinRho : kMinGamma);
            spinFutilityParameter_->setMaxFloatValue(kind == 3 ? kMaxRho : kMaxGamma);
            spinFutilityParameter_->setFloatValue(kind == 3 ? 2.0 : -2.0);
        }
        inputChanged();
    });
    connect(spinFutilityParameter_, &tNumericSpinEdit::OnChange, this, &tDesignTestInputs::inputChanged);
    connect(chkBinding_, &QCheckBox::toggled, this, &tDesignTestInputs::inputChanged);
    enableInputs();
}

void tDesignTestInputs::enableInputs()
{
    const bool oneSided = cbSided_->currentIndex() == 1;
    const int futility = cbFutility_->currentIndex() - 1;
    spinMargin_->setEnabled(oneSided);
    cbFutility_->setEnabled(oneSided);
    spinFutilityParameter_->setEnabled(oneSided && futility >= 2);
    chkBinding_->setEnabled(oneSided && futility >= 0);
}

void tDesignTestInputs::inputChanged()
{
    enableInputs();
    if (!loading_)
        emit changed();
}

void tDesignTestInputs::WriteTo(tSequentialSettings &settings) const
{
    settings.futilityKind = -1;
    settings.futilityParameter = 0.0;
    settings.binding = false;
    if (Sided() != 1)
        return;
    settings.futilityKind = cbFutility_->currentIndex() - 1;
    if (settings.futilityKind >= 2)
        settings.futilityParameter = spinFutilityParameter_->FloatValue();
    settings.binding = settings.futilityKind >= 0 && chkBinding_->isChecked();
}

int32_t tDesignTestInputs::Sided() const { return cbSided_->currentIndex() == 1 ? 1 : 2; }

double tDesignTestInputs::Margin() const
{
    return Sided() == 1 ? std::clamp(spinMargin_->FloatValue(), 1.0, tPowerSettings::kMaxMargin) : 1.0;
}

void tDesignTestInputs::ShowRule(int32_t sided, double margin)
{
    if (sided == Sided() && margin == Margin())
        return;
    loading_ = true;
    if (sided == 1)
        spinMargin_->setFloatValue(margin);
    cbSided_->setCurrentIndex(sided == 1 ? 1 : 0);
    loading_ = false;
    inputChanged();
}

void tDesignTestInputs::ReadFrom(const tSequentialSettings &settings)
{
    loading_ = true;
    cbFutility_->setCurrentIndex(std::clamp(settings.futilityKind, -1, 3) + 1);
    spinFutilityParameter_->setMinFloatValue(settings.futilityKind == 3 ? kMinRho : kMinGamma);
    spinFutilityParameter_->setMaxFloatValue(settings.futilityKind == 3 ? kMaxRho : kMaxGamma);
    if (settings.futilityKind >= 2)
        spinFutilityParameter_->setFloatValue(settings.futilityParameter);
    chkBinding_->setChecked(settings.binding);
    loading_ = false;
    enableInputs();
}

void tDesignTestInputs::WriteIdle(tIdleInputs &idle, bool hasDesign) const
{
    const int32_t kind = cbFutility_->currentIndex() - 1;
    const bool futilityInForce = Sided() == 1 && hasDesign;
    if (Sided() != 1)
        idle.margin = std::clamp(spinMargin_->FloatValue(), 1.0, tPowerSettings::kMaxMargin);
    if (!futilityInForce && kind >= 0) {
        idle.futilityKind = kind;
        idle.futilityParameter = kind >= 2 ? spinFutilityParameter_->FloatValue() : 0.0;
    }
    idle.binding = chkBinding_->isChecked() && !(futilityInForce && kind >= 0);
}

void tDesignTestInputs::ReadIdle(const tIdleInputs &idle, bool hasDesign)
{
    loading_ = true;
    if (Sided() != 1 && idle.margin > 1.0)
        spinMargin_->setFloatValue(idle.margin);
    if (!(Sided() == 1 && hasDesign) && idle.futilityKind >= 0) {
        cbFutility_->setCurrentIndex(std::clamp(idle.futilityKind, -1, 3) + 1);
        spinFutilityParameter_->setMinFloatValue(idle.futilityKind == 3 ? kMinRho : kMinGamma);
        spinFutilityParameter_->setMaxFloatValue(idle.futilityKind == 3 ? kMaxRho : kMaxGamma);
        if (idle.futilityKind >= 2)
            spinFutilityParameter_->setFloatValue(idle.futilityParameter);
    }
    if (idle.binding)
        chkBinding_->setChecked(true);
    loading_ = false;
    enableInputs();
}
