// SPDX-License-Identifier: GPL-3.0-or-later
// One step of a hazard input as a held spin button makes it: the change, the
// capture and rebuild, the redraw of the view's series and the paint that
// follows. With 10000 days (two series of 10000 points) it must stay within a
// frame; 100000 days must not freeze the window.

#include "app/MainWindow.h"
#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "ui/HazardView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>

namespace {

void Step(benchmark::State &state, tHazardKind kind, tParam input)
{
    QTemporaryDir folder;
    tfmTavelin window(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
    window.resize(1000, 1100);
    window.FormShow();
    window.input(tParam::MaximumTrialLength)->setValue(static_cast<int32_t>(state.range(0)));
    window.input(tParam::CensorAfter)->setValue(static_cast<int32_t>(state.range(0)));
    window.input(tParam::RandomizedND)->setValue(1000);
    window.CaptureBasicData();
    tLineChart *chart = window.view(kind).chart();
    chart->resize(960, 800);
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    tNumericSpinEdit *spin = window.input(input);
    int direction = 1;
    for (auto _ : state) {
        spin->stepBy(direction, false, tNumericSpinEdit::tStepSource::ArrowButton);
        direction = -direction;
        image.fill(Qt::white);
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Sets the inputs and runs "find best trial" for every iteration.
template <size_t N>
void Search(benchmark::State &state, tfmTavelin &window, const std::pair<tParam, double> (&settings)[N])
{
    for (const auto &[id, value] : settings) {
        if (ParameterInfo(id).kind == tParamKind::Whole)
            window.input(id)->setValue(static_cast<int32_t>(value));
        else
            window.input(id)->setFloatValue(value);
    }
    window.CaptureBasicData();
    for (auto _ : state) {
        window.btnFindBestTrialClick();
        QCoreApplication::processEvents();
    }
}

// "find best trial" in the window on the largest scenario: 15000 per arm,
// R = 1000, 10000 lengths, all four hazards, with the log list and a yield to
// the event loop per length.
void FindBestTrialInWindow(benchmark::State &state)
{
    QTemporaryDir folder;
    tfmTavelin window(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
    window.FormShow();
    window.show();
    const std::pair<tParam, double> settings[] = {
        {tParam::RandomizedOD, 15000},         {tParam::RandomizedND, 15000},       {tParam::RecruitmentPeriod, 1000},
        {tParam::MaximumTrialLength, 10000},   {tParam::CensorAfter, 100000},       {tParam::RelativeRisk, 0.7},
        {tParam::HazardInitialMagnitude, 0.1}, {tParam::HazardInitialSteepness, 0.01}, {tParam::HazardInitialLead, 0},
        {tParam::HazardFinalMagnitude, 0.3},   {tParam::HazardFinalSteepness, 0.001}, {tParam::DropInMagnitude, 0.2},
        {tParam::DropInSteepness, 0.0005},     {tParam::DropOutMagnitude, 0.1},     {tParam::DropOutSteepness, 0.001},
        {tParam::LTFUMagnitude, 0.05},         {tParam::LTFUSteepness, 0.001}};
    Search(state, window, settings);
}

// "find best trial" with the action tab in view, so that the log and the
// power chart draw as the search goes: 306 + 306 subjects over 365 days, a
// flat hazard, 1460 or 20000 lengths. The runner needs 0.02 s and 1.9 s.
void SearchWithTheActionTabInView(benchmark::State &state)
{
    QTemporaryDir folder;
    tfmTavelin window(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
    window.resize(1000, 1100);
    window.FormShow();
    window.show();
    window.tabs()->setCurrentIndex(5);
    const std::pair<tParam, double> settings[] = {
        {tParam::RandomizedOD, 306},       {tParam::RandomizedND, 306}, {tParam::RecruitmentPeriod, 365},
        {tParam::MaximumTrialLength, static_cast<double>(state.range(0))}, {tParam::CensorAfter, 100000},
        {tParam::RelativeRisk, 0.7},       {tParam::HazardFinalMagnitude, 0.73}};
    Search(state, window, settings);
}

} // namespace

BENCHMARK(SearchWithTheActionTabInView)->Arg(1460)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FindBestTrialInWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_CAPTURE(Step, loss_to_follow_up, tHazardKind::LTFU, tParam::LTFUMagnitude)
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Step, primary_event, tHazardKind::Primary, tParam::HazardFinalMagnitude)
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
