// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignInputs.h"

#include "model/StringFormat.h"

namespace {

// %a keeps every bit of a double, and -0.0 apart from 0.0.
std::string Real(double value) { return StringFormat("%a;", value); }

// Builds the key from every parameter in Parameters() order: whole values as decimals closed by
// ';', reals through Real. The delay, plain risks and recruitment pace are appended only when they
// depart from the plain case, so a scenario without them keeps the key it would have had without
// those settings.
std::string ScenarioKey(const tParameterValues &values)
{
    std::string key = "scenario:";
    for (const auto &info : Parameters())
        key += info.kind == tParamKind::Whole ? std::to_string(values.WholeValue(info.id)) + ";"
                                              : Real(values.RealValue(info.id));
    const tEffectSettings effect = values.EffectSettings();
    // Without a delay the early relative risk changes nothing.
    if (effect.delay > 0)
        key += "delay:" + std::to_string(effect.delay) + ";" + Real(effect.earlyRelativeRisk);
    // Either risk being given writes all four texts, event first, then loss.
    if (const tPlainRisks plain = values.PlainRisks(); plain.event.Given() || plain.loss.Given())
        key += "plain:" + plain.event.MediansText() + ";" + plain.event.ShareText() + ";" + plain.loss.MediansText() +
               ";" + plain.loss.ShareText() + ";";
    // Each part adds its rate, whose Real text already ends in ';', then its days and ';'. For
    // example, a rate of 2 over 90 days gives "0x1p+1;90;".
    if (const tRecruitmentPace pace = values.RecruitmentPace(); !pace.Even()) {
        key += "pace:";
        for (const auto &part : pace.parts)
            key += Real(part.rate) + std::to_string(part.days) + ";";
    }
    return key;
}

// Weights that are off give one fixed text, so changing rho or gamma while off leaves the key, and
// its results, standing. The MaxCombo text is appended whenever it is non-empty, whether the
// weights are on or off.
std::string WeightsKey(const tParameterValues &values)
{
    const tWeightSettings weights = values.WeightSettings();
    return (weights.on ? "weights:" + Real(weights.rho) + Real(weights.gamma) : std::string("weights:off;")) +
           (weights.combo.empty() ? std::string() : "combo:" + weights.combo + ";");
}

// The level with the test's sides and margin, which every power reading uses.
std::string LevelKey(const tParameterValues &values)
{
    const tPowerSettings power = values.PowerSettings();
    std::string key = "level:" + Real(power.alpha);
    if (!power.DefaultTest())
        key += "sided:" + std::to_string(power.sided) + ";margin:" + Real(power.margin);
    return key;
}
// The rows of a search and the log-rank sums of every length carry the score
// test at a margin other than 1.
std::string MarginKey(const tParameterValues &values)
{
    // A margin of exactly 1.0 gives an empty key, so for Path and Search results only a margin
    // other than 1 separates one key from another.
    const double margin = values.PowerSettings().margin;
    return margin != 1.0 ? "rows-margin:" + Real(margin) : std::string();
}
std::string TargetKey(const tParameterValues &values) { return "target:" + Real(values.PowerSettings().targetPower); }

// The parameter is written whatever the spending kind is. Reading spending on deaths adds
// ";deaths".
std::string SpendingKey(const tParameterValues &values)
{
    const tSequentialSettings sequential = values.SequentialSettings();
    return "spending:" + std::to_string(sequential.spendingKind) + ";" + Real(sequential.spendingParameter) +
           (sequential.spendOnDeaths ? ";deaths" : "");
}

std::string InterimsKey(const tParameterValues &values)
{
    const tSequentialSettings sequential = values.SequentialSettings();
    // byEvents is tested before byInformation, and only events placement records the final deaths.
    // The interims' values follow in their stored order, then the spending key, so an Interims
    // reading also covers the spending.
    std::string key = sequential.byEvents        ? "interims(events):" + Real(sequential.finalEvents)
                      : sequential.byInformation ? std::string("interims(information):")
                                                 : std::string("interims(days):");
    for (const double at : sequential.interims)
        key += Real(at);
    key += SpendingKey(values);
    // Futility bounds, and the target whose beta they spend.
    if (sequential.HasFutility())
        key += "futility:" + std::to_string(sequential.futilityKind) + ";" + Real(sequential.futilityParameter) + ";" +
               (sequential.binding ? "binding" : "") + ";" + TargetKey(values);
    // Fixed futility z values are keyed apart from the spending-based futility above, each with
    // its own binding flag.
    if (sequential.HasFixedFutility()) {
        key += "futility-z:";
        for (const double z : sequential.futilityZ)
            key += Real(z);
        key += sequential.binding ? "binding;" : ";";
    }
    // The looks are closed by commas, for example "tests:1,3,".
    if (!sequential.tests.empty()) {
        key += "tests:";
        for (const int32_t look : sequential.tests)
            key += std::to_string(look) + ",";
    }
    return key;
}

} // namespace

// This is the declaration of what each result kind reads. InputsKey joins the parts in this order,
// so reordering a list changes every stored key of that kind. A kind outside the switch reads
// nothing.
std::vector<tInput> InputsRead(tResultKind kind)
{
    using enum tInput;
    switch (kind) {
    case tResultKind::Path:
        return {Scenario, RowsMargin};
    case tResultKind::Search:
        return {Scenario, Weights, RowsMargin};
    case tResultKind::SampleSize:
        return {Scenario, Weights, Level, Target};
    case tResultKind::SequentialSampleSize:
    case tResultKind::Timing:
        return {Scenario, Level, Target, Interims};
    case tResultKind::InterimDesign:
        return {Scenario, Level, Interims};
    case tResultKind::BestInterim:
        return {Scenario, Level, Target, Spending};
    case tResultKind::Simulation:
        return {Scenario, Weights, Level, Interims, Trials};
    case tResultKind::TwoHypotheses:
        return {Scenario, Level, Target, Interims, Second};
    case tResultKind::TwoHypothesesTrials:
        return {Scenario, Level, Target, Interims, Second, Trials};
    }
    return {};
}

// Every part starts with its own tag, so parts joined by InputsKey cannot run into one another.
// The exception is RowsMargin, which is empty at margin 1.
std::string InputKey(const tDesignInputs &inputs, tInput input)
{
    const tParameterValues &v = inputs.values;
    switch (input) {
    case tInput::Scenario:
        return ScenarioKey(v);
    case tInput::Weights:
        return WeightsKey(v);
    case tInput::Level:
        return LevelKey(v);
    case tInput::RowsMargin:
        return MarginKey(v);
    case tInput::Target:
        return TargetKey(v);
    case tInput::Spending:
        return SpendingKey(v);
    case tInput::Interims:
        // Without analyses the interims' settings shape nothing.
        return v.SequentialSettings().HasDesign() ? InterimsKey(v) : std::string("interims:none;");
    case tInput::Trials:
        // The count and seed are both keyed, so a new seed invalidates only the results that list
        // Trials.
        return "trials:" + std::to_string(inputs.simulationTrials) + ";seed:" + std::to_string(inputs.seed);
    case tInput::Second: {
        // Texts as given, each closed by a separator none of them holds.
        const tSecondSettings second = v.SecondSettings();
        std::string key = "second:" + second.kind + "\x1f" + second.alphaSplit + "\x1f" + second.pass + "\x1f" +
                          second.correlation + "\x1f" + second.useCorrelation + "\x1f";
        for (const auto &[name, text] : second.inputs)
            key += name + "=" + text + "\x1f";
        return key;
    }
    }
    return {};
}

// Two inputs hold the same result of `kind` exactly when these strings are equal.
std::string InputsKey(const tDesignInputs &inputs, tResultKind kind)
{
    std::string key;
    for (const tInput input : InputsRead(kind))
        key += InputKey(inputs, input);
    return key;
}

// Each scalar parameter is copied first, then each settings group is written whole. The count and
// seed come from the arguments, not from the source.
tDesignInputs InputsFrom(const tParameterSource &source, int64_t simulationTrials, uint64_t seed)
{
    tDesignInputs inputs;
    for (const auto &info : Parameters()) {
        if (info.kind == tParamKind::Whole)
            inputs.values.SetWhole(info.id, source.WholeValue(info.id));
        else
            inputs.values.SetReal(info.id, source.RealValue(info.id));
    }
    inputs.values.SetPowerSettings(source.PowerSettings());
    inputs.values.WriteSequentialSettings(source.SequentialSettings());
    inputs.values.WriteEffectSettings(source.EffectSettings());
    inputs.values.WriteWeightSettings(source.WeightSettings());
    inputs.values.WriteRecruitmentPace(source.RecruitmentPace());
    inputs.values.WritePlainRisks(source.PlainRisks());
    inputs.values.WriteSecondSettings(source.SecondSettings());
    inputs.simulationTrials = simulationTrials;
    inputs.seed = seed;
    return inputs;
}
