// SPDX-License-Identifier: GPL-3.0-or-later
// Stores the set "alpha" over and over, each time with a new RandomizedOD, so
// that a test can kill it at any moment of a write.

#include "model/ParameterValues.h"
#include "settings/SettingsSets.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    tSettingsStore store(argv[1]);
    tParameterValues values;
    for (int32_t version = 1;; ++version) {
        values.SetWhole(tParam::RandomizedOD, version);
        settings::StoreSettingsSet(store, "alpha", values);
    }
}
