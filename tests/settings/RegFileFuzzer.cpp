// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the registry file reader: any bytes either parse or are
// refused with a parse error, and whatever parses writes back to a file that
// reads as the same keys.

#include "settings/RegFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tRegistryTree tree;
    try {
        ParseRegFile(std::string_view(reinterpret_cast<const char *>(data), size), tree);
    } catch (const tRegParseError &) {
        return 0;
    }
    const std::string written = WriteRegFile(tree);
    const tRegistryTree again = ParseRegFile(written);
    if (!(again == tree))
        std::abort();
    return 0;
}
