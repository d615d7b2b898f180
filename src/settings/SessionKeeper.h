// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SettingsStore.h"
#include "model/Scenario.h"

#include <array>
#include <cstdint>
#include <optional>

// The one owner of the stored last session. Until the start's restore has
// run, the inputs hold values the user never saw, and the stored session
// stays as it is whatever ends the program. Afterwards every ending stores
// what the window shows, but only when the store does not hold it already,
// so that a second ending (a close, then the exit handler) does not rotate
// the backup over the session before, and a change after an earlier ending
// is stored again.
class tSessionKeeper {
public:
    tSessionKeeper(tSettingsStore &store, const tParameterSource &inputs) : store_(store), inputs_(inputs) {}

    // The restore at the start has run. When it failed (a set that does not
    // restore, a store that cannot be read), the inputs hold what the window
    // could not restore: the stored session is then replaced only once the
    // user has changed an input.
    void Restored(bool succeeded);
    bool restored() const { return restored_; }

    // Stores the inputs as "(from last session)" unless the store holds
    // exactly them already; nothing before the restore. Throws the store's
    // error when the write fails.
    void StoreIfChanged();

private:
    struct tSnapshot {
        std::array<int32_t, kParamCount> whole{};
        std::array<uint64_t, kParamCount> realBits{};
        uint64_t alphaBits = 0, targetBits = 0;
        int32_t sided = 2;
        uint64_t marginBits = 0;
        tSequentialSettings sequential;
        tEffectSettings effect;
        tWeightSettings weight;
        tRecruitmentPace pace;
        tPlainRisks plain;
        tIdleInputs idle;
        tSecondSettings second;
        bool operator==(const tSnapshot &) const = default;
    };
    static tSnapshot TakeFrom(const tParameterSource &inputs);
    tSnapshot Take() const;
    bool StoredSessionIs(const tSnapshot &snapshot) const;

    tSettingsStore &store_;
    const tParameterSource &inputs_;
    bool restored_ = false;
    std::optional<tSnapshot> unrestored_; // the inputs after a failed restore
};
