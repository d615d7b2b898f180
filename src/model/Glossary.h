// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Parameters.h"

#include <string_view>
#include <vector>

// The inputs' words as a trial statistician reads them: where this program's
// names mean something else than the peers' (drop-out is crossover, the
// "annualized" mortalities are not per year), each says so. The notes page
// lists them; the manual pages carry the same text.
struct tGlossaryEntry {
    std::string_view term;
    std::string_view meaning;
};
const std::vector<tGlossaryEntry> &Glossary();

// One line saying what an input means, for its tooltip.
std::string_view InputMeaning(tParam id);
