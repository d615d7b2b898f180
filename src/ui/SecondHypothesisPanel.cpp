// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecondHypothesisPanel.h"

#include "HypothesisGraph.h"
#include "LayoutMetrics.h"
#include "PanelInputs.h"

#include "controls/CheckedLineEdit.h"
#include "design/DesignDescription.h"
#include "model/NumberText.h"
#include "sim/Spending.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr const char *kKinds[] = {"", "endpoint", "subgroup"};

using tCheck = tCheckedLineEdit::tCheck;

tCheckedLineEdit *TextInput(QWidget *parent, const QString &placeholder, int width, tCheck check)
{
    auto *edit = new tCheckedLineEdit(placeholder, std::move(check), parent);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(width);
    return edit;
}

// Checks that name a fault as the texts are typed; empty is "as H1's" or
// the default. The run checks the rest and names what it refuses.
tCheck Number(double low, double high, bool open, const char *what)
{
    return [=](const QString &text) -> std::string {
        if (text.isEmpty())
            return {};
        const auto value = ParseReal(text.toStdString(), ".");
        if (!value || (open ? !(*value > low && *value < high) : !(*value >= low && *value <= high)))
            return what;
        return {};
    };
}

tCheck Pair(bool summingToOne)
{
    return [=](const QString &text) -> std::string {
        if (text.isEmpty())
            return {};
        const QStringList parts = text.split(QLatin1Char(','));
        const auto a = parts.size() == 2 ? ParseReal(parts[0].toStdString(), ".") : std::nullopt;
        const auto b = parts.size() == 2 ? ParseReal(parts[1].toStdString(), ".") : std::nullopt;
        if (!a || !b || *a < 0 || *a > 1 || *b < 0 || *b > 1)
            return "two numbers from 0 to 1: A,B";
        if (summingToOne && std::abs(*a + *b - 1.0) > 1e-9)
            return "two shares of the level summing to 1";
        return {};
    };
}

std::string PlacementFault(const QString &text)
{
    if (text.isEmpty())
        return {};
    try {
        ParsePlacementText(text.toStdString());
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

std::string SpendingFault(const QString &text)
{
    std::string why;
    return text.isEmpty() || ParseSpending(text.toStdString(), &why) ? std::string() : why;
}

std::string PairsFault(const QString &text)
{
    for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (pair.indexOf(QLatin1Char('=')) < 1)
            return "inputs as NAME=VALUE, apart by spaces, not " + pair.toStdString();
    return {};
}

tCheck Any() { return [](const QString &) { return std::string(); }; }

} // namespace

tSecondHypothesisPanel::tSecondHypothesisPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSecondHypothesis"));
    auto *inputs = new QWidget(this);
    auto *grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const int width = layout::kInputWidth * 3;
    cbKind_ = new QComboBox(inputs);
    cbKind_->setObjectName(QStringLiteral("cbSecondKind"));
    cbKind_->addItems({QStringLiteral("no second hypothesis"), QStringLiteral("a second end point"),
                       QStringLiteral("a subgroup and all comers")});
    AddCaptioned(grid, row, QStringLiteral("H2, beside the design's H1"), cbKind_);
    const struct {
        const char *name, *caption, *placeholder;
        tCheck check;
    } own[] = {{"Share", "subgroup's share of the subjects", "above 0 and below 1: 0.4",
                Number(0.0, 1.0, true, "a share above 0 and below 1")},
               {"RelativeRisk", "its relative risk", "as H1's", Number(0.0, 1e6, true, "a relative risk above 0")},
               {"EventMedian", "its event median (days, 18m, 2y)", "as H1's hazard", Any()},
               {"EffectDelay", "its effect delay", "as H1's", Any()},
               {"TargetPower", "its target power", "as H1's", Number(0.5, 0.9999, false, "a power from 0.5 to 0.9999")},
               {"Analyses", "its analyses", "as H1's: days:400,800 information:0.5 events:120,200 none",
                PlacementFault},
               {"Spending", "its alpha spending", "as H1's: ldof ldpocock hsd:GAMMA power:RHO", SpendingFault}};
    for (const auto &field : own) {
        tCheckedLineEdit *edit = TextInput(inputs, QString::fromLatin1(field.placeholder), width, field.check);
        edit->setObjectName(QStringLiteral("edSecond") + QString::fromLatin1(field.name));
        AddCaptioned(grid, row, QString::fromLatin1(field.caption), edit);
        fields_.push_back({field.name, edit});
    }
    others_ = TextInput(inputs, QStringLiteral("NAME=VALUE ... (HazardFinalMagnitude=0.4)"), width, PairsFault);
    others_->setObjectName(QStringLiteral("edSecondOthers"));
    AddCaptioned(grid, row, QStringLiteral("its other inputs"), others_);
    alphaSplit_ = TextInput(inputs, QStringLiteral("0.5,0.5"), width, Pair(true));
    alphaSplit_->setObjectName(QStringLiteral("edAlphaSplit"));
    AddCaptioned(grid, row, QStringLiteral("level split H1,H2"), alphaSplit_);
    pass_ = TextInput(inputs, QStringLiteral("1,1"), width, Pair(false));
    pass_->setObjectName(QStringLiteral("edPass"));
    AddCaptioned(grid, row, QStringLiteral("share passed H1 to H2, H2 to H1"), pass_);
    correlation_ = TextInput(inputs, QStringLiteral("0.5"), width, Number(-1.0, 1.0, false, "a correlation from -1 to 1"));
    correlation_->setObjectName(QStringLiteral("edEndpointCorrelation"));
    AddCaptioned(grid, row, QStringLiteral("correlation of the end points"), correlation_);
    useCorrelation_ = new QCheckBox(QStringLiteral("sharpen the bounds by the subgroup's correlation with all comers"),
                                    inputs);
    useCorrelation_->setObjectName(QStringLiteral("chkUseCorrelation"));
    grid->addWidget(useCorrelation_, row++, 1);

    graph_ = new tHypothesisGraph(this);
    graph_->setObjectName(QStringLiteral("graphHypotheses"));
    lbSummary_ = new QLabel(QStringLiteral("no second hypothesis"), this);
    lbSummary_->setObjectName(QStringLiteral("lbSecondSummary"));
    lbSummary_->setWordWrap(true);
    lbSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnTrials_ = new QPushButton(QStringLiteral("check by random trials"), this);
    btnTrials_->setObjectName(QStringLiteral("btnSecondTrials"));
    btnTrials_->setToolTip(QStringLiteral("random trials of both hypotheses, as many as the action tab's check by "
                                          "simulation draws"));
    btnStop_ = new QPushButton(QStringLiteral("stop"), this);
    btnStop_->setObjectName(QStringLiteral("btnSecondStop"));
    btnStop_->setToolTip(QStringLiteral("stop the run (Esc)"));
    btnStop_->setAccessibleName(QStringLiteral("stop the random trials"));
    btnStop_->setEnabled(false);
    lbProgress_ = new QLabel(this);
    lbProgress_->setObjectName(QStringLiteral("lbSecondProgress"));
    lbProgress_->hide();
    lbTrials_ = new QLabel(this);
    lbTrials_->setObjectName(QStringLiteral("lbSecondTrials"));
    lbTrials_->setWordWrap(true);
    lbTrials_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbTrials_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inputs, 0, Qt::AlignLeft);
    layout->addWidget(graph_);
    layout->addWidget(lbSummary_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnTrials_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(lbProgress_);
    layout->addWidget(lbTrials_);
    layout->addStretch(1);
    connect(btnTrials_, &QPushButton::clicked, this, &tSecondHypothesisPanel::trialsClicked);
    connect(btnStop_, &QPushButton::clicked, this, &tSecondHypothesisPanel::stopClicked);

    const auto changed = [this] {
        if (!loading_)
            emit settingsChanged();
    };
    for (const tField &field : fields_)
        connect(field.edit, &tCheckedLineEdit::confirmed, this, changed);
    for (tCheckedLineEdit *edit : {others_, alphaSplit_, pass_, correlation_})
        connect(edit, &tCheckedLineEdit::confirmed, this, changed);
    connect(useCorrelation_, &QCheckBox::toggled, this, changed);
    connect(cbKind_, &QComboBox::currentIndexChanged, this, [this, changed] {
        showKind();
        changed();
    });
    showKind();
}

tCheckedLineEdit *tSecondHypothesisPanel::input(const char *name) const
{
    for (const tField &field : fields_)
        if (std::string_view(field.name) == name)
            return field.edit;
    return nullptr;
}

void tSecondHypothesisPanel::showKind()
{
    const int kind = cbKind_->currentIndex();
    for (const tField &field : fields_)
        field.edit->setEnabled(kind > 0 && (std::string_view(field.name) != "Share" || kind == 2));
    for (tCheckedLineEdit *edit : {others_, alphaSplit_, pass_})
        edit->setEnabled(kind > 0);
    correlation_->setEnabled(kind == 1);
    useCorrelation_->setEnabled(kind == 2);
}

tSecondSettings tSecondHypothesisPanel::Settings() const
{
    tSecondSettings settings;
    settings.kind = kKinds[std::max(0, cbKind_->currentIndex())];
    for (const tField &field : fields_) {
        const QString text = field.edit->Confirmed();
        if (!text.isEmpty())
            settings.inputs.emplace_back(field.name, text.toStdString());
    }
    for (const QString &pair : others_->Confirmed().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // A pair without a value is kept whole, so that the run names it.
        settings.inputs.emplace_back(pair.left(equals).toStdString(),
                                     equals < 0 ? std::string() : pair.mid(equals + 1).toStdString());
    }
    settings.alphaSplit = alphaSplit_->Confirmed().toStdString();
    settings.pass = pass_->Confirmed().toStdString();
    settings.correlation = correlation_->Confirmed().toStdString();
    // Only a subgroup's correlation is known; the box of an end point is kept
    // unsaid.
    if (useCorrelation_->isChecked() && settings.kind == "subgroup")
        settings.useCorrelation = "yes";
    return settings;
}

void tSecondHypothesisPanel::SetSettings(const tSecondSettings &settings)
{
    loading_ = true;
    int kind = 0;
    for (int i = 0; i < 3; ++i)
        if (settings.kind == kKinds[i])
            kind = i;
    cbKind_->setCurrentIndex(kind);
    for (const tField &field : fields_)
        field.edit->ShowConfirmed({});
    QStringList others;
    for (const auto &[name, text] : settings.inputs) {
        if (tCheckedLineEdit *own = input(name.c_str()))
            own->ShowConfirmed(QString::fromStdString(text));
        else
            others << QString::fromStdString(name + "=" + text);
    }
    others_->ShowConfirmed(others.join(QLatin1Char(' ')));
    alphaSplit_->ShowConfirmed(QString::fromStdString(settings.alphaSplit));
    pass_->ShowConfirmed(QString::fromStdString(settings.pass));
    correlation_->ShowConfirmed(QString::fromStdString(settings.correlation));
    useCorrelation_->setChecked(settings.useCorrelation == "yes");
    showKind();
    loading_ = false;
}

void tSecondHypothesisPanel::ShowDesign(const std::array<QString, 2> &nodes, const std::array<double, 2> &pass,
                                        const std::vector<QString> &lines, bool current)
{
    graph_->ShowGraph(nodes, pass);
    graph_->SetCurrent(current);
    QStringList text;
    if (!current)
        text << QStringLiteral("(out of date: the inputs have changed)");
    for (const QString &line : lines)
        text << line;
    lbSummary_->setText(text.join(QLatin1Char('\n')));
}

void tSecondHypothesisPanel::ShowNoDesign(const QString &why)
{
    graph_->Clear();
    lbSummary_->setText(why);
}

void tSecondHypothesisPanel::ShowTrials(const QString &line, bool current)
{
    lbTrials_->setVisible(!line.isEmpty());
    lbTrials_->setText(current ? line : QStringLiteral("(out of date: the inputs have changed) ") + line);
}

void tSecondHypothesisPanel::SetRunning(bool running)
{
    btnTrials_->setEnabled(!running);
    btnStop_->setEnabled(running);
    if (!running)
        SetProgress({});
}

void tSecondHypothesisPanel::SetProgress(const QString &text)
{
    lbProgress_->setVisible(!text.isEmpty());
    lbProgress_->setText(text);
}
