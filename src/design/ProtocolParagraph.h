// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesignState.h"

#include <string>

// The design in words, for a protocol's sample-size section: arms and
// recruitment as the program makes it, follow-up and censoring, the old
// drug's risk (its median time to an event, or the share with an event in
// the first year or the follow-up, whichever the hazard allows), the effect
// and any delay of it, switching and loss in words, the test with its level
// and sides, the expected events and power; with the current results of
// these inputs also the sequential design, the weighted test and the random
// trials. No formula in code notation. `search` is the current whole search.
std::string ProtocolParagraph(const tDesignState &state, const tSearchResult &search);
