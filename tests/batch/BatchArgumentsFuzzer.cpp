// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for quarvel-batch's command line and scenario files: any
// input is either taken or refused with the program's own error (tError);
// anything else escaping, or a crash, is a finding.

#include "batch/BatchOptions.h"
#include "batch/GridRun.h"
#include "model/Error.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        std::vector<tAssignment> assignments;
        if (data[0] & 1) {
            assignments = ParseScenarioText(text, "fuzz.txt");
        } else {
            // Arguments separated by NUL or newline, as a shell would hand them.
            std::vector<std::string> arguments(1);
            for (const char c : text) {
                if (c == '\0' || c == '\n')
                    arguments.emplace_back();
                else
                    arguments.back() += c;
            }
            assignments = ParseBatchArguments(arguments).assignments;
        }
        tParameterValues values;
        for (const tAssignment &assignment : assignments)
            for (const std::string &value : assignment.values)
                ApplyValue(values, assignment.name, value);
        const tGrid grid(assignments);
        if (const auto count = grid.Size(); count && *count > 0)
            grid.Place(*count - 1);
    } catch (const tError &) {
    }
    return 0;
}
