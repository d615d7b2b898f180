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
    // The report's other sections are of the design's own hypothesis alone.
    section.lines.push_back(QString::fromStdString(
        std::string("The sections before this one are of the design's own hypothesis alone, tested at the whole "
                    "level") +
        (request.kind == tSecondKind::Subgroup ? " with the design's hazards on every subject (not all comers)" : "") +
        "; along the graph each hypothesis has the levels, bounds and powers below."));
    for (const std::string &line : TwoHypothesesLines(outcome->result, request))
        section.lines.push_back(QString::fromStdString(line));
    return section;
}
