// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecondHypothesisPanel.h"

#include "HypothesisGraph.h"
#include "LayoutMetrics.h"
#include "PanelInputs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr const char *kKinds[] = {"", "endpoint", "subgroup"};

QLineEdit *TextInput(QWidget *parent, const QString &placeholder, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(width);
    return edit;
}

} // namespace

tSecondHypothesisPanel::tSecondHypothesisPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSecondHypothesis"));
    auto *inputs = new QWidget(this);
    auto *grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const int width = layout::kInputWidth * 2;
    cbKind_ = new QComboBox(inputs);
    cbKind_->setObjectName(QStringLiteral("cbSecondKind"));
    cbKind_->addItems({QStringLiteral("none"), QStringLiteral("a second end point"),
                       QStringLiteral("a subgroup and all comers")});
    AddCaptioned(grid, row, QStringLiteral("second hypothesis"), cbKind_);
    const struct {
        const char *name, *caption, *placeholder;
    } own[] = {{"Share", "subgroup's share of the subjects", "0.4"},
               {"RelativeRisk", "its relative risk", "as H1's"},
               {"EventMedian", "its event median (days, 18m, 2y)", "as H1's hazard"},
               {"EffectDelay", "its effect delay", "as H1's"},
               {"TargetPower", "its target power", "as H1's"},
               {"Analyses", "its analyses", "as H1's: days:400,800 information:0.5 events:120,200 none"},
               {"Spending", "its alpha spending", "as H1's: ldof ldpocock hsd:GAMMA power:RHO"}};
    for (const auto &field : own) {
        QLineEdit *edit = TextInput(inputs, QString::fromLatin1(field.placeholder), width);
        edit->setObjectName(QStringLiteral("edSecond") + QString::fromLatin1(field.name));
        QLabel *label = AddCaptioned(grid, row, QString::fromLatin1(field.caption), edit);
        if (std::string_view(field.name) == "Share")
            lbShare_ = label;
        fields_.push_back({field.name, edit});
    }
    others_ = TextInput(inputs, QStringLiteral("NAME=VALUE ... (HazardFinalMagnitude=0.4)"), width);
    others_->setObjectName(QStringLiteral("edSecondOthers"));
    AddCaptioned(grid, row, QStringLiteral("its other inputs"), others_);
    alphaSplit_ = TextInput(inputs, QStringLiteral("0.5,0.5"), width);
    alphaSplit_->setObjectName(QStringLiteral("edAlphaSplit"));
    AddCaptioned(grid, row, QStringLiteral("level split H1,H2"), alphaSplit_);
    pass_ = TextInput(inputs, QStringLiteral("1,1"), width);
    pass_->setObjectName(QStringLiteral("edPass"));
    AddCaptioned(grid, row, QStringLiteral("share passed H1 to H2, H2 to H1"), pass_);
    correlation_ = TextInput(inputs, QStringLiteral("0.5"), width);
    correlation_->setObjectName(QStringLiteral("edEndpointCorrelation"));
    lbCorrelation_ = AddCaptioned(grid, row, QStringLiteral("correlation of the end points"), correlation_);

    graph_ = new tHypothesisGraph(this);
    graph_->setObjectName(QStringLiteral("graphHypotheses"));
    lbSummary_ = new QLabel(QStringLiteral("no second hypothesis"), this);
    lbSummary_->setObjectName(QStringLiteral("lbSecondSummary"));
    lbSummary_->setWordWrap(true);
    lbSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inputs, 0, Qt::AlignLeft);
    layout->addWidget(graph_);
    layout->addWidget(lbSummary_);
    layout->addStretch(1);

    const auto changed = [this] {
        if (!loading_)
            emit settingsChanged();
    };
    for (const tField &field : fields_)
        connect(field.edit, &QLineEdit::editingFinished, this, changed);
    for (QLineEdit *edit : {others_, alphaSplit_, pass_, correlation_})
        connect(edit, &QLineEdit::editingFinished, this, changed);
    connect(cbKind_, &QComboBox::currentIndexChanged, this, [this, changed] {
        showKind();
        changed();
    });
    showKind();
}

QLineEdit *tSecondHypothesisPanel::input(const char *name) const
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
    for (QLineEdit *edit : {others_, alphaSplit_, pass_})
        edit->setEnabled(kind > 0);
    correlation_->setEnabled(kind == 1);
}

tSecondSettings tSecondHypothesisPanel::Settings() const
{
    tSecondSettings settings;
    settings.kind = kKinds[std::max(0, cbKind_->currentIndex())];
    for (const tField &field : fields_) {
        const QString text = field.edit->text().trimmed();
        if (!text.isEmpty())
            settings.inputs.emplace_back(field.name, text.toStdString());
    }
    for (const QString &pair : others_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // A pair without a value is kept whole, so that the run names it.
        settings.inputs.emplace_back(pair.left(equals).toStdString(),
                                     equals < 0 ? std::string() : pair.mid(equals + 1).toStdString());
    }
    settings.alphaSplit = alphaSplit_->text().trimmed().toStdString();
    settings.pass = pass_->text().trimmed().toStdString();
    settings.correlation = correlation_->text().trimmed().toStdString();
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
        field.edit->clear();
    QStringList others;
    for (const auto &[name, text] : settings.inputs) {
        QLineEdit *own = input(name.c_str());
        if (own)
            own->setText(QString::fromStdString(text));
        else
            others << QString::fromStdString(name + "=" + text);
    }
    others_->setText(others.join(QLatin1Char(' ')));
    alphaSplit_->setText(QString::fromStdString(settings.alphaSplit));
    pass_->setText(QString::fromStdString(settings.pass));
    correlation_->setText(QString::fromStdString(settings.correlation));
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
