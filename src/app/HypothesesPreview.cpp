// SPDX-License-Identifier: GPL-3.0-or-later
#include "HypothesesPreview.h"

#include "batch/TwoHypothesesDesign.h"

#include <exception>

tHypothesesPreview::tHypothesesPreview(QObject *owner, tReady ready)
    : tLatestRequestWorker(
          owner,
          [](const tDesignInputs &inputs, const std::function<bool()> &keepGoing) {
              tHypothesesAnswer answer;
              try {
                  if (const auto outcome = DesignTwoHypotheses(tBatchOptions{}, inputs.values, keepGoing))
                      answer.design = tHypothesesResult{outcome->request, outcome->result};
              } catch (const std::exception &error) {
                  answer.error = error.what();
              }
              return answer;
          },
          std::move(ready))
{
}
