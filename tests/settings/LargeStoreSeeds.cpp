// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the large-store shapes as fuzz seeds, each within the fuzzer's 1 MiB
// input limit and large enough that a reader of quadratic time exceeds the
// fuzzer's time-out on it.

#include "LargeStores.h"

#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    std::ofstream(folder + "/many-values.reg", std::ios::binary) << largestores::ManyValues(35'000);
    std::ofstream(folder + "/long-continued-value.reg", std::ios::binary)
        << largestores::LongContinuedValue(50'000, 110'000);
    return 0;
}
