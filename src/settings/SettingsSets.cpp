// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSets.h"

#include "RegFormat.h"
#include "model/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace settings {

namespace {

std::string SetPath(const std::string &name) { return std::string(kBaseKey) + "\\" + name; }

std::vector<uint8_t> LittleEndian(uint64_t bits, size_t bytes)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < bytes; ++i)
        data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return data;
}

uint64_t FromLittleEndian(const std::vector<uint8_t> &data)
{
    uint64_t bits = 0;
    for (size_t i = data.size(); i-- > 0;)
        bits = (bits << 8) | data[i];
    return bits;
}

tRegValue EncodeReal(const std::string &name, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {name, kRegBinary, LittleEndian(bits, 8)};
}

tRegValue EncodeWhole(const std::string &name, int32_t value)
{
    return {name, kRegDword, LittleEndian(static_cast<uint32_t>(value), 4)};
}

// A text as the registry holds it: UTF-16LE with its terminating zero.
tRegValue EncodeText(const std::string &name, const std::string &text)
{
    tRegValue value{name, kRegSz, {}};
    for (const char16_t unit : Utf8ToUtf16(text) + u'\0') {
        value.data.push_back(static_cast<uint8_t>(unit & 0xFF));
        value.data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return value;
}

// An optional text: none when it is missing or no whole UTF-16LE string.
std::optional<std::string> OptionalText(const tRegKey &key, const std::string &name)
{
    const tRegValue *value = key.Value(name);
    if (!value || value->type != kRegSz || value->data.size() < 2 || value->data.size() % 2 != 0)
        return std::nullopt;
    std::u16string units;
    for (size_t i = 0; i + 1 < value->data.size(); i += 2)
        units += static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
    if (units.back() != u'\0')
        return std::nullopt;
    units.pop_back();
    return Utf16ToUtf8(units);
}

tRegValue Encode(const tParameterInfo &info, const tParameterSource &inputs)
{
    if (info.kind == tParamKind::Whole) {
        const int32_t value = inputs.WholeValue(info.id);
        return {info.storedName, kRegDword, LittleEndian(static_cast<uint32_t>(value), 4)};
    }
    return EncodeReal(info.storedName, inputs.RealValue(info.id));
}

// An optional real: the default when it is missing or not eight bytes of
// binary data, as a set written before these values existed has none.
double OptionalReal(const tRegKey &key, const std::string &name, double fallback)
{
    const tRegValue *value = key.Value(name);
    if (!value || value->type != kRegBinary || value->data.size() != 8)
        return fallback;
    const uint64_t bits = FromLittleEndian(value->data);
    double real = 0.0;
    std::memcpy(&real, &bits, sizeof real);
    return std::isfinite(real) ? real : fallback;
}

std::optional<int32_t> OptionalWhole(const tRegKey &key, const std::string &name)
{
    const tRegValue *value = key.Value(name);
    if (!value || value->type != kRegDword || value->data.size() != 4)
        return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(FromLittleEndian(value->data)));
}

// The level, target and test of a set; what is missing, or holds a value no
// window could have written, reads as the default.
tPowerSettings StoredPowerSettings(const tRegKey &key)
{
    tPowerSettings settings;
    settings.alpha = tPowerSettings::HoldAlpha(OptionalReal(key, tPowerSettings::kAlphaName, tPowerSettings::kDefaultAlpha));
    settings.targetPower =
        tPowerSettings::HoldTarget(OptionalReal(key, tPowerSettings::kTargetName, tPowerSettings::kDefaultTarget));
    if (OptionalWhole(key, tPowerSettings::kSidedName).value_or(2) == 1) {
        settings.sided = 1;
        const double margin = OptionalReal(key, tPowerSettings::kMarginName, 1.0);
        if (margin > 1.0 && margin <= tPowerSettings::kMaxMargin)
            settings.margin = margin;
    }
    return settings;
}

// The interim analyses of a set; a set without them, or with values that do
// not make a placement, has none.
tSequentialSettings StoredSequentialSettings(const tRegKey &key)
{
    tSequentialSettings settings;
    const auto count = OptionalWhole(key, tSequentialSettings::kCountName);
    settings.byEvents = OptionalWhole(key, tSequentialSettings::kByEventsName).value_or(0) != 0;
    if (!count || *count < (settings.byEvents ? 1 : 2) || *count > 10)
        return {};
    if (settings.byEvents) {
        settings.finalEvents = OptionalReal(key, tSequentialSettings::kFinalEventsName, -1.0);
        if (!(settings.finalEvents > 0.0))
            return {};
    }
    settings.byInformation = !settings.byEvents &&
                             OptionalWhole(key, tSequentialSettings::kByInformationName).value_or(1) != 0;
    for (int32_t i = 1; i < *count; ++i) {
        const double position = OptionalReal(key, tSequentialSettings::kPositionName + std::to_string(i), -1.0);
        if (!(position > 0.0) || (!settings.interims.empty() && position <= settings.interims.back()))
            return {};
        settings.interims.push_back(position);
    }
    if (settings.byEvents && !settings.interims.empty() && settings.interims.back() >= settings.finalEvents)
        return {};
    settings.spendingKind = std::clamp(OptionalWhole(key, tSequentialSettings::kSpendingName).value_or(0), 0, 3);
    settings.spendingParameter = OptionalReal(key, tSequentialSettings::kParameterName, 0.0);
    settings.spendOnDeaths = OptionalWhole(key, tSequentialSettings::kSpendOnDeathsName).value_or(0) == 1;
    // Futility bounds belong to one-sided designs: absent, or a value no
    // window could have written, there are none.
    if (StoredPowerSettings(key).sided == 1) {
        const int32_t futility = OptionalWhole(key, tSequentialSettings::kFutilityName).value_or(-1);
        if (futility >= 0 && futility <= 3) {
            settings.futilityKind = futility;
            settings.futilityParameter = OptionalReal(key, tSequentialSettings::kFutilityParameterName, 0.0);
            settings.binding = OptionalWhole(key, tSequentialSettings::kBindingName).value_or(0) != 0;
        }
        // Per interim: what it tests and a fixed futility bound, each kept
        // only when every interim has a valid one.
        const size_t interims = settings.interims.size();
        std::vector<int32_t> tests;
        std::vector<double> futilityZ;
        for (size_t i = 1; i <= interims; ++i) {
            const int32_t look = OptionalWhole(key, tSequentialSettings::kTestsName + std::to_string(i)).value_or(-1);
            if (look >= 0 && look <= 2)
                tests.push_back(look);
            const double z = OptionalReal(key, tSequentialSettings::kFutilityZName + std::to_string(i), 100.0);
            if (z >= -10.0 && z <= 10.0)
                futilityZ.push_back(z);
        }
        if (interims > 0 && futilityZ.size() == interims && !settings.HasFutility()) {
            settings.futilityZ = futilityZ;
            settings.binding = OptionalWhole(key, tSequentialSettings::kBindingName).value_or(0) != 0;
        }
        if (interims > 0 && tests.size() == interims)
            settings.tests = tests;
    }
    return settings;
}

std::string Named(const char *format, const char *name)
{
    std::string text = format;
    text.replace(text.find("%s"), 2, name);
    return text;
}

tRegistryTree ReadOrFail(tSettingsStore &store)
{
    try {
        return store.Read();
    } catch (const std::runtime_error &error) {
        throw tError(error.what());
    }
}

std::string FailedToSet() { return Named("Failed to set data for '%s'", ParameterInfo(StoredOrder().front()).storedName); }

} // namespace

bool IsUserSet(const std::string &name) { return name != kDemo && name != kLastSession; }

void StoreSettingsSet(tSettingsStore &store, const std::string &name, const tParameterSource &inputs)
{
    // A backslash separates the keys of a registry path: a name holding one
    // would be stored as a set of another name, and never restored.
    if (name.find('\\') != std::string::npos)
        throw tError("A set name cannot contain a backslash (\\): \"" + name + "\"");
    // Without the stored sets in hand, writing would lose them: fail instead.
    // The message names the real cause after the value's own text.
    tRegistryTree tree;
    try {
        tree = store.Read();
    } catch (const std::runtime_error &error) {
        throw tError(FailedToSet() + ": " + error.what());
    }
    tRegKey *key = tree.Create(SetPath(name));
    if (!key)
        return;
    // The set is written whole: an option turned off since the last write,
    // or a value of an older version of the set, must not survive it.
    std::vector<std::string> old;
    for (const tRegValue &value : key->values())
        old.push_back(value.name);
    for (const std::string &name : old)
        key->DeleteValue(name);
    for (tParam id : StoredOrder())
        key->SetValue(Encode(ParameterInfo(id), inputs));
    // The power settings follow the seventeen values, stored as reals are.
    const tPowerSettings power = inputs.PowerSettings();
    key->SetValue(EncodeReal(tPowerSettings::kAlphaName, power.alpha));
    key->SetValue(EncodeReal(tPowerSettings::kTargetName, power.targetPower));
    if (!power.DefaultTest()) {
        key->SetValue(EncodeWhole(tPowerSettings::kSidedName, power.sided));
        if (power.margin != 1.0)
            key->SetValue(EncodeReal(tPowerSettings::kMarginName, power.margin));
    }
    // A delayed effect only when there is one, and interim analyses only when
    // there are some: other sets are written as they always were.
    // The weights and the early relative risk also while their option is
    // off, when they are not the defaults, so that turning it on brings them back.
    // A second hypothesis only when there is one.
    if (const tSecondSettings second = inputs.SecondSettings(); !second.kind.empty()) {
        key->SetValue(EncodeText(tSecondSettings::kKindName, second.kind));
        for (const auto &[name, text] : second.inputs)
            key->SetValue(EncodeText(tSecondSettings::kPrefix + name, text));
        if (!second.alphaSplit.empty())
            key->SetValue(EncodeText(tSecondSettings::kAlphaSplitName, second.alphaSplit));
        if (!second.pass.empty())
            key->SetValue(EncodeText(tSecondSettings::kPassName, second.pass));
        if (!second.correlation.empty())
            key->SetValue(EncodeText(tSecondSettings::kCorrelationName, second.correlation));
        if (!second.useCorrelation.empty())
            key->SetValue(EncodeText(tSecondSettings::kUseCorrelationName, second.useCorrelation));
    }
    tWeightSettings weight = inputs.WeightSettings();
    if (!weight.combo.empty())
        key->SetValue(EncodeText(tWeightSettings::kComboName, weight.combo));
    weight.combo.clear();
    if (weight.on || weight != tWeightSettings{}) {
        if (weight.on)
            key->SetValue(EncodeWhole(tWeightSettings::kOnName, 1));
        key->SetValue(EncodeReal(tWeightSettings::kRhoName, weight.rho));
        key->SetValue(EncodeReal(tWeightSettings::kGammaName, weight.gamma));
    }
    // A pace of recruitment only when entry is not even.
    if (const tRecruitmentPace pace = inputs.RecruitmentPace(); !pace.Even())
        key->SetValue(EncodeText(tRecruitmentPace::kName, pace.Text()));
    // Hazards given in plain terms only when given.
    for (const auto &[name, text] : inputs.PlainRisks().Texts())
        if (!text.empty())
            key->SetValue(EncodeText(name, text));
    const tEffectSettings effect = inputs.EffectSettings();
    if (effect.delay > 0)
        key->SetValue(EncodeWhole(tEffectSettings::kDelayName, effect.delay));
    if (effect.delay > 0 || effect.earlyRelativeRisk != tEffectSettings{}.earlyRelativeRisk)
        key->SetValue(EncodeReal(tEffectSettings::kEarlyName, effect.earlyRelativeRisk));
    const tSequentialSettings sequential = inputs.SequentialSettings();
    if (sequential.HasDesign()) {
        key->SetValue(EncodeWhole(tSequentialSettings::kCountName, static_cast<int32_t>(sequential.interims.size()) + 1));
        key->SetValue(EncodeWhole(tSequentialSettings::kByInformationName, sequential.byInformation ? 1 : 0));
        if (sequential.byEvents) {
            key->SetValue(EncodeWhole(tSequentialSettings::kByEventsName, 1));
            key->SetValue(EncodeReal(tSequentialSettings::kFinalEventsName, sequential.finalEvents));
        }
        for (size_t i = 0; i < sequential.interims.size(); ++i)
            key->SetValue(EncodeReal(tSequentialSettings::kPositionName + std::to_string(i + 1), sequential.interims[i]));
        key->SetValue(EncodeWhole(tSequentialSettings::kSpendingName, sequential.spendingKind));
        key->SetValue(EncodeReal(tSequentialSettings::kParameterName, sequential.spendingParameter));
        if (sequential.spendOnDeaths)
            key->SetValue(EncodeWhole(tSequentialSettings::kSpendOnDeathsName, 1));
        if (sequential.HasFutility() && power.sided == 1) {
            key->SetValue(EncodeWhole(tSequentialSettings::kFutilityName, sequential.futilityKind));
            key->SetValue(EncodeReal(tSequentialSettings::kFutilityParameterName, sequential.futilityParameter));
            key->SetValue(EncodeWhole(tSequentialSettings::kBindingName, sequential.binding ? 1 : 0));
        }
        if (power.sided == 1) {
            if (sequential.HasFixedFutility() && !sequential.HasFutility())
                key->SetValue(EncodeWhole(tSequentialSettings::kBindingName, sequential.binding ? 1 : 0));
            for (size_t i = 0; i < sequential.futilityZ.size(); ++i)
                key->SetValue(EncodeReal(tSequentialSettings::kFutilityZName + std::to_string(i + 1),
                                         sequential.futilityZ[i]));
            for (size_t i = 0; i < sequential.tests.size(); ++i)
                key->SetValue(EncodeWhole(tSequentialSettings::kTestsName + std::to_string(i + 1), sequential.tests[i]));
        }
    }
    const tIdleInputs idle = inputs.IdleInputs();
    const tIdleInputs none;
    if (idle.margin != none.margin)
        key->SetValue(EncodeReal(tIdleInputs::kMarginName, idle.margin));
    if (idle.spendingKind != none.spendingKind || idle.spendingParameter != none.spendingParameter) {
        key->SetValue(EncodeWhole(tIdleInputs::kSpendingName, idle.spendingKind));
        key->SetValue(EncodeReal(tIdleInputs::kSpendingParameterName, idle.spendingParameter));
    }
    if (idle.futilityKind != none.futilityKind) {
        key->SetValue(EncodeWhole(tIdleInputs::kFutilityName, idle.futilityKind));
        key->SetValue(EncodeReal(tIdleInputs::kFutilityParameterName, idle.futilityParameter));
    }
    if (idle.binding)
        key->SetValue(EncodeWhole(tIdleInputs::kBindingName, 1));
    if (!idle.futilityZ.empty())
        key->SetValue(EncodeText(tIdleInputs::kFutilityZName, idle.futilityZ));
    if (!idle.tests.empty())
        key->SetValue(EncodeText(tIdleInputs::kTestsName, idle.tests));
    try {
        store.Write(tree);
    } catch (const std::runtime_error &error) {
        // One write holds the whole set, so it fails at the first value and
        // the previous file stays as it was.
        throw tError(FailedToSet() + ": " + error.what());
    }
}

void RestoreSettingsSet(tSettingsStore &store, const std::string &name, tParameterSink &inputs)
{
    // A store that cannot be read is an error naming it, not a store without
    // the set.
    const tRegistryTree tree = ReadOrFail(store);
    const tRegKey *key = !name.empty() ? tree.Find(SetPath(name)) : nullptr;
    if (!key)
        return;
    for (tParam id : StoredOrder()) {
        const tParameterInfo &info = ParameterInfo(id);
        const tRegValue *value = key->Value(info.storedName);
        const size_t size = info.kind == tParamKind::Whole ? 4 : 8;
        const uint32_t type = info.kind == tParamKind::Whole ? kRegDword : kRegBinary;
        if (!value || value->data.size() > size)
            throw tError(Named("Failed to get data for '%s'", info.storedName));
        if (value->type != type || value->data.size() < size)
            throw tError(Named("Invalid data type for '%s'", info.storedName));
        const uint64_t bits = FromLittleEndian(value->data);
        if (info.kind == tParamKind::Whole) {
            inputs.WriteWhole(id, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        } else {
            double real = 0.0;
            std::memcpy(&real, &bits, sizeof real);
            // A NaN or an infinity is no value any input can hold.
            if (!std::isfinite(real))
                throw tError(Named("Invalid data type for '%s'", info.storedName));
            inputs.WriteReal(id, real);
        }
    }
    inputs.WritePowerSettings(StoredPowerSettings(*key));
    inputs.WriteSequentialSettings(StoredSequentialSettings(*key));
    const auto exponent = [&](const char *name, double fallback) {
        return std::clamp(OptionalReal(*key, name, fallback), tWeightSettings::kMinExponent, tWeightSettings::kMaxExponent);
    };
    inputs.WriteWeightSettings({OptionalWhole(*key, tWeightSettings::kOnName).value_or(0) != 0,
                                exponent(tWeightSettings::kRhoName, 0.0), exponent(tWeightSettings::kGammaName, 1.0),
                                OptionalText(*key, tWeightSettings::kComboName).value_or(std::string())});
    tSecondSettings second;
    if (const auto kind = OptionalText(*key, tSecondSettings::kKindName)) {
        second.kind = *kind;
        const std::string prefix = tSecondSettings::kPrefix;
        for (const tRegValue &value : key->values())
            if (value.name.rfind(prefix, 0) == 0)
                if (const auto text = OptionalText(*key, value.name))
                    second.inputs.emplace_back(value.name.substr(prefix.size()), *text);
        second.alphaSplit = OptionalText(*key, tSecondSettings::kAlphaSplitName).value_or(std::string());
        second.pass = OptionalText(*key, tSecondSettings::kPassName).value_or(std::string());
        second.correlation = OptionalText(*key, tSecondSettings::kCorrelationName).value_or(std::string());
        second.useCorrelation = OptionalText(*key, tSecondSettings::kUseCorrelationName).value_or(std::string());
    }
    inputs.WriteSecondSettings(second);
    inputs.WriteEffectSettings({tEffectSettings::HoldDelay(OptionalWhole(*key, tEffectSettings::kDelayName).value_or(0)),
                                tEffectSettings::HoldEarly(OptionalReal(*key, tEffectSettings::kEarlyName, 1.0))});
    // A pace that no longer parses (edited by hand) is an error naming it,
    // not even entry in its place.
    tRecruitmentPace pace;
    if (const auto text = OptionalText(*key, tRecruitmentPace::kName)) {
        std::string why;
        const auto parsed = tRecruitmentPace::Parse(*text, &why);
        if (!parsed)
            throw tError(Named("Invalid data for '%s'", tRecruitmentPace::kName) + ": " + why);
        pace = *parsed;
    }
    inputs.WriteRecruitmentPace(pace);
    // A set without them: the hazards' curves.
    tPlainRisks plain;
    const auto read = [&](const char *name, bool median, tPlainRisk &risk) {
        const auto text = OptionalText(*key, name);
        if (!text)
            return;
        std::string why;
        const auto parsed = median ? tPlainRisk::ParseMedians(*text, &why) : tPlainRisk::ParseShare(*text, &why);
        if (!parsed)
            throw tError(Named("Invalid data for '%s'", name) + ": " + why);
        risk = *parsed;
    };
    read(tPlainRisks::kEventMedianName, true, plain.event);
    read(tPlainRisks::kEventShareName, false, plain.event);
    read(tPlainRisks::kLossMedianName, true, plain.loss);
    read(tPlainRisks::kLossShareName, false, plain.loss);
    inputs.WritePlainRisks(plain);
    // Values of inputs that are off; one no window could write reads as none.
    tIdleInputs idle;
    if (const double margin = OptionalReal(*key, tIdleInputs::kMarginName, 1.0);
        margin > 1.0 && margin <= tPowerSettings::kMaxMargin)
        idle.margin = margin;
    if (const int32_t kind = OptionalWhole(*key, tIdleInputs::kSpendingName).value_or(0); kind > 0 && kind <= 3) {
        idle.spendingKind = kind;
        idle.spendingParameter = OptionalReal(*key, tIdleInputs::kSpendingParameterName, 0.0);
    }
    // 0 to 3 the spending families, 4 fixed bounds on the Z scale.
    if (const int32_t kind = OptionalWhole(*key, tIdleInputs::kFutilityName).value_or(-1); kind >= 0 && kind <= 4) {
        idle.futilityKind = kind;
        idle.futilityParameter = OptionalReal(*key, tIdleInputs::kFutilityParameterName, 0.0);
    }
    idle.binding = OptionalWhole(*key, tIdleInputs::kBindingName).value_or(0) == 1;
    idle.futilityZ = OptionalText(*key, tIdleInputs::kFutilityZName).value_or(std::string());
    idle.tests = OptionalText(*key, tIdleInputs::kTestsName).value_or(std::string());
    inputs.WriteIdleInputs(idle);
}

bool EnsureStartingSets(tSettingsStore &store, const tParameterSource &inputs)
{
    // Only a store that was read, and lacks the last session, gets the first
    // sets: one that could not be read is never written over.
    if (ReadOrFail(store).Find(SetPath(kLastSession)))
        return false;
    StoreSettingsSet(store, kDemo, inputs);
    StoreSettingsSet(store, kLastSession, inputs);
    return true;
}

std::vector<std::string> ListSettingsSets(tSettingsStore &store)
{
    std::vector<std::string> names;
    // A store that cannot be read is an error, never a store without sets.
    const tRegistryTree tree = ReadOrFail(store);
    if (const tRegKey *base = tree.Find(kBaseKey))
        for (const auto &[folded, child] : base->children())
            names.push_back(child->name());
    return names;
}

bool SetExists(tSettingsStore &store, const std::string &name)
{
    return !name.empty() && ReadOrFail(store).Find(SetPath(name)) != nullptr;
}

void DeleteSettingsSet(tSettingsStore &store, const std::string &name)
{
    try {
        tRegistryTree tree = store.Read();
        if (!name.empty() && tree.Delete(SetPath(name)))
            store.Write(tree);
    } catch (const std::exception &) {
        // As the registry's own deletion, a failure is not reported.
    }
}

} // namespace settings
