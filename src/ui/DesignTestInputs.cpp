// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignTestInputs.h"

#include "PanelInputs.h"

#include "controls/CheckedLineEdit.h"
#include "controls/NumericSpinEdit.h"
#include "model/InterimChoices.h"
#include "model/PowerSettings.h"
#include "sim/Spending.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {
// The futility choice after the four spending families.
constexpr int kFixedFutility = 4;
} // namespace

tDesignTestInputs::tDesignTestInputs(QWidget *parent) : QWidget(parent)
{
    // No margins of its own: the interim panel places this widget inside a cell of its own grid,
    // across both columns.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Captures grid and row by reference, so each call places its caption and input at the row as
    // it stands when called; the checkbox below advances row itself.
    const auto caption = [&](const QString &text, QWidget *input) { return AddCaptioned(grid, row, text, input); };
    cbSided_ = new QComboBox(this);
    cbSided_->setObjectName(QStringLiteral("cbSided"));
    // Index 1 is one-sided; Sided() reads any other index as two-sided.
    cbSided_->addItems({QStringLiteral("two-sided"), QStringLiteral("one-sided, for the new drug")});
    caption(QStringLiteral("test"), cbSided_);
    // The margin runs from 1 to tPowerSettings::kMaxMargin, the same range Margin() and WriteIdle
    // clamp the value to.
    spinMargin_ = MakePanelInput(this, "spinMargin", false, 1.0, tPowerSettings::kMaxMargin, 0.05, 1.0);
    spinMargin_->setToolTip(QStringLiteral("non-inferiority: the new drug's relative risk is below this margin "
                                           "(1 tests superiority)"));
    caption(QStringLiteral("non-inferiority margin"), spinMargin_);
    cbFutility_ = new QComboBox(this);
    cbFutility_->setObjectName(QStringLiteral("cbFutility"));
    // Everywhere below, the futility kind is the index minus one: "none" is -1, the four spending
    // families are 0 to 3 (2 takes gamma, 3 takes rho), and fixed Z bounds are 4, kFixedFutility.
    cbFutility_->addItems({QStringLiteral("none"), QStringLiteral("Lan-DeMets O'Brien-Fleming type"),
                           QStringLiteral("Lan-DeMets Pocock type"), QStringLiteral("Hwang-Shih-DeCani (gamma)"),
                           QStringLiteral("Kim-DeMets power (rho)"), QStringLiteral("fixed bounds on the Z scale")});
    caption(QStringLiteral("futility bounds"), cbFutility_);
    // Starts on gamma's range at -2, the value the futility choice sets when any kind from 2 up
    // except rho is picked.
    spinFutilityParameter_ = MakePanelInput(this, "spinFutilityParameter", false, kMinGamma, kMaxGamma, 0.5, -2);
    caption(QStringLiteral("futility parameter"), spinFutilityParameter_);
    editFutilityZ_ = new tCheckedLineEdit(
        QStringLiteral("one Z per interim analysis, e.g. 0, 0.5: the trial stops for futility when the log-rank Z "
                       "is below it (0: the new drug looks no better)"),
        [](const QString &text) {
            // Only the reason ParseFutilityZ writes into why is returned; the parsed bounds are
            // dropped here and parsed again from the confirmed text in WriteTo.
            std::string why;
            ParseFutilityZ(text.toStdString(), why);
            return why;
        },
        this);
    editFutilityZ_->setObjectName(QStringLiteral("editFutilityZ"));
    editFutilityZ_->setPlaceholderText(QStringLiteral("0"));
    caption(QStringLiteral("futility bounds (Z)"), editFutilityZ_);
    chkBinding_ = new QCheckBox(QStringLiteral("binding futility bounds"), this);
    chkBinding_->setObjectName(QStringLiteral("chkBinding"));
    grid->addWidget(chkBinding_, row++, 1, Qt::AlignLeft);
    editLooks_ = new tCheckedLineEdit(
        QStringLiteral("what each interim tests, e.g. futility, efficacy; empty: both at each. A look without an "
                       "efficacy bound spends no alpha: the next one spends it"),
        [](const QString &text) {
            std::string why;
            // Empty text is not parsed, so why stays empty: an empty field means both tests at
            // each interim, and WriteTo then leaves the tests list empty too.
            if (!text.trimmed().isEmpty())
                ParseLooks(text.toStdString(), why);
            return why;
        },
        this);
    editLooks_->setObjectName(QStringLiteral("editLooks"));
    editLooks_->setPlaceholderText(QStringLiteral("both"));
    caption(QStringLiteral("interims test"), editLooks_);

    // Sides and margin belong to the power settings, so their edits also raise ruleEdited; while
    // loading_ is set neither signal goes out.
    const auto ruleChanged = [this] {
        inputChanged();
        if (!loading_)
            emit ruleEdited();
    };
    connect(cbSided_, &QComboBox::currentIndexChanged, this, ruleChanged);
    connect(spinMargin_, &tNumericSpinEdit::OnChange, this, ruleChanged);
    connect(cbFutility_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // For kind 2 or above the parameter's range and starting value are reset: rho's, 2.0, for
        // kind 3, gamma's, -2.0, otherwise. While loading they are left alone, so values being
        // restored stand.
        const int kind = index - 1;
        if (!loading_ && kind >= 2) {
            spinFutilityParameter_->setMinFloatValue(kind == 3 ? kMinRho : kMinGamma);
            spinFutilityParameter_->setMaxFloatValue(kind == 3 ? kMaxRho : kMaxGamma);
            spinFutilityParameter_->setFloatValue(kind == 3 ? 2.0 : -2.0);
        }
        inputChanged();
    });
    // These inputs do not touch sides or margin, so they announce only changed; the two text
    // fields report once their text is confirmed.
    connect(spinFutilityParameter_, &tNumericSpinEdit::OnChange, this, &tDesignTestInputs::inputChanged);
    connect(chkBinding_, &QCheckBox::toggled, this, &tDesignTestInputs::inputChanged);
    connect(editFutilityZ_, &tCheckedLineEdit::confirmed, this, &tDesignTestInputs::inputChanged);
    connect(editLooks_, &tCheckedLineEdit::confirmed, this, &tDesignTestInputs::inputChanged);
    // The sides start at index 0, two-sided, so every other input starts disabled.
    enableInputs();
}

void tDesignTestInputs::enableInputs()
{
    // Everything but the sides needs a one-sided test. The parameter applies only to kinds 2 and
    // 3, the Z text only to kind 4, binding to any kind but none. E.g. one-sided with "Kim-DeMets
    // power (rho)", index 4, kind 3: parameter and binding on, Z text off.
    const bool oneSided = cbSided_->currentIndex() == 1;
    const int futility = cbFutility_->currentIndex() - 1;
    spinMargin_->setEnabled(oneSided);
    cbFutility_->setEnabled(oneSided);
    spinFutilityParameter_->setEnabled(oneSided && futility >= 2 && futility <= 3);
    editFutilityZ_->setEnabled(oneSided && futility == kFixedFutility);
    chkBinding_->setEnabled(oneSided && futility >= 0);
    editLooks_->setEnabled(oneSided);
}

void tDesignTestInputs::inputChanged()
{
    // Enabling is worked out again before changed goes out; while loading_ nothing is announced.
    enableInputs();
    if (!loading_)
        emit changed();
}

void tDesignTestInputs::WriteTo(tSequentialSettings &settings) const
{
    // Every futility field is reset first, so a two-sided test carries no futility, binding or
    // looks.
    settings.futilityKind = -1;
    settings.futilityParameter = 0.0;
    settings.binding = false;
    settings.futilityZ.clear();
    settings.tests.clear();
    if (Sided() != 1)
        return;
    std::string why;
    const int kind = cbFutility_->currentIndex() - 1;
    // Fixed bounds leave futilityKind at -1 and carry the bounds in futilityZ; text that fails to
    // parse gives no bounds.
    if (kind == kFixedFutility) {
        // The text last confirmed: a refused one leaves it in force.
        settings.futilityZ = ParseFutilityZ(editFutilityZ_->Confirmed().toStdString(), why).value_or(std::vector<double>{});
    } else {
        // Kinds -1 to 3 go over as they are; only 2 and 3 take the parameter.
        settings.futilityKind = kind;
        if (settings.futilityKind >= 2)
            settings.futilityParameter = spinFutilityParameter_->FloatValue();
    }
    // A checked box with futility "none" still writes false.
    settings.binding = (settings.HasFutility() || settings.HasFixedFutility()) && chkBinding_->isChecked();
    if (!editLooks_->Confirmed().trimmed().isEmpty())
        settings.tests = ParseLooks(editLooks_->Confirmed().toStdString(), why).value_or(std::vector<int32_t>{});
}

int32_t tDesignTestInputs::Sided() const { return cbSided_->currentIndex() == 1 ? 1 : 2; }

double tDesignTestInputs::Margin() const
{
    // Two-sided always reads 1; one-sided, the spin's value held to [1, kMaxMargin].
    return Sided() == 1 ? std::clamp(spinMargin_->FloatValue(), 1.0, tPowerSettings::kMaxMargin) : 1.0;
}

void tDesignTestInputs::ShowRule(int32_t sided, double margin)
{
    // When both already agree nothing changes and no signal goes out.
    if (sided == Sided() && margin == Margin())
        return;
    // Set before the changes so the sides choice's handler does not send this echo back to the
    // power settings as ruleEdited. The margin goes in only for a one-sided rule; a two-sided rule
    // leaves the spin's value as it was.
    loading_ = true;
    if (sided == 1)
        spinMargin_->setFloatValue(margin);
    cbSided_->setCurrentIndex(sided == 1 ? 1 : 0);
    loading_ = false;
    // loading_ is cleared first, so changed goes out once for both values.
    inputChanged();
}

void tDesignTestInputs::ReadFrom(const tSequentialSettings &settings)
{
    // Everything set under loading_ stays silent, and the method ends with enableInputs alone, so
    // reading settings raises no changed signal.
    loading_ = true;
    // Fixed bounds pick index 5; otherwise the kind is held to -1..3 and shifted by one, so a
    // stored 7 becomes index 4.
    cbFutility_->setCurrentIndex(settings.HasFixedFutility() ? kFixedFutility + 1
                                                             : std::clamp(settings.futilityKind, -1, 3) + 1);
    // For other kinds the Z field keeps its text.
    if (settings.HasFixedFutility())
        editFutilityZ_->ShowConfirmed(QString::fromStdString(FutilityZText(settings.futilityZ)));
    editLooks_->ShowConfirmed(QString::fromStdString(LooksText(settings.tests)));
    // The range follows the stored kind, rho's for 3 and gamma's otherwise; the value is taken
    // over only for kinds 2 and up.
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
    // Futility is in force only for a one-sided test with a design; set inputs that are not in
    // force go into idle.
    const bool futilityInForce = Sided() == 1 && hasDesign;
    // Two-sided, the margin spin is disabled and Margin() reads 1, so the spin's value is kept
    // here.
    if (Sided() != 1)
        idle.margin = std::clamp(spinMargin_->FloatValue(), 1.0, tPowerSettings::kMaxMargin);
    // Texts typed where they do not apply now: fixed bounds while another
    // kind (or none) is chosen, or the test is two-sided; what the interims
    // test while the test is two-sided.
    const QString z = editFutilityZ_->Confirmed().trimmed();
    if (!z.isEmpty() && !(futilityInForce && kind == kFixedFutility))
        idle.futilityZ = z.toStdString();
    const QString looks = editLooks_->Confirmed().trimmed();
    if (!looks.isEmpty() && !futilityInForce)
        idle.tests = looks.toStdString();
    // A chosen kind, fixed bounds included, is kept when not in force; the parameter only for 2
    // and 3.
    if (!futilityInForce && kind >= 0) {
        idle.futilityKind = kind;
        idle.futilityParameter = kind >= 2 ? spinFutilityParameter_->FloatValue() : 0.0;
    }
    // E.g. one-sided with a design and futility "none": a checked box is kept as idle.
    idle.binding = chkBinding_->isChecked() && !(futilityInForce && kind >= 0);
}

void tDesignTestInputs::ReadIdle(const tIdleInputs &idle, bool hasDesign)
{
    loading_ = true;
    // Only above 1 is there a margin to restore.
    if (Sided() != 1 && idle.margin > 1.0)
        spinMargin_->setFloatValue(idle.margin);
    if (!(Sided() == 1 && hasDesign) && idle.futilityKind >= 0) {
        // Reached only for kinds 0 and up, so the clamp gives indexes 1 to 5.
        cbFutility_->setCurrentIndex(std::clamp(idle.futilityKind, -1, kFixedFutility) + 1);
        spinFutilityParameter_->setMinFloatValue(idle.futilityKind == 3 ? kMinRho : kMinGamma);
        spinFutilityParameter_->setMaxFloatValue(idle.futilityKind == 3 ? kMaxRho : kMaxGamma);
        if (idle.futilityKind >= 2 && idle.futilityKind <= 3)
            spinFutilityParameter_->setFloatValue(idle.futilityParameter);
    }
    // Sets the box only, never clears it.
    if (idle.binding)
        chkBinding_->setChecked(true);
    // The Z text comes back whenever stored, even where futility is in force.
    if (!idle.futilityZ.empty())
        editFutilityZ_->ShowConfirmed(QString::fromStdString(idle.futilityZ));
    // Looks come back only where futility is not in force.
    if (!idle.tests.empty() && !(Sided() == 1 && hasDesign))
        editLooks_->ShowConfirmed(QString::fromStdString(idle.tests));
    loading_ = false;
    enableInputs();
}
