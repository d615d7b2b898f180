// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SettingsStore.h"
#include "model/Scenario.h"

#include <string>
#include <vector>

// Scenarios stored by name: one key per set below the base key, seventeen
// values each, integers as dwords and reals as eight little-endian bytes.
namespace settings {

inline constexpr const char *kBaseKey = "HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin";
inline constexpr const char *kLastSession = "(from last session)";
inline constexpr const char *kDemo = "demo";

// Neither "demo" nor "(from last session)", compared exactly.
bool IsUserSet(const std::string &name);

// Writes the inputs as the set; a name that cannot be a key stores nothing.
// Fails with "Failed to set data for '%s'".
void StoreSettingsSet(tSettingsStore &store, const std::string &name, const tParameterSource &inputs);

// Sets the inputs from the set, in the stored order; a set that is not stored
// changes nothing. Fails at the first missing or malformed value with "Failed
// to get data for '%s'" or "Invalid data type for '%s'", the inputs before it
// set.
void RestoreSettingsSet(tSettingsStore &store, const std::string &name, tParameterSink &inputs);

// The first start: stores "demo" and "(from last session)" when the latter is
// missing, and says so.
bool EnsureStartingSets(tSettingsStore &store, const tParameterSource &inputs);

// Names of the stored sets, in the store's order. A store that cannot be
// read fails with tError naming the file and the cause.
std::vector<std::string> ListSettingsSets(tSettingsStore &store);

// Whether a set of that name (compared as the store compares keys) is
// stored; fails as ListSettingsSets does.
bool SetExists(tSettingsStore &store, const std::string &name);

// Removes the set and everything below it; a failure is ignored.
void DeleteSettingsSet(tSettingsStore &store, const std::string &name);

} // namespace settings
