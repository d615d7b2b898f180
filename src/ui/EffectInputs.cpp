// SPDX-License-Identifier: GPL-3.0-or-later
#include "EffectInputs.h"

#include "controls/NumericSpinEdit.h"

#include <QFontMetrics>

namespace {
constexpr int kLabelMargin = 8;
constexpr int kInputWidth = 108;
constexpr int kPadding = 8;
constexpr int kSpacing = 8;
} // namespace

tEffectInputs::tEffectInputs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlEffect"));
    const QString captions[] = {QStringLiteral("effect starts after (days)"), QStringLiteral("relative risk before that")};
    const QFontMetrics metrics(font());
    // The inputs start right of the wider caption plus a label margin each side: a widest caption
    // of 150 pixels gives left = 8 + 150 + 16 = 174.
    const int left = kPadding + std::max(metrics.horizontalAdvance(captions[0]), metrics.horizontalAdvance(captions[1])) +
                     2 * kLabelMargin;
    int top = kPadding;
    // Input 0 is the delay in whole days, input 1 the early relative risk, a float.
    for (int i = 0; i < 2; ++i) {
        auto *spin = new tNumericSpinEdit(this);
        spin->setObjectName(i == 0 ? QStringLiteral("spinEffectDelay") : QStringLiteral("spinEarlyRelativeRisk"));
        spin->setAlignment(Qt::AlignCenter);
        if (i == 0) {
            spin->setMinValue(tEffectSettings::kMinDelay);
            spin->setMaxValue(tEffectSettings::kMaxDelay);
            spin->setCheckMinValue(true);
            spin->setCheckMaxValue(true);
            spin->setIncrement(1);
            spin->setIncrementPage(30);
            spin->setText(QStringLiteral("0"));
            // The delay also accepts day units typed into it.
            spin->setAcceptsDayUnits(true);
            spinDelay_ = spin;
        } else {
            spin->setSpinType(tNumericSpinEdit::sptFloat);
            spin->setMinFloatValue(tEffectSettings::kMinEarly);
            spin->setMaxFloatValue(tEffectSettings::kMaxEarly);
            spin->setIncrementFloat(0.1);
            spin->setIncrementFloatPage(1.0);
            spin->setText(QStringLiteral("1"));
            spinEarly_ = spin;
        }
        spin->setLabelMargin(kLabelMargin);
        spin->setLabelCaption(captions[i]);
        spin->finishLoading();
        // Each input is as tall as its size hint, stacked kSpacing apart; after the loop top sits
        // one spacing below the second input, which sets the minimum height.
        const int height = spin->minimumSizeHint().height();
        spin->setGeometry(left, top, kInputWidth, height);
        top += height + kSpacing;
        // Leaving either input raises left.
        connect(spin, &tNumericSpinEdit::OnExit, this, &tEffectInputs::left);
    }
    setMinimumSize(left + kInputWidth + kPadding, top);
}

tEffectSettings tEffectInputs::Settings() const
{
    // Both values pass through tEffectSettings' Hold functions before forming the settings.
    return {tEffectSettings::HoldDelay(spinDelay_->Value()), tEffectSettings::HoldEarly(spinEarly_->FloatValue())};
}

void tEffectInputs::SetSettings(const tEffectSettings &settings)
{
    spinDelay_->setValue(settings.delay);
    spinEarly_->setFloatValue(settings.earlyRelativeRisk);
}
