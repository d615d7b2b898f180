// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoHypothesesReport.h"

#include "batch/TwoHypothesesDesign.h"
#include "model/StringFormat.h"

tReportHypotheses TwoHypothesesForReport(const tParameterValues &values)
{
    tReportHypotheses section;
    if (values.SecondSettings().kind.empty())
        return section;
    const auto outcome = DesignTwoHypotheses(tBatchOptions{}, values, {});
    if (!outcome)
        return section;
    const tTwoHypothesesRequest &request = outcome->request;
    const auto node = [&](size_t h) {
        return QString::fromStdString(HypothesisNodeText(outcome->result, request, h));
    };
    section.graph = {node(0),
                     QString::fromStdString(StringFormat("%g of H1's level \u2192\n\u2190 %g of H2's level",
                                                         request.graph.pass[0], request.graph.pass[1])),
                     node(1)};
    for (const std::string &line : TwoHypothesesLines(outcome->result, request))
        section.lines.push_back(QString::fromStdString(line));
    return section;
}
