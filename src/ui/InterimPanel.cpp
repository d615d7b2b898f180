// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterimPanel.h"

#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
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

constexpr int kInputWidth = 110;

tNumericSpinEdit *MakeInput(QWidget *parent, const char *name, bool whole, double minimum, double maximum, double step,
                            double initial)
{
    auto *spin = new tNumericSpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    if (whole) {
        spin->setMinValue(static_cast<int32_t>(minimum));
        spin->setMaxValue(static_cast<int32_t>(maximum));
        spin->setCheckMinValue(true);
        spin->setCheckMaxValue(true);
        spin->setIncrement(static_cast<int32_t>(step));
        spin->setIncrementPage(static_cast<int32_t>(step));
        spin->setText(QString::number(static_cast<int32_t>(initial)));
    } else {
        spin->setSpinType(tNumericSpinEdit::sptFloat);
        spin->setAcceptFullStop(true);
        spin->setMinFloatValue(minimum);
        spin->setMaxFloatValue(maximum);
        spin->setIncrementFloat(step);
        spin->setIncrementFloatPage(step * 10);
        spin->setText(QString::number(initial));
    }
    spin->setAlignment(Qt::AlignCenter);
    spin->setFixedWidth(kInputWidth);
    spin->finishLoading();
    return spin;
}

// The window's texts write numbers one way: the locale's decimal separator,
// no grouping, as the arms and days beside them are written.
QString Number(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

tInterimPanel::tInterimPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlInterim"));
    auto *inputs = new QWidget(this);
    auto *grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto caption = [&](const QString &text, QWidget *input) {
        auto *label = new QLabel(text, inputs);
        label->setBuddy(input);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(input, row, 1, Qt::AlignLeft);
        ++row;
        return label;
    };
    spinAnalyses_ = MakeInput(inputs, "spinAnalyses", true, 1, kMaxAnalyses, 1, 1);
    caption(QStringLiteral("analyses, the final one included"), spinAnalyses_);
    cbPlacement_ = new QComboBox(inputs);
    cbPlacement_->setObjectName(QStringLiteral("cbPlacement"));
    cbPlacement_->addItems({QStringLiteral("fractions of the final information"), QStringLiteral("trial lengths (days)")});
    caption(QStringLiteral("interims placed at"), cbPlacement_);
    for (int i = 0; i < kMaxAnalyses - 1; ++i) {
        spinPositions_[static_cast<size_t>(i)] =
            MakeInput(inputs, QStringLiteral("spinInterim%1").arg(i + 1).toLatin1().constData(), false, 0.0, 1e9, 0.05,
                      0.5);
        lbPositions_[static_cast<size_t>(i)] =
            caption(QStringLiteral("interim analysis %1").arg(i + 1), spinPositions_[static_cast<size_t>(i)]);
    }
    cbSpending_ = new QComboBox(inputs);
    cbSpending_->setObjectName(QStringLiteral("cbSpending"));
    cbSpending_->addItems({QStringLiteral("Lan-DeMets O'Brien-Fleming type"), QStringLiteral("Lan-DeMets Pocock type"),
                           QStringLiteral("Hwang-Shih-DeCani (gamma)"), QStringLiteral("Kim-DeMets power (rho)")});
    caption(QStringLiteral("alpha spending"), cbSpending_);
    spinParameter_ = MakeInput(inputs, "spinSpendingParameter", false, kMinGamma, kMaxGamma, 0.5, -4);
    caption(QStringLiteral("spending parameter"), spinParameter_);
    btnDesign_ = new QPushButton(QStringLiteral("design"), inputs);
    btnDesign_->setObjectName(QStringLiteral("btnDesign"));
    btnBestInterim_ = new QPushButton(QStringLiteral("find best interim"), inputs);
    btnBestInterim_->setObjectName(QStringLiteral("btnBestInterim"));
    btnStop_ = new QPushButton(QStringLiteral("stop"), inputs);
    btnStop_->setObjectName(QStringLiteral("btnInterimStop"));
    btnStop_->setToolTip(QStringLiteral("stop the run (Esc)"));
    btnStop_->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDesign_);
    buttons->addWidget(btnBestInterim_);
    buttons->addWidget(btnStop_);
    grid->addLayout(buttons, row, 0, 1, 2, Qt::AlignRight);

    chart_ = new tLineChart(this);
    chart_->setObjectName(QStringLiteral("chartInterim"));
    chart_->setMinimumSize(320, 200);
    chart_->LeftAxis.Title.Caption = QStringLiteral("log-rank Z");
    chart_->BottomAxis.Title.Caption = QStringLiteral("trial length (days)");
    chart_->RightAxis.Labels = false;
    chart_->TopAxis.Visible = false;
    chart_->Legend.TopPos = 1;
    chart_->Legend.ShadowSize = 0;
    zSeries_ = chart_->AddSeries(QStringLiteral("seriesInterimZ"));
    zSeries_->Title = QStringLiteral("Z of the model");
    zSeries_->SeriesColor = QColor(0xe0, 0x44, 0x33);
    boundSeries_ = chart_->AddSeries(QStringLiteral("seriesInterimBound"));
    boundSeries_->Title = QStringLiteral("boundary");
    boundSeries_->SeriesColor = QColor();
    boundSeries_->LineStyle = Qt::DashLine;
    boundSeries_->MarkerSize = 8; // a dot at each analysis

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("tblInterim"));
    table_->setColumnCount(10);
    table_->setHorizontalHeaderLabels({QStringLiteral("day"), QStringLiteral("information fraction"),
                                       QStringLiteral("deaths"), QStringLiteral("Z"), QStringLiteral("boundary"),
                                       QStringLiteral("nominal p"), QStringLiteral("alpha spent"),
                                       QStringLiteral("reached"), QStringLiteral("stops for efficacy"),
                                       QStringLiteral("cumulative power")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumHeight(120);
    lbProgress_ = new QLabel(this);
    lbProgress_->setObjectName(QStringLiteral("lbInterimProgress"));
    lbProgress_->setWordWrap(true);
    lbProgress_->hide();
    lbSummary_ = new QLabel(QStringLiteral("no design yet"), this);
    lbSummary_->setObjectName(QStringLiteral("lbInterimSummary"));
    lbSummary_->setWordWrap(true);
    lbSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The inputs above, the chart the whole width under them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inputs, 0, Qt::AlignLeft);
    layout->addWidget(chart_, 2);
    layout->addWidget(table_, 1);
    layout->addWidget(lbProgress_);
    layout->addWidget(lbSummary_);

    for (tNumericSpinEdit *spin : spinPositions_)
        connect(spin, &tNumericSpinEdit::OnChange, this, &tInterimPanel::inputsChanged);
    connect(spinAnalyses_, &tNumericSpinEdit::OnChange, this, [this] {
        spreadPositions();
        showPositions();
        inputsChanged();
    });
    connect(spinParameter_, &tNumericSpinEdit::OnChange, this, &tInterimPanel::inputsChanged);
    connect(cbPlacement_, &QComboBox::currentIndexChanged, this, [this] {
        spreadPositions();
        inputsChanged();
    });
    connect(cbSpending_, &QComboBox::currentIndexChanged, this, [this](int kind) {
        spinParameter_->setEnabled(kind >= 2);
        if (!loading_) {
            spinParameter_->setMinFloatValue(kind == 3 ? kMinRho : kMinGamma);
            spinParameter_->setMaxFloatValue(kind == 3 ? kMaxRho : kMaxGamma);
            spinParameter_->setFloatValue(kind == 3 ? 2.0 : -4.0);
        }
        inputsChanged();
    });
    connect(btnDesign_, &QPushButton::clicked, this, &tInterimPanel::designClicked);
    connect(btnBestInterim_, &QPushButton::clicked, this, &tInterimPanel::bestInterimClicked);
    connect(btnStop_, &QPushButton::clicked, this, &tInterimPanel::stopClicked);
    spinParameter_->setEnabled(false);
    showPositions();
}

// Interims spread evenly over the information or the trial, as a start that
// always makes a design; the user moves them from there.
void tInterimPanel::spreadPositions()
{
    if (loading_)
        return;
    loading_ = true;
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    const int32_t T = maximumLength_;
    for (int i = 0; i < interims; ++i) {
        const double f = static_cast<double>(i + 1) / (interims + 1);
        spinPositions_[static_cast<size_t>(i)]->setFloatValue(cbPlacement_->currentIndex() == 0 ? std::round(f * 100) / 100
                                                                                                : std::round(f * T));
    }
    loading_ = false;
}

void tInterimPanel::showPositions()
{
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    for (int i = 0; i < kMaxAnalyses - 1; ++i) {
        spinPositions_[static_cast<size_t>(i)]->setVisible(i < interims);
        lbPositions_[static_cast<size_t>(i)]->setVisible(i < interims);
    }
    btnDesign_->setEnabled(!running_);
    btnBestInterim_->setEnabled(interims == 1 && !running_);
}

void tInterimPanel::SetRunning(bool running)
{
    running_ = running;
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
    placement.byInformation = cbPlacement_->currentIndex() == 0;
    const int interims = std::clamp(spinAnalyses_->Value(), 1, kMaxAnalyses) - 1;
    for (int i = 0; i < interims; ++i)
        placement.at.push_back(spinPositions_[static_cast<size_t>(i)]->FloatValue());
    return placement;
}

tSpending tInterimPanel::Spending() const
{
    return {static_cast<tSpendingKind>(cbSpending_->currentIndex()),
            cbSpending_->currentIndex() >= 2 ? spinParameter_->FloatValue() : 0.0};
}

tSequentialSettings tInterimPanel::Settings() const
{
    const tInterimPlacement placement = Placement();
    const tSpending spending = Spending();
    return {placement.byInformation, placement.at, static_cast<int32_t>(spending.kind), spending.parameter};
}

void tInterimPanel::SetSettings(const tSequentialSettings &settings)
{
    loading_ = true;
    cbPlacement_->setCurrentIndex(settings.byInformation ? 0 : 1);
    cbSpending_->setCurrentIndex(std::clamp(settings.spendingKind, 0, 3));
    spinParameter_->setMinFloatValue(settings.spendingKind == 3 ? kMinRho : kMinGamma);
    spinParameter_->setMaxFloatValue(settings.spendingKind == 3 ? kMaxRho : kMaxGamma);
    spinParameter_->setFloatValue(settings.spendingParameter);
    spinAnalyses_->setValue(static_cast<int32_t>(settings.interims.size()) + 1);
    for (size_t i = 0; i < settings.interims.size() && i < spinPositions_.size(); ++i)
        spinPositions_[i]->setFloatValue(settings.interims[i]);
    loading_ = false;
    showPositions();
    inputsChanged();
}

void tInterimPanel::inputsChanged()
{
    if (loading_)
        return;
    emit settingsChanged();
}

void tInterimPanel::ShowDesign(const tLogRankPath &path, const tSequentialDesign &design, bool current,
                               const QString &bestInterim)
{
    drawPath(path);
    showDesign(design);
    QString text = lbSummary_->text();
    if (!bestInterim.isEmpty())
        text = bestInterim + QStringLiteral("\n") + text;
    if (!current)
        text = QStringLiteral("(out of date: an input changed since) ") + text;
    lbSummary_->setText(text);
}

void tInterimPanel::ShowNoDesign(const QString &why)
{
    design_.reset();
    table_->setRowCount(0);
    chart_->Clear(zSeries_);
    chart_->Clear(boundSeries_);
    lbSummary_->setText(why);
}

void tInterimPanel::SetSingleInterimDay(int32_t day)
{
    loading_ = true;
    cbPlacement_->setCurrentIndex(1);
    spinAnalyses_->setValue(2);
    spinPositions_[0]->setFloatValue(day);
    loading_ = false;
    showPositions();
    emit settingsChanged();
}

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
    table_->setRowCount(static_cast<int>(design.analyses.size()));
    for (size_t k = 0; k < design.analyses.size(); ++k) {
        const tAnalysis &a = design.analyses[k];
        chart_->AddXY(boundSeries_, a.length, a.bound);
        const QString cells[] = {QString::number(a.length),    Number(a.informationFraction, 3),
                                 Number(a.deaths, 1),          Number(a.Z, 3),
                                 Number(a.bound, 3),           Number(a.nominalP, 5),
                                 Number(a.alphaSpent, 5),      Number(a.reach, 4),
                                 Number(a.efficacyStop, 4),
                                 Number(a.cumulativePower, 4)};
        for (int c = 0; c < 10; ++c)
            table_->setItem(static_cast<int>(k), c, new QTableWidgetItem(cells[c]));
    }
    lbSummary_->setText(
        QStringLiteral("power %1 (fixed design %2); expected length %3 days and %4 deaths under the design, "
                       "%5 days and %6 deaths without an effect (%7 spending)")
            .arg(Number(design.power, 4), Number(design.fixedPower, 4), Number(design.expectedLength, 1),
                 Number(design.expectedDeaths, 1), Number(design.expectedLengthNull, 1),
                 Number(design.expectedDeathsNull, 1), QString::fromStdString(design.spending.Title())));
}
