// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioTabs.h"

#include "model/Glossary.h"

#include "EffectInputs.h"
#include "PaceInput.h"
#include "PlainRiskInputs.h"
#include "HazardView.h"
#include "LayoutMetrics.h"
#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using layout::kInputWidth;
using layout::Scaled;
constexpr int kLabelMargin = 8;
constexpr int kInputSpacing = 10;
constexpr int kColumnPadding = 10;
// A hazard chart never shrinks below a readable height; its tab scrolls.
constexpr int kMinimumChartHeight = 200;
// Nor narrower than its axis titles and labels need.
constexpr int kMinimumChartWidth = 320;

} // namespace

tScenarioTabs::tScenarioTabs(const std::array<QWidget *, 5> &pages, QObject *parent) : QObject(parent)
{
    buildBasicsTab(pages[0]);
    buildHazardTab(pages[1]);
    buildRisingHazardTab(pages[2], tHazardKind::DropIn, true);
    buildRisingHazardTab(pages[3], tHazardKind::DropOut, false);
    buildRisingHazardTab(pages[4], tHazardKind::LTFU, false);
}

tScenarioTabs::~tScenarioTabs() = default;

tNumericSpinEdit *tScenarioTabs::createInput(tParam id, QWidget *parent)
{
    const tParameterInfo &info = ParameterInfo(id);
    auto *spin = new tNumericSpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(info.controlName));
    const std::string_view meaning = InputMeaning(info.id);
    spin->setToolTip(QString::fromUtf8(meaning.data(), static_cast<qsizetype>(meaning.size())));
    spin->setAcceptsDayUnits(info.id == tParam::RecruitmentPeriod || info.id == tParam::MaximumTrialLength ||
                             info.id == tParam::CensorAfter || info.id == tParam::HazardInitialLead);
    spin->setAlignment(Qt::AlignCenter);
    if (info.kind == tParamKind::Whole) {
        spin->setSpinType(tNumericSpinEdit::sptNormal);
        spin->setMinValue(static_cast<int32_t>(info.minimum));
        spin->setMaxValue(static_cast<int32_t>(info.maximum));
        spin->setIncrement(static_cast<int32_t>(info.step));
        spin->setIncrementPage(static_cast<int32_t>(info.pageStep));
        spin->setText(QString::number(static_cast<int32_t>(info.initial)));
    } else {
        spin->setSpinType(tNumericSpinEdit::sptFloat);
        spin->setMinFloatValue(info.minimum);
        spin->setMaxFloatValue(info.maximum);
        spin->setIncrementFloat(info.step);
        spin->setIncrementFloatPage(info.pageStep);
        spin->setText(QString::number(info.initial));
    }
    spin->setLabelMargin(kLabelMargin);
    spin->setLabelCaption(QString::fromLatin1(info.caption));
    spins_[static_cast<size_t>(id)] = spin;
    return spin;
}

QWidget *tScenarioTabs::inputColumn(QWidget *parent, std::initializer_list<tParam> ids)
{
    // The labels stand left of their boxes, placed by the boxes themselves; the
    // boxes line up after the widest label.
    auto *column = new QWidget(parent);
    column->setFont(parent->font());
    const QFontMetrics metrics(parent->font());
    int widest = 0;
    for (tParam id : ids)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(ParameterInfo(id).caption)));
    const int left = kColumnPadding + widest + 2 * kLabelMargin;
    int top = kColumnPadding;
    for (tParam id : ids) {
        tNumericSpinEdit *spin = createInput(id, column);
        const int height = std::max(spin->minimumSizeHint().height(), Scaled(26));
        spin->setGeometry(left, top, kInputWidth, height);
        top += height + kInputSpacing;
    }
    column->setMinimumSize(left + kInputWidth + kColumnPadding, top);
    return column;
}

void tScenarioTabs::buildBasicsTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *subjects = new QGroupBox(QStringLiteral("subjects"), tab);
    auto *subjectsLayout = new QVBoxLayout(subjects);
    subjectsLayout->addWidget(
        inputColumn(subjects, {tParam::RandomizedOD, tParam::RandomizedND, tParam::RecruitmentPeriod}));
    paceInput_ = new tPaceInput(subjects);
    subjectsLayout->addWidget(paceInput_);
    subjects->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    layout->addWidget(subjects);
    layout->addWidget(inputColumn(tab, {tParam::RelativeRisk, tParam::MaximumTrialLength, tParam::CensorAfter}));
    effectInputs_ = new tEffectInputs(tab);
    layout->addWidget(effectInputs_);
    layout->addStretch(1);
}

void tScenarioTabs::buildHazardTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    lbHazardConsequence_ = new QLabel(tHazardView::ConsequenceFormat(), tab);
    lbHazardConsequence_->setObjectName(QStringLiteral("lbHazardConsequence"));
    views_[static_cast<size_t>(tHazardKind::Primary)] =
        std::make_unique<tHazardView>(tHazardKind::Primary, tab, lbHazardConsequence_);
    view(tHazardKind::Primary).chart()->setMinimumSize(kMinimumChartWidth, kMinimumChartHeight);
    layout->addWidget(view(tHazardKind::Primary).chart(), 1);
    layout->addWidget(lbHazardConsequence_);
    auto *groups = new QHBoxLayout;
    auto *decline = new QGroupBox(QStringLiteral("initial decline"), tab);
    (new QVBoxLayout(decline))
        ->addWidget(inputColumn(decline, {tParam::HazardInitialMagnitude, tParam::HazardInitialSteepness,
                                          tParam::HazardInitialLead}));
    auto *rise = new QGroupBox(QStringLiteral("late rise"), tab);
    (new QVBoxLayout(rise))
        ->addWidget(inputColumn(rise, {tParam::HazardFinalMagnitude, tParam::HazardFinalSteepness}));
    rise->setAlignment(Qt::AlignLeft);
    plainEvent_ = new tPlainRiskInputs(QStringLiteral("event"), tab);
    groups->addWidget(decline, 0, Qt::AlignTop);
    groups->addWidget(rise, 0, Qt::AlignTop);
    groups->addWidget(plainEvent_, 0, Qt::AlignTop);
    groups->addStretch(1);
    layout->addLayout(groups);
}

void tScenarioTabs::buildRisingHazardTab(QWidget *tab, tHazardKind kind, bool inputsFirst)
{
    auto *layout = new QVBoxLayout(tab);
    views_[static_cast<size_t>(kind)] = std::make_unique<tHazardView>(kind, tab);
    tParam magnitude = tParam::DropInMagnitude, steepness = tParam::DropInSteepness;
    if (kind == tHazardKind::DropOut) {
        magnitude = tParam::DropOutMagnitude;
        steepness = tParam::DropOutSteepness;
    } else if (kind == tHazardKind::LTFU) {
        magnitude = tParam::LTFUMagnitude;
        steepness = tParam::LTFUSteepness;
    }
    QWidget *inputs = inputColumn(tab, {magnitude, steepness});
    if (kind == tHazardKind::LTFU) {
        // Loss to follow-up as the peers state dropout, beside its curve.
        auto *row = new QWidget(tab);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(inputs, 0, Qt::AlignTop);
        plainLoss_ = new tPlainRiskInputs(QStringLiteral("loss"), row);
        rowLayout->addWidget(plainLoss_, 0, Qt::AlignTop);
        rowLayout->addStretch(1);
        inputs = row;
    }
    if (inputsFirst)
        layout->addWidget(inputs, 0, Qt::AlignLeft);
    view(kind).chart()->setMinimumSize(kMinimumChartWidth, kMinimumChartHeight);
    layout->addWidget(view(kind).chart(), 1);
    if (!inputsFirst)
        layout->addWidget(inputs, 0, Qt::AlignLeft);
}

void tScenarioTabs::ShowPlainGiven(tHazardKind kind, bool given)
{
    for (const auto &info : Parameters())
        if (info.rebuilds == kind)
            input(info.id)->setEnabled(!given);
}
