// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterimChoices.h"

#include "NumberText.h"

namespace {

// The items of a comma-separated list, trimmed of spaces, empty ones kept.
std::vector<std::string> Items(const std::string &text)
{
    // Splitting at every comma keeps empty items. "both,,futility" yields three items with an
    // empty one in the middle, and an empty text yields one empty item, so both parsers below
    // reject such texts.
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = item.find_first_not_of(' ');
        const size_t last = item.find_last_not_of(' ');
        // An item of only spaces becomes empty. Otherwise first and last bound the kept text, so "
        // efficacy " becomes "efficacy".
        items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// A name's index is the code a look is stored as (0 both, 1 efficacy, 2 futility). ParseLooks and
// LooksText both rely on this order.
const char *const kLookNames[] = {"both", "efficacy", "futility"};

} // namespace

std::optional<std::vector<int32_t>> ParseLooks(const std::string &text, std::string &why)
{
    std::vector<int32_t> looks;
    for (const std::string &item : Items(text)) {
        // Matching is exact and case-sensitive. An empty item matches no name, so look stays -1
        // and the whole text fails.
        int32_t look = -1;
        for (int32_t k = 0; k < 3; ++k)
            if (item == kLookNames[k])
                look = k;
        if (look < 0) {
            why = "each interim tests efficacy, futility or both, not \"" + item + "\"";
            return std::nullopt;
        }
        looks.push_back(look);
    }
    return looks;
}

std::optional<std::vector<double>> ParseFutilityZ(const std::string &text, std::string &why)
{
    std::vector<double> bounds;
    for (const std::string &item : Items(text)) {
        const auto z = ParseReal(item, ".");
        // The negated range test also rejects a NaN. The separator here is always ".", whatever
        // the user's locale.
        if (!z || !(*z >= -10.0 && *z <= 10.0)) {
            why = "a futility bound is a Z from -10 to 10, not \"" + item + "\"";
            return std::nullopt;
        }
        bounds.push_back(*z);
    }
    return bounds;
}

std::string LooksText(const std::vector<int32_t> &looks)
{
    std::string text;
    for (const int32_t look : looks)
        text += (text.empty() ? "" : ",") + std::string(kLookNames[look >= 0 && look <= 2 ? look : 0]);
    return text;
}

std::string FutilityZText(const std::vector<double> &bounds)
{
    std::string text;
    for (const double z : bounds)
        text += (text.empty() ? "" : ",") + ShortestText(z);
    return text;
}
