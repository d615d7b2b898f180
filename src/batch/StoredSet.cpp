// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredSet.h"

#include "settings/SettingsSets.h"
#include "settings/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

void ApplyStoredSet(const tBatchOptions &options, tParameterValues &values,
                    const std::function<void(const std::string &)> &notice)
{
    // Without --set the values are left untouched and no store is opened.
    if (!options.setName)
        return;
    // When --store is not given the default path is used, and the existence check below is skipped
    // for it.
    const std::string path = options.storeFile.value_or(tSettingsStore::DefaultPath());
    // A store named on the command line must be there (or its backup): a
    // mistyped path is no empty store.
    if (options.storeFile && ::access(path.c_str(), F_OK) != 0 && ::access((path + ".bak").c_str(), F_OK) != 0)
        throw tInputError(path + ": cannot be read: " + std::strerror(errno));
    try {
        tSettingsStore store(path);
        // Made read-only before Read, so the read itself runs under that mode.
        store.SetReadOnly();
        store.SetNoticeHandler(notice);
        store.Read();
        if (!settings::SetExists(store, *options.setName))
            throw tInputError("No set named \"" + *options.setName + "\" is stored in \"" + store.path() + "\"");
        settings::RestoreSettingsSet(store, *options.setName, values);
    } catch (const tInputError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        throw tInputError(error.what());
    }
}
