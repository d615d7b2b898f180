// SPDX-License-Identifier: GPL-3.0-or-later
#include "PowerPanel.h"

#include "controls/CheckedLineEdit.h"
#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "model/StringFormat.h"
#include "sim/MaxCombo.h"
#include "sim/RandomTrials.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rows arriving within 100 ms of the first undrawn one are drawn together by one Flush, so a fast
// search redraws the chart about ten times a second at most.
constexpr int kFrameMs = 100;
// The gap between a caption and its input; the caption column is widened by it on both sides.
constexpr int kLabelMargin = 8;
constexpr int kInputWidth = 110;
// The vertical gap between consecutive controls of the inputs column.
constexpr int kInputSpacing = 10;
} // namespace

// The inputs column has no layout: each control is placed by hand at a running `top`, and the
// column's minimum size is set from them afterwards. Clear() runs last, so the summaries start out
// as "no search yet".
tPowerPanel::tPowerPanel(QWidget *parent) : QWidget(parent), chart_(new tLineChart(this))
{
    setObjectName(QStringLiteral("pnlPower"));
    chart_->setObjectName(QStringLiteral("chartPower"));
    chart_->setAccessibleName(QStringLiteral("power against trial length"));
    // The plot keeps room for a dozen lines of its font, at any font size or
    // scale; below that the tab scrolls.
    chart_->setMinimumHeight(12 * chart_->fontMetrics().height());
    chart_->Legend.Visible = true;
    chart_->Legend.TopPos = 1;
    chart_->Legend.ShadowSize = 0;
    // The power axis is fixed at 0 to 105 %, whatever the curves reach.
    chart_->LeftAxis.Automatic = false;
    chart_->LeftAxis.AutomaticMinimum = false;
    chart_->LeftAxis.AutomaticMaximum = false;
    chart_->LeftAxis.Minimum = 0.0;
    // A margin above 100 % keeps a target of 99.99 % off the chart's edge.
    chart_->LeftAxis.Maximum = 105.0;
    chart_->LeftAxis.Title.Caption = QStringLiteral("power (%)");
    chart_->BottomAxis.Title.Caption = QStringLiteral("trial length (days)");
    chart_->RightAxis.Labels = false;
    chart_->TopAxis.Visible = false;
    // One non-bold copy of the panel's font goes to every text of the chart.
    QFont plain = font();
    plain.setBold(false);
    chart_->setFont(plain);
    chart_->LeftAxis.Title.Font = plain;
    chart_->BottomAxis.Title.Font = plain;
    chart_->LeftAxis.LabelsFont = plain;
    chart_->BottomAxis.LabelsFont = plain;
    chart_->Legend.Font = plain;

    // Three test curves and the target line. Each series pointer is kept so that points can be
    // added to it and it can be cleared on its own.
    gehan_ = chart_->AddSeries(QStringLiteral("seriesPowerGehan"));
    gehan_->Title = QStringLiteral("Gehan-Wilcoxon");
    // Series colours that read on light and dark backgrounds alike.
    gehan_->SeriesColor = QColor(0x33, 0x77, 0xee);
    logRank_ = chart_->AddSeries(QStringLiteral("seriesPowerLogRank"));
    logRank_->Title = QStringLiteral("log-rank");
    logRank_->SeriesColor = QColor(0xe0, 0x44, 0x33);
    fh_ = chart_->AddSeries(QStringLiteral("seriesPowerFH"));
    fh_->Title = QStringLiteral("weighted log-rank");
    fh_->SeriesColor = QColor(0x2c, 0xa0, 0x2c);
    target_ = chart_->AddSeries(QStringLiteral("seriesTargetPower"));
    target_->Title = QStringLiteral("target");
    // The palette's text colour, dashed and heavier than the dotted grid.
    target_->SeriesColor = QColor();
    target_->LineWidth = 2;
    target_->LineStyle = Qt::DashLine;

    // The two inputs stand in a column of their own, their captions placed by
    // the inputs themselves as on the scenario tabs.
    auto *inputs = new QWidget(this);
    // The captions of makeInput's three inputs, used by index below (0 level, 1 target, 2 margin).
    // The inputs start after the widest caption plus a margin on each side: 180 + 16 = 196 pixels.
    const QString captions[] = {QStringLiteral("significance level (two-sided)"), QStringLiteral("target power"),
                                QStringLiteral("non-inferiority margin")};
    const QFontMetrics metrics(font());
    const int captionWidth = std::max({metrics.horizontalAdvance(captions[0]), metrics.horizontalAdvance(captions[1]),
                                       metrics.horizontalAdvance(captions[2])}) +
                             2 * kLabelMargin;
    int top = 0;
    // Builds a real-valued input at (captionWidth, top), with its own caption to its left, and
    // moves `top` past it. Any change redraws every row, since the level, the target and the
    // weights each alter every plotted power, and then tells the owner through settingsChanged.
    const auto makeInput = [&](const char *name, const QString &caption, double minimum, double maximum, double step,
                               double page, double initial) {
        auto *spin = new tNumericSpinEdit(inputs);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setSpinType(tNumericSpinEdit::sptFloat);
        spin->setAcceptFullStop(true);
        spin->setMinFloatValue(minimum);
        spin->setMaxFloatValue(maximum);
        spin->setIncrementFloat(step);
        spin->setIncrementFloatPage(page);
        spin->setAlignment(Qt::AlignCenter);
        spin->setText(QString::number(initial));
        spin->setLabelMargin(kLabelMargin);
        spin->setLabelCaption(caption);
        spin->finishLoading();
        // The input's own least height, so the column packs tightly at any font.
        const int height = spin->minimumSizeHint().height();
        spin->setGeometry(captionWidth, top, kInputWidth, height);
        top += height + kInputSpacing;
        connect(spin, &tNumericSpinEdit::OnChange, this, [this] {
            redrawAll();
            emit settingsChanged();
        });
        return spin;
    };
    // Two-sided, or one-sided in the new drug's favour, beside the level it
    // names; one-sided it may test non-inferiority against a margin.
    cbSided_ = new QComboBox(inputs);
    cbSided_->setObjectName(QStringLiteral("cbPowerSided"));
    cbSided_->addItems({QStringLiteral("two-sided"), QStringLiteral("one-sided")});
    cbSided_->setToolTip(QStringLiteral("the test: two-sided, or one-sided rejecting only in the new drug's favour"));
    cbSided_->adjustSize();
    // At least the tabs' input width, and wider if its longest item needs it.
    cbSided_->setGeometry(captionWidth, top, std::max(kInputWidth, cbSided_->sizeHint().width()), cbSided_->height());
    auto *sidedCaption = new QLabel(QStringLiteral("test"), inputs);
    sidedCaption->setBuddy(cbSided_);
    sidedCaption->adjustSize();
    // Right-aligned to end kLabelMargin before the inputs and centred on the box: a 26-pixel box
    // and a 16-pixel label put the label 5 pixels down.
    sidedCaption->move(captionWidth - kLabelMargin - sidedCaption->width(),
                       top + (cbSided_->height() - sidedCaption->height()) / 2);
    top += cbSided_->height() + kInputSpacing;
    // The order of creation is the order from top to bottom: test, level, margin, target, weighted
    // test, ρ, γ, MaxCombo tests, what to solve for, then the two buttons with the trials between
    // them.
    spinAlpha_ = makeInput("spinSignificanceLevel", captions[0], tPowerSettings::kMinAlpha, tPowerSettings::kMaxAlpha,
                           0.01, 0.05, tPowerSettings::kDefaultAlpha);
    // Runs from 1, where the test is one of superiority, up to the settings' largest margin. It
    // starts disabled because the test starts two-sided.
    spinMargin_ = makeInput("spinPowerMargin", captions[2], 1.0, tPowerSettings::kMaxMargin, 0.05, 0.1, 1.0);
    spinMargin_->setToolTip(QStringLiteral("one-sided non-inferiority of the log-rank test: the new drug's relative "
                                           "risk is below this margin (1 tests superiority)"));
    spinMargin_->setEnabled(false);
    // Switching sides renames the level and enables or disables the margin. It also redraws,
    // because the rule derived from the settings changes what each test reads.
    connect(cbSided_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool oneSided = index == 1;
        spinAlpha_->setLabelCaption(oneSided ? QStringLiteral("significance level (one-sided)")
                                             : QStringLiteral("significance level (two-sided)"));
        spinMargin_->setEnabled(oneSided);
        redrawAll();
        emit settingsChanged();
    });
    spinTarget_ = makeInput("spinTargetPower", captions[1], tPowerSettings::kMinTarget, tPowerSettings::kMaxTarget,
                            0.01, 0.05, tPowerSettings::kDefaultTarget);
    ckbxWeighted_ = new QCheckBox(QStringLiteral("weighted log-rank G(\u03c1, \u03b3)"), inputs);
    ckbxWeighted_->setObjectName(QStringLiteral("ckbxWeighted"));
    // The box is then placed so its right edge lines up with the inputs' right edge, clamped at
    // the left. With captions 196 wide and inputs 110, a box 250 wide lands at x 56.
    ckbxWeighted_->adjustSize();
    // Under the captions' column, so that its caption is read whole.
    ckbxWeighted_->move(std::max(0, captionWidth + kInputWidth - ckbxWeighted_->width()), top);
    top += ckbxWeighted_->height() + kInputSpacing;
    // ρ starts at 0 and γ at 1, both stepping by halves.
    spinRho_ = makeInput("spinWeightRho", QStringLiteral("\u03c1"), tWeightSettings::kMinExponent,
                         tWeightSettings::kMaxExponent, 0.5, 1.0, 0.0);
    spinGamma_ = makeInput("spinWeightGamma", QStringLiteral("\u03b3"), tWeightSettings::kMinExponent,
                           tWeightSettings::kMaxExponent, 0.5, 1.0, 1.0);
    // Toggling redraws because the weighted curve is drawn only for rows formed with the weights
    // shown.
    connect(ckbxWeighted_, &QCheckBox::toggled, this, [this] {
        redrawAll();
        emit settingsChanged();
    });
    // MaxCombo's tests, beside the weighted test: the fixed design's
    // combination at the maximum length, told after a search.
    editCombo_ = new tCheckedLineEdit(
        QStringLiteral("MaxCombo: two to four weighted log-rank tests G(\u03c1, \u03b3) as \u03c1,\u03b3 pairs "
                       "separated by /, e.g. 0,0/0,1/1,0; the largest Z against their joint normal quantile. "
                       "Empty: none"),
        [](const QString &text) {
            std::string why;
            // Surrounding blanks are ignored; a blank field is no combination and raises no
            // reason.
            if (!text.trimmed().isEmpty())
                ParseCombo(text.trimmed().toStdString(), why);
            return why;
        },
        inputs);
    editCombo_->setObjectName(QStringLiteral("editCombo"));
    editCombo_->setPlaceholderText(QStringLiteral("none"));
    editCombo_->setAccessibleName(QStringLiteral("MaxCombo tests"));
    // At least 150 pixels, wider than the other inputs, to show a few ρ,γ pairs.
    editCombo_->setGeometry(captionWidth, top, std::max(kInputWidth, 150), editCombo_->sizeHint().height());
    auto *comboCaption = new QLabel(QStringLiteral("MaxCombo tests"), inputs);
    comboCaption->setBuddy(editCombo_);
    comboCaption->adjustSize();
    comboCaption->move(captionWidth - kLabelMargin - comboCaption->width(),
                       top + (editCombo_->height() - comboCaption->height()) / 2);
    top += editCombo_->height() + kInputSpacing;
    // A confirmed combination only marks the settings changed; nothing drawn here reads it.
    connect(editCombo_, &tCheckedLineEdit::confirmed, this, [this] { emit settingsChanged(); });
    // What the sample size answers: the arms, or the timing.
    cbSolveFor_ = new QComboBox(inputs);
    cbSolveFor_->setObjectName(QStringLiteral("cbSolveFor"));
    // SolveFor hands out the index raw: 0 the arms, 1 the trial length, 2 the recruitment period,
    // 3 the deaths.
    cbSolveFor_->addItems({QStringLiteral("the arms"), QStringLiteral("the trial length"),
                           QStringLiteral("the recruitment period"), QStringLiteral("the deaths")});
    cbSolveFor_->setToolTip(QStringLiteral("the arms with the timing given; the shortest trial with the arms given; the "
                                           "shortest recruitment at the arms' pace per day, the follow-up after it "
                                           "kept; the fewest deaths of analyses placed at deaths"));
    cbSolveFor_->adjustSize();
    cbSolveFor_->setGeometry(captionWidth, top, std::max(kInputWidth, cbSolveFor_->sizeHint().width()),
                             cbSolveFor_->height());
    auto *solveCaption = new QLabel(QStringLiteral("sample size for"), inputs);
    solveCaption->setBuddy(cbSolveFor_);
    solveCaption->adjustSize();
    solveCaption->move(captionWidth - kLabelMargin - solveCaption->width(),
                       top + (cbSolveFor_->height() - solveCaption->height()) / 2);
    top += cbSolveFor_->height() + kInputSpacing;
    btnFindSampleSize_ = new QPushButton(QStringLiteral("find sample size"), inputs);
    btnFindSampleSize_->setObjectName(QStringLiteral("btnFindSampleSize"));
    btnFindSampleSize_->adjustSize();
    btnFindSampleSize_->move(captionWidth, top);
    top += btnFindSampleSize_->height() + kInputSpacing;
    // A whole number from 100 to 100 million, 10000 at first. A change only reaches the owner,
    // since no curve depends on it.
    spinTrials_ = new tNumericSpinEdit(inputs);
    spinTrials_->setObjectName(QStringLiteral("spinSimulationTrials"));
    spinTrials_->setMinValue(100);
    spinTrials_->setMaxValue(100'000'000);
    spinTrials_->setCheckMinValue(true);
    spinTrials_->setCheckMaxValue(true);
    spinTrials_->setIncrement(1000);
    spinTrials_->setIncrementPage(10000);
    spinTrials_->setAlignment(Qt::AlignCenter);
    spinTrials_->setText(QStringLiteral("10000"));
    spinTrials_->setLabelMargin(kLabelMargin);
    spinTrials_->setLabelCaption(QStringLiteral("random trials"));
    spinTrials_->finishLoading();
    connect(spinTrials_, &tNumericSpinEdit::OnChange, this, &tPowerPanel::settingsChanged);
    spinTrials_->setGeometry(captionWidth, top, kInputWidth, spinTrials_->minimumSizeHint().height());
    top += spinTrials_->height() + kInputSpacing;
    btnSimulate_ = new QPushButton(QStringLiteral("check by simulation"), inputs);
    btnSimulate_->setObjectName(QStringLiteral("btnCheckBySimulation"));
    btnSimulate_->adjustSize();
    btnSimulate_->move(captionWidth, top);
    connect(btnSimulate_, &QPushButton::clicked, this, &tPowerPanel::checkBySimulationClicked);
    // With no layout to ask, the column's least size is its widest right edge and the bottom of
    // its last button.
    inputs->setMinimumSize(std::max({captionWidth + kInputWidth, captionWidth + btnFindSampleSize_->width(),
                                     captionWidth + cbSided_->width(), captionWidth + cbSolveFor_->width(),
                                     captionWidth + btnSimulate_->width(), ckbxWeighted_->x() + ckbxWeighted_->width()}),
                           top + btnSimulate_->height());
    connect(btnFindSampleSize_, &QPushButton::clicked, this, &tPowerPanel::findSampleSizeClicked);

    lbGehan_ = new QLabel(this);
    lbGehan_->setObjectName(QStringLiteral("lbPowerGehan"));
    lbLogRank_ = new QLabel(this);
    lbLogRank_->setObjectName(QStringLiteral("lbPowerLogRank"));
    lbFH_ = new QLabel(this);
    lbFH_->setObjectName(QStringLiteral("lbPowerFH"));
    lbFH_->hide();
    lbSequential_ = new QLabel(this);
    lbSequential_->setObjectName(QStringLiteral("lbPowerSequential"));
    lbSequential_->hide();
    // Selectable, so a summary can be copied. Ignoring the width hint lets the label take whatever
    // width the row gives and wrap inside it.
    for (QLabel *label : {lbGehan_, lbLogRank_, lbFH_, lbSequential_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long summary wraps instead of widening the tab.
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Hidden until SetProgress gives it a text.
    lbProgress_ = new QLabel(this);
    lbProgress_->setObjectName(QStringLiteral("lbPowerProgress"));
    lbProgress_->setWordWrap(true);
    lbProgress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbProgress_->hide();
    // The chart takes the panel's whole width; the summaries and the inputs
    // share the row under it.
    auto *summaries = new QVBoxLayout;
    summaries->addWidget(lbProgress_);
    summaries->addWidget(lbGehan_);
    summaries->addWidget(lbLogRank_);
    summaries->addWidget(lbFH_);
    summaries->addWidget(lbSequential_);
    lbTiming_ = new QLabel(this);
    lbTiming_->setObjectName(QStringLiteral("lbPowerTiming"));
    lbTiming_->setWordWrap(true);
    lbTiming_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbTiming_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbTiming_->hide();
    summaries->addWidget(lbTiming_);
    summaries->addStretch(1);
    // The summaries take the spare width; the inputs column keeps its own width and sits at the
    // top of the row.
    auto *below = new QHBoxLayout;
    below->addLayout(summaries, 1);
    below->addWidget(inputs, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_, 1);
    layout->addLayout(below);
    // Single-shot: the first AddRow starts it, and later rows ride on the same timeout until Flush
    // stops it.
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &tPowerPanel::Flush);
    Clear();
}

tPowerSettings tPowerPanel::Settings() const
{
    tPowerSettings settings;
    // Level and target pass through the settings' own Hold functions. The margin applies only
    // one-sided, held to [1, kMaxMargin]; two-sided, settings.sided and settings.margin keep
    // tPowerSettings' defaults.
    settings.alpha = tPowerSettings::HoldAlpha(spinAlpha_->FloatValue());
    settings.targetPower = tPowerSettings::HoldTarget(spinTarget_->FloatValue());
    if (cbSided_->currentIndex() == 1) {
        settings.sided = 1;
        settings.margin = std::clamp(spinMargin_->FloatValue(), 1.0, tPowerSettings::kMaxMargin);
    }
    return settings;
}

void tPowerPanel::SetSettings(const tPowerSettings &settings)
{
    // The margin is skipped only when two-sided at 1, so a margin shown idle by ShowIdleMargin
    // survives.
    spinAlpha_->setFloatValue(settings.alpha);
    spinTarget_->setFloatValue(settings.targetPower);
    // The margin first: a change of sides then redraws with it in place.
    if (settings.sided == 1 || settings.margin != 1.0)
        spinMargin_->setFloatValue(settings.margin);
    cbSided_->setCurrentIndex(settings.sided == 1 ? 1 : 0);
}

void tPowerPanel::ShowIdleMargin(double margin)
{
    // Shown only in the disabled spin of a two-sided test, and only above 1; Settings reads the
    // spin only when one-sided, so the value stays out of the settings.
    if (cbSided_->currentIndex() != 1 && margin > 1.0)
        spinMargin_->setFloatValue(margin);
}

tWeightSettings tPowerPanel::Weights() const
{
    // The tests last confirmed, in the runner's spelling.
    std::string why;
    // Read from the last confirmed text, not from what is being typed. An empty or unparsable
    // combination gives an empty string; a valid one gives ComboText's spelling.
    const std::string text = editCombo_->Confirmed().trimmed().toStdString();
    const auto combo = text.empty() ? std::nullopt : ParseCombo(text, why);
    return {ckbxWeighted_->isChecked(), spinRho_->FloatValue(), spinGamma_->FloatValue(),
            combo ? ComboText(*combo) : std::string()};
}

void tPowerPanel::SetWeights(const tWeightSettings &settings)
{
    spinRho_->setFloatValue(settings.rho);
    spinGamma_->setFloatValue(settings.gamma);
    ckbxWeighted_->setChecked(settings.on);
    editCombo_->ShowConfirmed(QString::fromStdString(settings.combo));
}

std::optional<tWeightedTest> tPowerPanel::WeightedTest() const
{
    if (!ckbxWeighted_->isChecked())
        return std::nullopt;
    return tWeightedTest{spinRho_->FloatValue(), spinGamma_->FloatValue()};
}

// Gehan's rows always count. The weighted test's rows count only when a weighted test was on at
// the search's start (rowsWeighted_) and its ρ and γ still equal those shown, so changing γ after
// a search makes this false. The log-rank's rows count at a margin of 1, or when the first row was
// formed at the margin now set. With no rows and a margin above 1 they do not count.
bool tPowerPanel::RowsFormedFor(tTest test) const
{
    // The weighted test's rows count only when they were formed with the
    // weights shown, the score test at a margin only for the margin set.
    if (test == tTest::FlemingHarrington)
        return rowsWeighted_ && rowsWeighted_ == WeightedTest();
    const double margin = Settings().margin;
    return test != tTest::LogRank || margin == 1.0 || (!rows_.empty() && rows_.front().margin == margin);
}

void tPowerPanel::BeginSearch(int32_t maxLength)
{
    // Cleared first, so Clear below resets the length axis and the target line as it does outside
    // a search.
    searching_ = false;
    Clear();
    // Stamped after Clear, which resets it: these are the weights the coming rows are formed with.
    rowsWeighted_ = WeightedTest();
    maxLength_ = maxLength;
    // The length axis spans the whole search from the start, so that it
    // stays put as rows arrive and after a clear during the search.
    chart_->BottomAxis.Automatic = chart_->BottomAxis.AutomaticMinimum = chart_->BottomAxis.AutomaticMaximum = false;
    chart_->BottomAxis.Minimum = 1;
    // At least 2, so the axis always has a span: a maximum of 1 still gives days 1 to 2.
    chart_->BottomAxis.Maximum = std::max(2, maxLength);
    searching_ = true;
    updateTargetLine();
}

void tPowerPanel::EndSearch(std::optional<int32_t> stoppedAt)
{
    // Cleared before the last Flush, so the final summary is worded as concluded; stoppedAt_ then
    // adds where the search stopped.
    searching_ = false;
    Flush();
    stoppedAt_ = stoppedAt;
    updateSummary();
}

void tPowerPanel::ShowSampleSize(const std::optional<tSampleSizeShown> &shown)
{
    sampleSize_ = shown;
    updateSummary();
}

int tPowerPanel::SolveFor() const { return cbSolveFor_->currentIndex(); }

void tPowerPanel::ShowTiming(const QString &text)
{
    lbTiming_->setText(text);
    lbTiming_->setVisible(!text.isEmpty());
}

// Never below 100, the spin's least value, whatever Value returns.
int64_t tPowerPanel::SimulationTrials() const { return std::max<int32_t>(100, spinTrials_->Value()); }

void tPowerPanel::ShowSimulation(const std::optional<tEmpirical> &empirical)
{
    empirical_ = empirical;
    updateSummary();
}

void tPowerPanel::SetProgress(const QString &text)
{
    lbProgress_->setText(text);
    lbProgress_->setVisible(!text.isEmpty());
}

void tPowerPanel::MarkOutOfDate(bool outOfDate)
{
    // An unchanged flag skips rebuilding every summary.
    if (outOfDate == outOfDate_)
        return;
    outOfDate_ = outOfDate;
    updateSummary();
}

void tPowerPanel::AddRow(const tTrialRow &row)
{
    // Only stored here; drawing waits for the timer, so a burst of rows costs one draw.
    rows_.push_back(row);
    if (!frame_.isActive())
        frame_.start();
}

void tPowerPanel::Clear()
{
    // Stopped first, so a pending timeout draws nothing from the cleared rows.
    frame_.stop();
    rows_.clear();
    // Gives back the memory a long search took.
    rows_.shrink_to_fit();
    drawn_ = 0;
    readings_ = {};
    stoppedAt_.reset();
    sampleSize_.reset();
    empirical_.reset();
    outOfDate_ = false;
    rowsWeighted_.reset();
    for (tLineChartSeries *series : {gehan_, logRank_, fh_})
        chart_->Clear(series);
    // A clear while a search runs keeps the search's axis and target line.
    if (!searching_) {
        maxLength_ = 0;
        chart_->Clear(target_);
        chart_->BottomAxis.Automatic = chart_->BottomAxis.AutomaticMinimum = chart_->BottomAxis.AutomaticMaximum = true;
    }
    updateSummary();
}

void tPowerPanel::Flush()
{
    frame_.stop();
    // Draws only the rows added since the last draw.
    appendPoints(drawn_);
    updateSummary();
}

void tPowerPanel::redrawAll()
{
    // Every series is emptied and every row drawn again from the first, which also rebuilds the
    // readings under the current settings.
    chart_->Clear(gehan_);
    chart_->Clear(logRank_);
    chart_->Clear(fh_);
    drawn_ = 0;
    appendPoints(0);
    updateTargetLine();
    updateSummary();
}

// Draws the rows from `from` on and carries the summary along with them, so
// that a search pays for each row once, however often the frame is drawn.
void tPowerPanel::appendPoints(size_t from)
{
    const tPowerSettings settings = Settings();
    const tPowerReader reader(RuleOf(settings));
    // When starting over, or with no readings yet, all three readings are rebuilt. They are pushed
    // in the order Gehan, log-rank, weighted test, because readings_ is indexed by each test's
    // numeric value below and in updateSummary.
    if (from == 0 || readings_.empty()) {
        from = 0;
        readings_.clear();
        for (const tTest test : {tTest::Gehan, tTest::LogRank, tTest::FlemingHarrington})
            readings_.emplace_back(RuleOf(settings), test, settings.targetPower);
    }
    for (size_t i = from; i < rows_.size(); ++i) {
        const tTrialRow &row = rows_[i];
        for (const tTest test : {tTest::Gehan, tTest::LogRank, tTest::FlemingHarrington}) {
            // The weighted test's rows count only when they were formed with
            // the weights shown; a test with no form under the rule (against
            // a margin) draws nothing.
            if (!RowsFormedFor(test))
                continue;
            if (!reader.Applies(test))
                continue;
            // The reader turns the row into a Z for the test and, with its spread, into a power.
            // It is plotted as a percentage at the row's trial length, so 0.8 is drawn at 80.
            const double z = reader.Z(row, test);
            const double power = reader.Power(z, reader.Spread(row, test));
            chart_->AddXY(test == tTest::Gehan ? gehan_ : test == tTest::LogRank ? logRank_ : fh_, row.length,
                          100.0 * power);
            // The reading is fed exactly the rows that were drawn for that test.
            readings_[static_cast<size_t>(test)].Add(row);
        }
    }
    // Marks every stored row as drawn, whether or not a test skipped it.
    drawn_ = rows_.size();
}

void tPowerPanel::updateTargetLine()
{
    chart_->Clear(target_);
    // No search has set a length yet, so no line is drawn.
    if (maxLength_ < 1)
        return;
    const double target = 100.0 * Settings().targetPower;
    // A flat line from day 1 to the search's largest length, at the target power in percent: 0.9
    // is drawn at 90.
    chart_->AddXY(target_, 1, target);
    chart_->AddXY(target_, maxLength_, target);
}

namespace {

// A percentage for the window: the number and its sign never part at a wrap.
QString Percent(const std::string &text)
{
    // In the window's locale, as the chart's axes are.
    return QString::fromStdString(text)
        .replace(QLatin1Char('.'), QLocale().decimalPoint())
        .replace(QStringLiteral(" %"), QStringLiteral("\u00a0%"));
}

// Gives one of three sentences: the test has no form under the rule, the target was not reached
// with the largest arms tried, or which arms reach it.
QString SampleSizeSummary(tTest test, const QString &method, const tSampleSizeResult &result,
                          const tPowerSettings &settings, int32_t recruitmentPeriod)
{
    if (!tPowerReader(RuleOf(settings)).Applies(test))
        return method + QStringLiteral(": no non-inferiority form; not solved against a margin.");
    const tDesignPoint &at = result.at;
    if (!result.reachable)
        return method + QStringLiteral(": the target power of %1 is not reached with up to %2 + %3 subjects (old drug + "
                                       "new drug) in a %4-day trial; they give %5.")
                            .arg(Percent(TargetPercent(settings.targetPower)))
                            .arg(at.RandomizedOD)
                            .arg(at.RandomizedND)
                            .arg(at.length)
                            .arg(Percent(PowerPercent(at.power, settings.targetPower)));
    // Up to six significant digits. In an English locale, a one-sided test at 0.025 against 1.3
    // reads "0.025 (one-sided) against a margin of 1.3".
    QString level = QLocale().toString(settings.alpha, 'g', 6);
    if (settings.sided == 1)
        level += QStringLiteral(" (one-sided)");
    if (settings.margin != 1.0)
        level += QStringLiteral(" against a margin of %1").arg(QLocale().toString(settings.margin, 'g', 6));
    // The total of the arms is taken in 64 bits, and the events print as a whole number.
    return method + QStringLiteral(": %1 subjects on old drug and %2 on new drug, %3 in all, give power %4 at level %5 "
                                   "with %6 events in a %7-day trial; the recruitment period stays %8 days while the "
                                   "arms grow.")
                        .arg(at.RandomizedOD)
                        .arg(at.RandomizedND)
                        .arg(int64_t{at.RandomizedOD} + at.RandomizedND)
                        .arg(Percent(PowerPercent(at.power, settings.targetPower)))
                        .arg(level)
                        .arg(QString::number(at.deaths, 'f', 0))
                        .arg(at.length)
                        .arg(recruitmentPeriod);
}

} // namespace

namespace {

// The weighted test is named by the weights given, or by those of a default tWeightedTest when
// none are given; ρ and γ are written in the window's locale.
QString MethodName(tTest test, const std::optional<tWeightedTest> &weighted)
{
    if (test == tTest::Gehan)
        return QStringLiteral("Gehan-Wilcoxon");
    if (test == tTest::LogRank)
        return QStringLiteral("log-rank");
    const tWeightedTest weights = weighted.value_or(tWeightedTest{});
    return QStringLiteral("weighted log-rank G(%1, %2)")
        .arg(QLocale().toString(weights.rho), QLocale().toString(weights.gamma));
}

} // namespace

void tPowerPanel::updateSummary()
{
    const tPowerSettings settings = Settings();
    const tPowerReader reader(RuleOf(settings));
    // The weighted test's summary shows only while its box is ticked.
    lbFH_->setVisible(WeightedTest().has_value());
    // A test with no form against a margin draws no curve and leaves the legend.
    gehan_->InLegend = reader.Applies(tTest::Gehan);
    fh_->InLegend = WeightedTest().has_value() && reader.Applies(tTest::FlemingHarrington);
    // The sequential design's line comes with a sample-size answer. It is prefixed as out of date
    // once an input has changed since the answer was found.
    lbSequential_->setVisible(sampleSize_ && !sampleSize_->sequentialLine.isEmpty());
    if (lbSequential_->isVisibleTo(this))
        lbSequential_->setText(
            (sampleSize_->sequentialCurrent ? QString() : QStringLiteral("(out of date: an input changed since) ")) +
            sampleSize_->sequentialLine);
    chart_->update();
    const QString changed = QStringLiteral("(out of date: an input changed since) ");
    for (const tTest test : {tTest::Gehan, tTest::LogRank, tTest::FlemingHarrington}) {
        QLabel *label = summary(test);
        // Skipped while the weighted test is off: its label is hidden and keeps its old text.
        if (test == tTest::FlemingHarrington && !WeightedTest())
            continue;
        // Random trials of the design, beside what the model predicts.
        // Said of the arms and length they were drawn with, which need not
        // be those of a sample-size answer beside them.
        QString empirical;
        // Only when random trials were run and the test has a form; hits are counted per test at
        // the test's numeric index. 812 rejections in 1000 trials read as power 81.2 %, with the
        // Wilson 95 % interval beside it.
        if (empirical_ && empirical_->trials > 0 && reader.Applies(test)) {
            const int64_t hits = empirical_->rejections[static_cast<size_t>(test)];
            const auto [low, high] = WilsonInterval(hits, empirical_->trials);
            empirical = QStringLiteral("in %1 random trials of %2\u00a0+\u00a0%3 subjects over %4 days, power %5 "
                                       "(95\u00a0%\u00a0interval %6 to %7)")
                            .arg(empirical_->trials)
                            .arg(empirical_->od)
                            .arg(empirical_->nd)
                            .arg(empirical_->length)
                            .arg(Percent(StringFormat("%.1f %%", 100.0 * hits / empirical_->trials)),
                                 Percent(StringFormat("%.1f", 100.0 * low)),
                                 Percent(StringFormat("%.1f %%", 100.0 * high)));
        }
        // After a clause it follows a semicolon; after a sentence it is one.
        const auto withEmpirical = [&empirical](const QString &text) {
            // Joined to a sentence as a new capitalised sentence ("… trial. In 1000 random trials
            // …."), and to a clause after a semicolon.
            if (empirical.isEmpty())
                return text;
            if (text.endsWith(QLatin1Char('.')))
                return text + QLatin1Char(' ') + empirical.at(0).toUpper() + empirical.mid(1) + QLatin1Char('.');
            return text + QStringLiteral("; ") + empirical;
        };
        // A sample-size answer takes the label over the search's reading. A weighted test missing
        // from the answer falls through to the reading.
        if (sampleSize_) {
            const tSampleSizeSolution &solution = sampleSize_->solution;
            const tSampleSizeResult *result = test == tTest::Gehan     ? &solution.gehan
                                              : test == tTest::LogRank ? &solution.logRank
                                              : solution.fh            ? &*solution.fh
                                                                       : nullptr;
            if (result) {
                label->setText((sampleSize_->current ? QString() : changed) +
                               withEmpirical(SampleSizeSummary(test, MethodName(test, sampleSize_->weighted), *result,
                                                               sampleSize_->settings, sampleSize_->recruitmentPeriod)));
                continue;
            }
        }
        // The weighted test is named by the weights its rows were formed with, when a search
        // stamped them, rather than by those now shown.
        const QString method = MethodName(test, test == tTest::FlemingHarrington && rowsWeighted_ ? rowsWeighted_ : WeightedTest());
        // For rows formed with other weights or at another margin, the label shows the current
        // name and asks for a new search instead of giving a stale reading.
        if (!rows_.empty() && reader.Applies(test) && !RowsFormedFor(test)) {
            label->setText(MethodName(test, WeightedTest()) + QStringLiteral(": find best trial again to see it"));
            continue;
        }
        if (!reader.Applies(test)) {
            label->setText(method + QStringLiteral(": no non-inferiority form; it gives no power against a margin"));
            continue;
        }
        // Nothing is drawn yet: either the search is under way or none has run.
        if (drawn_ == 0 || readings_.empty()) {
            label->setText(withEmpirical(method + (searching_ ? QStringLiteral(": searching")
                                                              : QStringLiteral(": no search yet"))));
            continue;
        }
        const tLengthReading &reading = readings_[static_cast<size_t>(test)];
        // While the search runs, what it has seen so far, and no conclusion.
        const std::optional<tTrialRow> &best = reading.best();
        // While searching the text says "so far"; the power is read again at the best row.
        QString text = best ? method + (searching_ ? QStringLiteral(": so far best at day %1, power %2")
                                                   : QStringLiteral(": best at day %1, power %2"))
                                           .arg(best->length)
                                           .arg(Percent(PowerPercent(reader.Power(*best, test), settings.targetPower)))
                            : method + (searching_ ? QStringLiteral(": no positive Z so far")
                                                   : QStringLiteral(": no trial length gave a positive Z"));
        const QString target = Percent(TargetPercent(settings.targetPower));
        // There are four endings: the day the target is first reached; not yet, while searching;
        // not by the day a stopped search ended; or not within the larger of the search's maximum
        // and the last row's length. rows_ is not empty here, because drawn_ is above zero.
        if (reading.firstReaching())
            text += QStringLiteral("; the target power of %1 is first reached on day %2").arg(target).arg(*reading.firstReaching());
        else if (searching_)
            text += QStringLiteral("; the target power of %1 is not reached by day %2, and the search goes on")
                        .arg(target)
                        .arg(rows_.back().length);
        else if (stoppedAt_)
            text += QStringLiteral("; the search stopped at day %1, and the target power of %2 was not reached by then")
                        .arg(*stoppedAt_)
                        .arg(target);
        else
            text += QStringLiteral("; the target power of %1 is not reached within %2 days")
                        .arg(target)
                        .arg(std::max(maxLength_, rows_.back().length));
        // The out-of-date mark prefixes the whole text, the empirical part included.
        label->setText((outOfDate_ ? changed : QString()) + withEmpirical(text));
    }
}
