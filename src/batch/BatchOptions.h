#pragma once

#include "model/ParameterValues.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// quarvel-batch [--one-trial] [--verbose] [--store FILE] [--set NAME] [NAME=VALUE ...]
struct tBatchOptions {
    bool oneTrial = false;
    bool verbose = false;
    std::optional<std::string> storeFile;
    std::optional<std::string> setName;
    // Applied after the stored set, in the order given.
    std::vector<std::pair<tParam, std::string>> overrides;
};

// Fails with a tError whose message says what is wrong with the arguments.
tBatchOptions ParseBatchArguments(const std::vector<std::string> &arguments);

// Sets one input from its command-line text: whole numbers as 32-bit integers,
// reals as C-locale decimals held to their range. Fails on a malformed value.
void ApplyOverride(tParameterValues &values, tParam id, const std::string &text);

std::string BatchUsage();
