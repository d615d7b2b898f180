// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The per-interim choices of a one-sided design as a user writes them, on
// the command line and in the window alike: what each interim tests
// ("futility, efficacy, both": 2, 1, 0) and fixed futility bounds on the Z
// scale ("0, 0.5", each from -10 to 10). Spaces around the commas are
// allowed. On a fault the result is empty and `why` says what is wrong.
std::optional<std::vector<int32_t>> ParseLooks(const std::string &text, std::string &why);
std::optional<std::vector<double>> ParseFutilityZ(const std::string &text, std::string &why);

// The texts that read back as the same choices.
std::string LooksText(const std::vector<int32_t> &looks);
std::string FutilityZText(const std::vector<double> &bounds);
