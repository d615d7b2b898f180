// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignPreview.h"

#include "design/DesignRuns.h"

#include <exception>

tDesignPreview::tDesignPreview(QObject *owner, std::function<void(const tDesignInputs &, tAnswer &&)> ready)
    : tLatestRequestWorker(
          owner,
          [](const tDesignPreviewRequest &request, const std::function<bool()> &) {
              tAnswer answer;
              try {
                  answer.design = RunInterimDesign(request.inputs, request.path, {}, request.nullPath);
              } catch (const std::exception &error) {
                  answer.error = error.what();
              }
              return answer;
          },
          [ready = std::move(ready)](const tDesignPreviewRequest &request, tAnswer &&answer) {
              ready(request.inputs, std::move(answer));
          })
{
}
