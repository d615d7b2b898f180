// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterimPanel.h"

#include "DesignTestInputs.h"
#include "PanelInputs.h"

#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "model/DayText.h"
#include "model/Error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Number(double value, int decimals) { return PanelNumber(value, decimals); }

} // namespace

tInterimPanel::tInterimPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlInterim"));
    auto *inputs = new QWidget(this);
    auto *grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto caption = [&](const QString &text, QWidget *input) { return AddCaptioned(grid, row, text, input); };
    // Counts the final analysis too; every reader clamps it to 1..kMaxAnalyses and subtracts one
    // for the interims.
    spinAnalyses_ = MakePanelInput(inputs, "spinAnalyses", true, 1, kMaxAnalyses, 1, 1);
    caption(QStringLiteral("analyses, the final one included"), spinAnalyses_);
    cbPlacement_ = new QComboBox(inputs);
    cbPlacement_->setObjectName(QStringLiteral("cbPlacement"));
    // Index 0 places by information fraction, 1 by days, 2 by deaths; Placement() and SetSettings
    // use these indexes.
    cbPlacement_->addItems({QStringLiteral("fractions of the final information"), QStringLiteral("trial lengths (days)"),
                            QStringLiteral("numbers of deaths")});
    caption(QStringLiteral("interims placed at"), cbPlacement_);
    // By deaths the final analysis has its count too: the trial ends when
    // its deaths are expected.
    spinFinalDeaths_ = MakePanelInput(inputs, "spinFinalDeaths", false, 1.0, 1e9, 1.0, 10.0);
    // 100 deaths to start, before any settings arrive.
    spinFinalDeaths_->setFloatValue(100.0);
    lbFinalDeaths_ = caption(QStringLiteral("final analysis at deaths"), spinFinalDeaths_);
    // One input and caption per possible interim, kMaxAnalyses - 1 of them, named spinInterim1
    // upward; showPositions shows as many as the count asks for.
    for (int i = 0; i < kMaxAnalyses - 1; ++i) {
        spinPositions_[static_cast<size_t>(i)] =
            MakePanelInput(inputs, QStringLiteral("spinInterim%1").arg(i + 1).toLatin1().constData(), false, 0.0, 1e9, 0.05,
                      0.5);
        lbPositions_[static_cast<size_t>(i)] =
            caption(QStringLiteral("interim analysis %1").arg(i + 1), spinPositions_[static_cast<size_t>(i)]);
    }
    cbSpending_ = new QComboBox(inputs);
    cbSpending_->setObjectName(QStringLiteral("cbSpending"));
    // Spending() casts the index straight to tSpendingKind, so each index stands for the kind of
    // that value; 2 and 3 take a parameter.
    cbSpending_->addItems({QStringLiteral("Lan-DeMets O'Brien-Fleming type"), QStringLiteral("Lan-DeMets Pocock type"),
                           QStringLiteral("Hwang-Shih-DeCani (gamma)"), QStringLiteral("Kim-DeMets power (rho)")});
    caption(QStringLiteral("alpha spending"), cbSpending_);
    // Starts at -4, the value the spending choice sets for every kind but 3.
    spinParameter_ = MakePanelInput(inputs, "spinSpendingParameter", false, kMinGamma, kMaxGamma, 0.5, -4);
    caption(QStringLiteral("spending parameter"), spinParameter_);
    // Information is the statistic's own clock; a monitoring committee
    // counts deaths.
    cbSpendingTime_ = new QComboBox(inputs);
    cbSpendingTime_->setObjectName(QStringLiteral("cbSpendingTime"));
    cbSpendingTime_->addItems({QStringLiteral("fraction of the final information"),
                               QStringLiteral("fraction of the final deaths")});
    cbSpendingTime_->setToolTip(QStringLiteral("where the bounds read the spending function at each analysis"));
    caption(QStringLiteral("spend on the"), cbSpendingTime_);
    testInputs_ = new tDesignTestInputs(inputs);
    // The test inputs take a full row across both columns; their changes arrive through the
    // changed and ruleEdited connections below.
    grid->addWidget(testInputs_, row++, 0, 1, 2);
    btnDesign_ = new QPushButton(QStringLiteral("design"), inputs);
    btnDesign_->setObjectName(QStringLiteral("btnDesign"));
    btnBestInterim_ = new QPushButton(QStringLiteral("find best interim"), inputs);
    btnBestInterim_->setObjectName(QStringLiteral("btnBestInterim"));
    btnStop_ = new QPushButton(QStringLiteral("stop"), inputs);
    btnStop_->setObjectName(QStringLiteral("btnInterimStop"));
    btnStop_->setToolTip(QStringLiteral("stop the run (Esc)"));
    // Stop stays off until SetRunning(true).
    btnStop_->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDesign_);
    buttons->addWidget(btnBestInterim_);
    buttons->addWidget(btnStop_);
    grid->addLayout(buttons, row, 0, 1, 2, Qt::AlignRight);

    chart_ = new tLineChart(this);
    chart_->setObjectName(QStringLiteral("chartInterim"));
    chart_->setAccessibleName(QStringLiteral("bounds and log-rank Z against trial length"));
    chart_->setMinimumSize(320, 200);
    chart_->LeftAxis.Title.Caption = QStringLiteral("log-rank Z");
    chart_->BottomAxis.Title.Caption = QStringLiteral("trial length (days)");
    chart_->RightAxis.Labels = false;
    chart_->TopAxis.Visible = false;
    chart_->Legend.TopPos = 1;
    chart_->Legend.ShadowSize = 0;
    // Three series: the path's Z, the efficacy bounds and the futility bounds.
    zSeries_ = chart_->AddSeries(QStringLiteral("seriesInterimZ"));
    zSeries_->Title = QStringLiteral("Z of the model");
    zSeries_->SeriesColor = QColor(0xe0, 0x44, 0x33);
    boundSeries_ = chart_->AddSeries(QStringLiteral("seriesInterimBound"));
    boundSeries_->Title = QStringLiteral("boundary");
    boundSeries_->SeriesColor = QColor();
    boundSeries_->LineStyle = Qt::DashLine;
    boundSeries_->MarkerSize = 8; // a dot at each analysis
    futilitySeries_ = chart_->AddSeries(QStringLiteral("seriesInterimFutility"));
    futilitySeries_->Title = QStringLiteral("futility bound");
    futilitySeries_->SeriesColor = QColor(0x33, 0x88, 0x44);
    futilitySeries_->LineStyle = Qt::DotLine;
    futilitySeries_->MarkerSize = 8;
    futilitySeries_->InLegend = false; // only beside a design with futility bounds

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("tblInterim"));
    // kColumns must match the twelve headers here and the twelve cells showDesign fills per row.
    table_->setColumnCount(kColumns);
    table_->setHorizontalHeaderLabels({QStringLiteral("day"), QStringLiteral("information fraction"),
                                       QStringLiteral("deaths"), QStringLiteral("Z"), QStringLiteral("boundary"),
                                       QStringLiteral("nominal p"), QStringLiteral("alpha spent"),
                                       QStringLiteral("reached"), QStringLiteral("stops for efficacy"),
                                       QStringLiteral("futility bound"), QStringLiteral("stops for futility"),
                                       QStringLiteral("cumulative power")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumHeight(120);
    lbProgress_ = new QLabel(this);
    lbProgress_->setObjectName(QStringLiteral("lbInterimProgress"));
    lbProgress_->setWordWrap(true);
    // Hidden until SetProgress gets non-empty text.
    lbProgress_->hide();
    lbSummary_ = new QLabel(QStringLiteral("no design yet"), this);
    lbSummary_->setObjectName(QStringLiteral("lbInterimSummary"));
    lbSummary_->setWordWrap(true);
    lbSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The inputs above, the chart the whole width under them.
    auto *layout = new QVBoxLayout(this);
    // The inputs keep their own width at the left; chart and table share the height 2 to 1.
    layout->addWidget(inputs, 0, Qt::AlignLeft);
    layout->addWidget(chart_, 2);
    layout->addWidget(table_, 1);
    layout->addWidget(lbProgress_);
    layout->addWidget(lbSummary_);

    // Position inputs only report; count and placement changes also respread.
    for (tNumericSpinEdit *spin : spinPositions_)
        connect(spin, &tNumericSpinEdit::OnChange, this, &tInterimPanel::inputsChanged);
    connect(spinFinalDeaths_, &tNumericSpinEdit::OnChange, this, &tInterimPanel::inputsChanged);
    // A new count overwrites every position with an even spread, then shows the right number of
    // inputs.
    connect(spinAnalyses_, &tNumericSpinEdit::OnChange, this, [this] {
        spreadPositions();
        showPositions();
        inputsChanged();
    });
    connect(spinParameter_, &tNumericSpinEdit::OnChange, this, &tInterimPanel::inputsChanged);
    // Forwarded as is: the sides or margin were edited here.
    connect(testInputs_, &tDesignTestInputs::ruleEdited, this, &tInterimPanel::ruleEdited);
    // The best-interim button depends on the sides and on futility, so the buttons are worked out
    // again.
    connect(testInputs_, &tDesignTestInputs::changed, this, [this] {
        showPositions();
        inputsChanged();
    });
    // Positions in the old units are replaced by an even spread in the new ones.
    connect(cbPlacement_, &QComboBox::currentIndexChanged, this, [this] {
        spreadPositions();
        showPositions();
        inputsChanged();
    });
    // Unlike the futility choice, every spending change resets the parameter's range and value,
    // kinds 0 and 1 included, where the input is disabled; not while loading, so restored values
    // stand.
    connect(cbSpending_, &QComboBox::currentIndexChanged, this, [this](int kind) {
        spinParameter_->setEnabled(kind >= 2);
        if (!loading_) {
            spinParameter_->setMinFloatValue(kind == 3 ? kMinRho : kMinGamma);
            spinParameter_->setMaxFloatValue(kind == 3 ? kMaxRho : kMaxGamma);
            spinParameter_->setFloatValue(kind == 3 ? 2.0 : -4.0);
        }
        inputsChanged();
    });
    connect(cbSpendingTime_, &QComboBox::currentIndexChanged, this, &tInterimPanel::inputsChanged);
    connect(btnDesign_, &QPushButton::clicked, this, &tInterimPanel::designClicked);
    connect(btnBestInterim_, &QPushButton::clicked, this, &tInterimPanel::bestInterimClicked);
    connect(btnStop_, &QPushButton::clicked, this, &tInterimPanel::stopClicked);
    // Index 0 takes no parameter, so the input starts disabled.
    spinParameter_->setEnabled(false);
    showPositions();
}

// Interims spread evenly over the information or the trial, as a start that
// always makes a design; the user moves them from there.
void tInterimPanel::spreadPositions()
{
    // Skipped during a load, so stored positions are not overwritten when count or placement
    // change; setting loading_ here keeps each position's change from raising settingsChanged.
    if (loading_)
        return;
    loading_ = true;
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    const int32_t T = maximumLength_;
    const double finalDeaths = spinFinalDeaths_->FloatValue();
    for (int i = 0; i < interims; ++i) {
        // Example: 3 analyses give 2 interims at f = 1/3 and 2/3: fractions 0.33 and 0.67, a
        // 730-day maximum gives days 243 and 487, 100 final deaths give 33 and 67.
        const double f = static_cast<double>(i + 1) / (interims + 1);
        const int placement = cbPlacement_->currentIndex();
        spinPositions_[static_cast<size_t>(i)]->setFloatValue(placement == 0   ? std::round(f * 100) / 100
                                                              : placement == 1 ? std::round(f * T)
                                                                               : std::round(f * finalDeaths));
    }
    loading_ = false;
}

void tInterimPanel::showPositions()
{
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    const bool byDays = cbPlacement_->currentIndex() == 1;
    for (int i = 0; i < kMaxAnalyses - 1; ++i) {
        // Days take a unit, as every input of days does ("18m").
        spinPositions_[static_cast<size_t>(i)]->setAcceptsDayUnits(byDays);
        spinPositions_[static_cast<size_t>(i)]->setVisible(i < interims);
        lbPositions_[static_cast<size_t>(i)]->setVisible(i < interims);
    }
    const bool byDeaths = cbPlacement_->currentIndex() == 2;
    spinFinalDeaths_->setVisible(byDeaths);
    lbFinalDeaths_->setVisible(byDeaths);
    // Design stays off while a run goes on.
    btnDesign_->setEnabled(!running_);
    // The best day is found for the two-sided design without futility.
    btnBestInterim_->setEnabled(interims == 1 && !running_ && !Settings().HasFutility() &&
                                testInputs_->Sided() == 2 && !byDeaths);
}

void tInterimPanel::SetRunning(bool running)
{
    running_ = running;
    // The buttons follow from showPositions.
    btnStop_->setEnabled(running);
    showPositions();
}

void tInterimPanel::SetProgress(const QString &text)
{
    lbProgress_->setText(text);
    lbProgress_->setVisible(!text.isEmpty());
}

tInterimPlacement tInterimPanel::Placement() const
{
    tInterimPlacement placement;
    // Placement by days sets neither flag.
    placement.byInformation = cbPlacement_->currentIndex() == 0;
    placement.byEvents = cbPlacement_->currentIndex() == 2;
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    // at holds the positions in the placement's units; by deaths the final count goes last, e.g.
    // [40, 70, 100] for interims at 40 and 70 deaths and a final 100.
    for (int i = 0; i < interims; ++i)
        placement.at.push_back(spinPositions_[static_cast<size_t>(i)]->FloatValue());
    if (placement.byEvents)
        placement.at.push_back(spinFinalDeaths_->FloatValue());
    return placement;
}

tSpending tInterimPanel::Spending() const
{
    // Kinds 0 and 1 carry a parameter of 0.
    return {static_cast<tSpendingKind>(cbSpending_->currentIndex()),
            cbSpending_->currentIndex() >= 2 ? spinParameter_->FloatValue() : 0.0};
}

tSequentialSettings tInterimPanel::Settings() const
{
    tInterimPlacement placement = Placement();
    const tSpending spending = Spending();
    if (placement.byEvents)
        placement.at.pop_back(); // the final count is kept apart
    tSequentialSettings settings{placement.byInformation, placement.at, static_cast<int32_t>(spending.kind),
                                 spending.parameter};
    // WriteTo fills the futility, binding and looks fields; the placement flags, final count and
    // spending time follow.
    testInputs_->WriteTo(settings);
    settings.byEvents = placement.byEvents;
    settings.finalEvents = placement.byEvents ? spinFinalDeaths_->FloatValue() : 0.0;
    // Index 1 spends on deaths, index 0 on information.
    settings.spendOnDeaths = cbSpendingTime_->currentIndex() == 1;
    return settings;
}

tIdleInputs tInterimPanel::Idle() const
{
    tIdleInputs idle;
    // The design is judged from the inputs as they stand now.
    const bool hasDesign = Settings().HasDesign();
    // A design without interims stores no spending: it is kept as idle.
    if (!hasDesign) {
        idle.spendingKind = cbSpending_->currentIndex();
        idle.spendingParameter = idle.spendingKind >= 2 ? spinParameter_->FloatValue() : 0.0;
    }
    testInputs_->WriteIdle(idle, hasDesign);
    return idle;
}

void tInterimPanel::SetIdle(const tIdleInputs &idle)
{
    const bool hasDesign = Settings().HasDesign();
    loading_ = true;
    // Spending comes back only without a design, and index 0 is never restored; the range is set
    // here because loading_ keeps the spending handler from doing it.
    if (!hasDesign && idle.spendingKind > 0) {
        cbSpending_->setCurrentIndex(std::clamp(idle.spendingKind, 0, 3));
        spinParameter_->setMinFloatValue(idle.spendingKind == 3 ? kMinRho : kMinGamma);
        spinParameter_->setMaxFloatValue(idle.spendingKind == 3 ? kMaxRho : kMaxGamma);
        spinParameter_->setFloatValue(idle.spendingParameter);
    }
    // The same hasDesign as computed before loading, so both parts restore against one state.
    testInputs_->ReadIdle(idle, hasDesign);
    loading_ = false;
    // The buttons follow the restored inputs; no settingsChanged goes out.
    showPositions();
}

void tInterimPanel::SetSettings(const tSequentialSettings &settings)
{
    // Under loading_ the count and placement changes below neither respread the positions nor
    // emit; settingsChanged goes out once at the end.
    loading_ = true;
    // Deaths win over information; neither flag means days.
    cbPlacement_->setCurrentIndex(settings.byEvents ? 2 : settings.byInformation ? 0 : 1);
    if (settings.byEvents)
        spinFinalDeaths_->setFloatValue(settings.finalEvents);
    // Stored kinds outside 0..3 are held to the nearest end; the range is rho's for kind 3 and
    // gamma's for any other.
    cbSpending_->setCurrentIndex(std::clamp(settings.spendingKind, 0, 3));
    spinParameter_->setMinFloatValue(settings.spendingKind == 3 ? kMinRho : kMinGamma);
    spinParameter_->setMaxFloatValue(settings.spendingKind == 3 ? kMaxRho : kMaxGamma);
    spinParameter_->setFloatValue(settings.spendingParameter);
    cbSpendingTime_->setCurrentIndex(settings.spendOnDeaths ? 1 : 0);
    // The count is the interims plus the final; positions beyond the inputs' number are dropped.
    spinAnalyses_->setValue(static_cast<int32_t>(settings.interims.size()) + 1);
    for (size_t i = 0; i < settings.interims.size() && i < spinPositions_.size(); ++i)
        spinPositions_[i]->setFloatValue(settings.interims[i]);
    // The test inputs are read last, under their own loading_.
    testInputs_->ReadFrom(settings);
    loading_ = false;
    showPositions();
    inputsChanged();
}

void tInterimPanel::inputsChanged()
{
    // loading_ swallows every input change the panel makes itself.
    if (loading_)
        return;
    emit settingsChanged();
}

void tInterimPanel::ShowDesign(const tLogRankPath &path, const tSequentialDesign &design, bool current,
                               const QString &bestInterim)
{
    // Path and bounds come first, so the padding reads the range of both.
    drawPath(path);
    showDesign(design);
    padLeftAxis();
    // showDesign leaves its summary in the label; the best-interim line goes above it and the
    // out-of-date note in front of all.
    QString text = lbSummary_->text();
    if (!bestInterim.isEmpty())
        text = bestInterim + QStringLiteral("\n") + text;
    if (!current)
        text = QStringLiteral("(out of date: an input changed since) ") + text;
    lbSummary_->setText(text);
}

// The dots at the analyses sit on the bounds, which are often the range's
// ends: a twentieth of the range beyond them keeps each dot whole.
void tInterimPanel::padLeftAxis()
{
    // The axis is made automatic just to read the range the data give, then fixed at that range
    // padded: low -2 and high 3 give pad 0.25 and [-2.25, 3.25]; a flat range still gets 0.001.
    chart_->LeftAxis.Automatic = chart_->LeftAxis.AutomaticMinimum = chart_->LeftAxis.AutomaticMaximum = true;
    double low = 0.0, high = 0.0;
    chart_->AxisBounds(chart_->LeftAxis, false, low, high);
    const double pad = std::max(0.05 * (high - low), 1e-3);
    chart_->LeftAxis.Automatic = chart_->LeftAxis.AutomaticMinimum = chart_->LeftAxis.AutomaticMaximum = false;
    chart_->LeftAxis.Minimum = low - pad;
    chart_->LeftAxis.Maximum = high + pad;
}

void tInterimPanel::ShowNoDesign(const QString &why)
{
    // The left axis goes back to automatic, since padLeftAxis fixed it.
    design_.reset();
    table_->setRowCount(0);
    chart_->Clear(zSeries_);
    chart_->Clear(boundSeries_);
    chart_->Clear(futilitySeries_);
    chart_->LeftAxis.Automatic = chart_->LeftAxis.AutomaticMinimum = chart_->LeftAxis.AutomaticMaximum = true;
    lbSummary_->setText(why);
}

void tInterimPanel::SetSingleInterimDay(int32_t day)
{
    // loading_ keeps the placement and count changes from spreading positions over the day, and
    // from emitting; settingsChanged goes out once below.
    loading_ = true;
    cbPlacement_->setCurrentIndex(1);
    spinAnalyses_->setValue(2);
    spinPositions_[0]->setFloatValue(day);
    loading_ = false;
    showPositions();
    emit settingsChanged();
}

// Against a margin the path holds the score test at the margin: the path
// drawn is the one the bounds are for.
void tInterimPanel::drawPath(const tLogRankPath &path)
{
    chart_->Clear(zSeries_);
    for (const tPathPoint &point : path)
        chart_->AddXY(zSeries_, point.length, point.V > 0 ? point.U / std::sqrt(point.V) : 0.0);
}

void tInterimPanel::showDesign(const tSequentialDesign &design)
{
    design_ = design;
    chart_->Clear(boundSeries_);
    chart_->Clear(futilitySeries_);
    // The futility series enters the legend only beside futility bounds.
    futilitySeries_->InLegend = design.test.HasFutility();
    table_->setRowCount(static_cast<int>(design.analyses.size()));
    const auto optional = [](double value, int decimals) {
        // NaN values show as empty cells.
        return std::isnan(value) ? QString() : Number(value, decimals);
    };
    double earlyEfficacy = 0.0, earlyFutility = 0.0;
    // One choice for every row, from the final analysis's length; this needs at least one
    // analysis.
    const bool months = MonthsAreNatural(design.analyses.back().length);
    const auto length = [months](double days) {
        return Number(days, 1) + QStringLiteral(" days") +
               (months ? QStringLiteral(" (%1)").arg(QString::fromStdString(MonthsText(days))) : QString());
    };
    for (size_t k = 0; k < design.analyses.size(); ++k) {
        const tAnalysis &a = design.analyses[k];
        const bool last = k + 1 == design.analyses.size();
        // An analysis without an efficacy bound gets no dot.
        if (!std::isnan(a.bound))
            chart_->AddXY(boundSeries_, a.length, a.bound);
        // The futility bound meets the efficacy bound at the end.
        if (design.test.HasFutility() && (last || !std::isnan(a.futilityBound)))
            chart_->AddXY(futilitySeries_, a.length, last ? a.bound : a.futilityBound);
        // Early stopping sums the interims only; a NaN futility stop counts as 0.
        if (!last) {
            earlyEfficacy += a.efficacyStop;
            earlyFutility += std::isnan(a.futilityStop) ? 0.0 : a.futilityStop;
        }
        // Cells in header order.
        const QString cells[kColumns] = {QString::fromStdString(DayNumberText(a.length, months)),
                                         Number(a.informationFraction, 3),
                                         Number(a.deaths, 1),          Number(a.Z, 3),
                                         optional(a.bound, 3),         optional(a.nominalP, 5),
                                         Number(a.alphaSpent, 5),      Number(a.reach, 4),
                                         Number(a.efficacyStop, 4),    optional(a.futilityBound, 3),
                                         optional(a.futilityStop, 4),  Number(a.cumulativePower, 4)};
        for (int c = 0; c < kColumns; ++c)
            table_->setItem(static_cast<int>(k), c, new QTableWidgetItem(cells[c]));
    }
    QString test = QString::fromStdString(design.spending.Title()) + QStringLiteral(" spending");
    if (design.test.spendOnDeaths)
        test += QStringLiteral(" on the fraction of deaths");
    // Sides, futility, looks and margin are named only for a test that is not the default.
    if (!design.test.IsDefault()) {
        test += design.test.sided == 1 ? QStringLiteral(", one-sided") : QStringLiteral(", two-sided");
        if (design.test.HasFutility())
            test += QStringLiteral(", futility %1 (%2)")
                        .arg(design.test.futility
                                 ? QStringLiteral("by ") + QString::fromStdString(design.test.futility->Title())
                                 : QStringLiteral("at fixed Z bounds"),
                             design.test.binding ? QStringLiteral("binding") : QStringLiteral("non-binding"));
        if (!design.test.looks.empty()) {
            QStringList looks;
            for (const tLook look : design.test.looks)
                looks << QString::fromLatin1(LookName(look));
            test += QStringLiteral(", interims test %1").arg(looks.join(QStringLiteral(", ")));
        }
        if (design.test.margin != 1.0)
            test += QStringLiteral(", non-inferiority margin %1").arg(Number(design.test.margin, 2));
    }
    // Against a margin "without an effect" is the trial at relative risk 1.
    const bool margin = design.test.margin != 1.0;
    const QString withoutEffect =
        margin ? QStringLiteral("without an effect (relative risk 1)") : QStringLiteral("without an effect");
    // Eight values fill the placeholders in order: power, fixed power, then length and deaths
    // under the design and without an effect, the null's wording, and the test.
    QString text = QStringLiteral("power %1 (fixed design %2); expected length %3 and %4 deaths under the design, "
                                  "%5 and %6 deaths %7 (%8)")
                       .arg(Number(design.power, 4), Number(design.fixedPower, 4), length(design.expectedLength),
                            Number(design.expectedDeaths, 1), length(design.expectedLengthNull),
                            Number(design.expectedDeathsNull, 1), withoutEffect, test);
    // The hazard-ratio line appears only when the first analysis has a ratio; a NaN Schoenfeld
    // count shows as "none".
    if (!std::isnan(design.analyses.front().averageHazardRatio)) {
        QStringList ratios, deaths;
        for (const tAnalysis &a : design.analyses) {
            ratios << QStringLiteral("%1 by day %2").arg(Number(a.averageHazardRatio, 4)).arg(a.length);
            deaths << (std::isnan(a.schoenfeldDeaths) ? QStringLiteral("none") : Number(a.schoenfeldDeaths, 1));
        }
        text += QStringLiteral("\naverage hazard ratio %1; a proportional-hazards design with it needs %2 deaths "
                               "(Schoenfeld, a comparison)")
                    .arg(ratios.join(QStringLiteral(", ")), deaths.join(QStringLiteral(", ")));
    }
    // Only against a margin, and only when a size was worked out.
    if (margin && !std::isnan(design.sizeAtMargin))
        text += QStringLiteral("\nat a relative risk of %1, the margin, non-inferiority is concluded with chance %2")
                    .arg(Number(design.test.margin, 2), Number(design.sizeAtMargin, 4));
    // Only with interims is there early stopping to report; the futility part only beside futility
    // bounds.
    if (design.analyses.size() > 1) {
        text += QStringLiteral("\nstops early for efficacy: %1 under the design, %2 without an effect")
                    .arg(Number(earlyEfficacy, 4), Number(design.earlyEfficacyNull, 4));
        if (design.test.HasFutility())
            text += QStringLiteral("; for futility: %1 under the design, %2 without an effect")
                        .arg(Number(earlyFutility, 4), Number(design.futilityStopNull, 4));
    }
    lbSummary_->setText(text);
}

// Sides and margin live in the test inputs; these calls forward to them.
void tInterimPanel::ShowRule(int32_t sided, double margin) { testInputs_->ShowRule(sided, margin); }

int32_t tInterimPanel::Sided() const { return testInputs_->Sided(); }

double tInterimPanel::Margin() const { return testInputs_->Margin(); }
