// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Parameters.h"
#include "Scenario.h"

#include <array>
#include <cstdint>

// The seventeen input values held as plain numbers, starting from the inputs'
// initial values: what a headless run captures from.
class tParameterValues : public tParameterSink {
public:
    tParameterValues();

    int32_t WholeValue(tParam id) const override;
    double RealValue(tParam id) const override;

    void WriteWhole(tParam id, int32_t value) override { SetWhole(id, value); }
    void WriteReal(tParam id, double value) override { SetReal(id, value); }

    tPowerSettings PowerSettings() const override { return power_; }
    void WritePowerSettings(const tPowerSettings &settings) override { SetPowerSettings(settings); }
    // Held to the inputs' ranges.
    void SetPowerSettings(const tPowerSettings &settings)
    {
        power_ = settings;
        power_.alpha = tPowerSettings::HoldAlpha(settings.alpha);
        power_.targetPower = tPowerSettings::HoldTarget(settings.targetPower);
    }

    tSequentialSettings SequentialSettings() const override { return sequential_; }
    tEffectSettings EffectSettings() const override { return effect_; }
    tWeightSettings WeightSettings() const override { return weight_; }
    void WriteWeightSettings(const tWeightSettings &settings) override { weight_ = settings; }
    void WriteEffectSettings(const tEffectSettings &settings) override
    {
        effect_ = {tEffectSettings::HoldDelay(settings.delay), tEffectSettings::HoldEarly(settings.earlyRelativeRisk)};
    }
    void WriteSequentialSettings(const tSequentialSettings &settings) override { sequential_ = settings; }
    tRecruitmentPace RecruitmentPace() const override { return pace_; }
    void WriteRecruitmentPace(const tRecruitmentPace &pace) override { pace_ = pace; }
    tPlainRisks PlainRisks() const override { return plain_; }
    void WritePlainRisks(const tPlainRisks &risks) override { plain_ = risks; }
    tIdleInputs IdleInputs() const override { return idle_; }
    void WriteIdleInputs(const tIdleInputs &idle) override { idle_ = idle; }
    tSecondSettings SecondSettings() const override { return second_; }
    void WriteSecondSettings(const tSecondSettings &settings) override { second_ = settings; }

    void SetWhole(tParam id, int32_t value);
    // Held to the input's range, as its spin edit holds it.
    void SetReal(tParam id, double value);

private:
    std::array<int32_t, kParamCount> whole_{};
    std::array<double, kParamCount> real_{};
    tPowerSettings power_;
    tSequentialSettings sequential_;
    tEffectSettings effect_;
    tWeightSettings weight_;
    tRecruitmentPace pace_;
    tPlainRisks plain_;
    tIdleInputs idle_;
    tSecondSettings second_;
};

// The values a run from the command line, a scenario file or R starts from:
// the window's initial values, but with no per-subject follow-up limit, so
// that a design given in plain terms follows every subject to the end of
// the trial unless CensorAfter is set.
tParameterValues ScriptedStartValues();
