// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionKeeper.h"

#include "SettingsSets.h"
#include "model/ParameterValues.h"
#include "model/Parameters.h"

#include <cstring>

namespace {
// Reals are compared by bit pattern, so a NaN equals itself and 0.0 differs from -0.0.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

tSessionKeeper::tSnapshot tSessionKeeper::TakeFrom(const tParameterSource &source)
{
    tSnapshot snapshot;
    for (const auto &info : Parameters()) {
        // Each parameter fills one slot by its id; the other array's slot stays zero, so equal
        // sources give equal snapshots.
        const auto i = static_cast<size_t>(info.id);
        if (info.kind == tParamKind::Whole)
            snapshot.whole[i] = source.WholeValue(info.id);
        else
            snapshot.realBits[i] = Bits(source.RealValue(info.id));
    }
    const tPowerSettings power = source.PowerSettings();
    snapshot.alphaBits = Bits(power.alpha);
    snapshot.targetBits = Bits(power.targetPower);
    // The test alone changed is a change too.
    snapshot.sided = power.sided;
    snapshot.marginBits = Bits(power.margin);
    snapshot.sequential = source.SequentialSettings();
    snapshot.effect = source.EffectSettings();
    snapshot.weight = source.WeightSettings();
    snapshot.pace = source.RecruitmentPace();
    snapshot.plain = source.PlainRisks();
    snapshot.idle = source.IdleInputs();
    snapshot.second = source.SecondSettings();
    return snapshot;
}

tSessionKeeper::tSnapshot tSessionKeeper::Take() const { return TakeFrom(inputs_); }

void tSessionKeeper::Restored(bool succeeded)
{
    restored_ = true;
    // Keeps the inputs as the failed restore left them, so a later ending can tell whether the
    // user changed any.
    if (!succeeded)
        unrestored_ = Take();
}

void tSessionKeeper::StoreIfChanged()
{
    if (!restored_)
        return;
    const tSnapshot now = Take();
    // Unchanged since a failed restore: the stored session stays as it is.
    if (unrestored_ && now == *unrestored_)
        return;
    // The store already holds this, so a second ending writes nothing.
    if (StoredSessionIs(now))
        return;
    settings::StoreSettingsSet(store_, settings::kLastSession, inputs_);
    // Reached only after the write succeeds; a write that throws keeps the comparison for the next
    // ending.
    unrestored_.reset();
}

bool tSessionKeeper::StoredSessionIs(const tSnapshot &snapshot) const
{
    try {
        if (!settings::SetExists(store_, settings::kLastSession))
            return false;
        tParameterValues stored;
        settings::RestoreSettingsSet(store_, settings::kLastSession, stored);
        // Compares what a restore would yield, taken through the same TakeFrom, rather than the
        // raw stored values.
        return TakeFrom(stored) == snapshot;
    } catch (const std::exception &) {
        return false; // a set that does not restore is replaced
    }
}
