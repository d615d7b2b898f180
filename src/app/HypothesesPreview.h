// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignState.h"
#include "ui/LatestRequestWorker.h"

#include <optional>
#include <string>

// Both hypotheses along the graph, designed while their inputs are typed
// (a tenth of a second to seconds with many analyses), as the runner
// designs them.
struct tHypothesesAnswer {
    std::optional<tHypothesesResult> design; // none: `error` says why, or a newer request stopped it
    std::string error;
};

class tHypothesesPreview : public tLatestRequestWorker<tDesignInputs, tHypothesesAnswer> {
public:
    tHypothesesPreview(QObject *owner, tReady ready);
};
