// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LatestRequestWorker.h"
#include "design/DesignState.h"

#include <functional>
#include <optional>
#include <string>

// The sequential design shown while its inputs are typed (a ten-analysis
// design with binding futility bounds takes most of a second), from the
// sums of the scenario with and without an effect.
struct tDesignPreviewRequest {
    tDesignInputs inputs;
    tLogRankPath path, nullPath;
};
struct tDesignPreviewAnswer {
    std::optional<tStamped<tInterimResult>> design; // none: `error` says why
    std::string error;
};

class tDesignPreview : public tLatestRequestWorker<tDesignPreviewRequest, tDesignPreviewAnswer> {
public:
    using tAnswer = tDesignPreviewAnswer;
    // `ready` runs on the owner's thread with the answer and the inputs it is of.
    tDesignPreview(QObject *owner, std::function<void(const tDesignInputs &, tAnswer &&)> ready);

    // Computes the design of these inputs from the sums given.
    void Request(const tDesignInputs &inputs, const tLogRankPath &path, const tLogRankPath &nullPath)
    {
        tLatestRequestWorker::Request({inputs, path, nullPath});
    }
};
