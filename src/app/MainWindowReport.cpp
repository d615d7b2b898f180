// SPDX-License-Identifier: GPL-3.0-or-later
// The design report: what the window shows, gathered for a file.

#include "MainWindow.h"

#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "model/StringFormat.h"
#include "ui/DesignReport.h"
#include "ui/EffectInputs.h"
#include "ui/HazardView.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"

#include <QFileDialog>

#include <cmath>

#ifndef QUARVEL_FILE_VERSION
#define QUARVEL_FILE_VERSION "unknown"
#endif

namespace {

QString Text(const std::string &text) { return QString::fromStdString(text); }

} // namespace

tDesignReport tfmTavelin::BuildReport()
{
    // The report tells of a search of these very inputs: one runs if none has.
    if (powerPanel_->Rows().empty() || summarised_ != InputsKey())
        btnFindBestTrialClick();

    tDesignReport report;
    report.version = QStringLiteral("quarvel %1").arg(QStringLiteral(QUARVEL_FILE_VERSION));
    // Each caption with the curve it shapes, as its tab shows them together.
    const auto curveOf = [](tParam id) {
        switch (id) {
        case tParam::HazardInitialMagnitude:
        case tParam::HazardInitialSteepness:
        case tParam::HazardInitialLead:
        case tParam::HazardFinalMagnitude:
        case tParam::HazardFinalSteepness:
            return QStringLiteral("hazard function: ");
        case tParam::DropInMagnitude:
        case tParam::DropInSteepness:
            return QStringLiteral("drop-in hazard: ");
        case tParam::DropOutMagnitude:
        case tParam::DropOutSteepness:
            return QStringLiteral("drop-out hazard: ");
        case tParam::LTFUMagnitude:
        case tParam::LTFUSteepness:
            return QStringLiteral("loss to follow-up: ");
        default:
            return QString();
        }
    };
    for (const auto &info : Parameters())
        report.inputs.emplace_back(curveOf(info.id) + QString::fromLatin1(info.caption), input(info.id)->text());
    const tEffectSettings effect = EffectSettings();
    const tPowerSettings power = PowerSettings();
    report.options.emplace_back(QStringLiteral("significance level (two-sided)"), Text(StringFormat("%g", power.alpha)));
    report.options.emplace_back(QStringLiteral("target power"), Text(TargetPercent(power.targetPower)));
    if (effect.delay > 0) {
        report.options.emplace_back(QStringLiteral("effect starts after (days)"), QString::number(effect.delay));
        report.options.emplace_back(QStringLiteral("relative risk before that"),
                                    Text(StringFormat("%g", effect.earlyRelativeRisk)));
    }
    const auto weighted = powerPanel_->WeightedTest();
    if (weighted)
        report.options.emplace_back(QStringLiteral("weighted log-rank test"),
                                    Text(StringFormat("G(%g, %g)", weighted->rho, weighted->gamma)));
    const tInterimPlacement placement = interimPanel_->Placement();
    if (!placement.empty()) {
        QString at;
        for (const double value : placement.at)
            at += (at.isEmpty() ? QString() : QStringLiteral(", ")) + Text(StringFormat("%g", value));
        report.options.emplace_back(QStringLiteral("interim analyses"),
                                    at + (placement.byInformation ? QStringLiteral(" of the final information")
                                                                  : QStringLiteral(" (days)")) +
                                        QStringLiteral(", ") + Text(interimPanel_->Spending().Name()) +
                                        QStringLiteral(" spending"));
    }

    const char *hazardTitles[] = {"primary-event hazard", "drop-in hazard", "drop-out hazard",
                                  "loss-to-follow-up hazard"};
    for (const tHazardKind kind : kHazardKinds)
        report.hazards.emplace_back(QString::fromLatin1(hazardTitles[static_cast<int>(kind)]), view(kind).chart());

    const std::vector<tTrialRow> &rows = powerPanel_->Rows();
    const double c = CriticalValue(power.alpha);
    std::vector<tTest> tests = {tTest::Gehan, tTest::LogRank};
    if (weighted)
        tests.push_back(tTest::FlemingHarrington);
    for (const tTest test : tests) {
        const char *method = test == tTest::Gehan ? "Gehan-Wilcoxon" : test == tTest::LogRank ? "log-rank" : "weighted log-rank";
        const tTrialRow *best = nullptr;
        std::optional<int32_t> first;
        for (const tTrialRow &row : rows) {
            if (ZOf(row, test) > (best ? ZOf(*best, test) : 0.0))
                best = &row;
            if (!first && PowerAtCritical(ZOf(row, test), c) >= power.targetPower)
                first = row.length;
        }
        if (!best) {
            report.search.push_back(Text(StringFormat("%s: no trial length gave a positive Z.", method)));
            continue;
        }
        const double deaths = test == tTest::LogRank ? best->logRankDeaths : best->deaths;
        std::string line = StringFormat("%s: best at day %d, Z %.3f, %.0f deaths, power %s; ", method, best->length,
                                        ZOf(*best, test), deaths,
                                        PowerPercent(PowerAtCritical(ZOf(*best, test), c), power.targetPower).c_str());
        line += first ? StringFormat("the target power of %s is first reached on day %d.",
                                     TargetPercent(power.targetPower).c_str(), *first)
                      : StringFormat("no trial length up to %d days reaches the target power of %s.",
                                     scenario_.MaximumTrialLength, TargetPercent(power.targetPower).c_str());
        report.search.push_back(Text(line));
    }
    report.power = powerPanel_->chart();
    for (const std::string &line : sampleSizeLines_)
        report.sampleSize.push_back(Text(line));

    // A paragraph for a protocol: every assumption that changes the answer.
    const tTrialRow &last = rows.back();
    std::string paragraph = StringFormat(
        "With %d subjects on the old drug and %d on the new drug, recruited %s and followed for up to %d days%s, a "
        "two-sided log-rank test at level %g has %s power to detect a relative risk of %.2f (new drug/old drug)",
        scenario_.RandomizedOD, scenario_.RandomizedND,
        scenario_.RecruitmentPeriod <= 1 ? "on the first day" : StringFormat("uniformly over %d days", scenario_.RecruitmentPeriod).c_str(),
        scenario_.MaximumTrialLength,
        scenario_.CensorAfter < scenario_.MaximumTrialLength ? StringFormat(" (each subject for at most %d days)", scenario_.CensorAfter).c_str() : "",
        power.alpha, PowerPercent(PowerAtCritical(last.ZLogRank, c), power.targetPower).c_str(), scenario_.RelativeRisk());
    if (effect.delay > 0)
        paragraph += StringFormat(" that starts after %d days of participation (relative risk %.2f before)", effect.delay,
                                  effect.earlyRelativeRisk);
    paragraph += StringFormat("; %.0f deaths are expected.", last.deaths);
    std::vector<std::string> assumptions;
    const auto magnitude = [&](tParam id) { return input(id)->FloatValue(); };
    if (magnitude(tParam::DropInMagnitude) != 0.0)
        assumptions.push_back("drop-in from the old drug to the new one (" + scenario_.Hazard(tHazardKind::DropIn)->AsText() + ")");
    if (magnitude(tParam::DropOutMagnitude) != 0.0)
        assumptions.push_back("drop-out from the new drug to the old one (" + scenario_.Hazard(tHazardKind::DropOut)->AsText() + ")");
    if (magnitude(tParam::LTFUMagnitude) != 0.0)
        assumptions.push_back("loss to follow-up (" + scenario_.Hazard(tHazardKind::LTFU)->AsText() + ")");
    if (!assumptions.empty()) {
        paragraph += " The calculation allows for ";
        for (size_t i = 0; i < assumptions.size(); ++i)
            paragraph += (i == 0 ? "" : i + 1 == assumptions.size() ? " and " : ", ") + assumptions[i];
        paragraph += ".";
    }
    paragraph += StringFormat(" The primary-event hazard is %s per day; the power is the normal approximation from "
                              "the expected-value trial of these assumptions.",
                              scenario_.Hazard(tHazardKind::Primary)->AsText().c_str());
    report.paragraph = Text(paragraph);
    return report;
}

void tfmTavelin::SaveReport(const QString &path)
{
    WriteDesignReport(path, BuildReport());
}

void tfmTavelin::btnSaveReportClick()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("save report"), QString(),
                                                QStringLiteral("PDF document (*.pdf);;HTML page (*.html)"), &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("html")) ? QStringLiteral(".html") : QStringLiteral(".pdf");
    SaveReport(path);
}
