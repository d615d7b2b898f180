// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignReport.h"

#include "controls/LineChart.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QFont>
#include <QPdfWriter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace {

QString Escaped(const QString &text) { return text.toHtmlEscaped(); }

// A table with ruled cells, its first row the header.
QString GridTable(const std::vector<std::vector<QString>> &rows)
{
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    for (size_t r = 0; r < rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : rows[r])
            html += r == 0 ? QStringLiteral("<th>%1</th>").arg(Escaped(cell)) : QStringLiteral("<td>%1</td>").arg(Escaped(cell));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// The report as HTML; `figure` gives each chart's markup.
QString Html(const tDesignReport &report, const std::function<QString(const tLineChart &, const QString &)> &figure,
             bool forBrowser)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quarvel design report</title>");
    if (forBrowser)
        html += QStringLiteral(
            "<style>body{font-family:sans-serif;max-width:52em;margin:2em auto;padding:0 1em;line-height:1.4}"
            "table{border-collapse:collapse}td{padding:.15em .8em .15em 0;vertical-align:top}"
            "td.n{text-align:right;font-variant-numeric:tabular-nums}"
            "figure{margin:1em 0}figure svg{max-width:100%;height:auto}figcaption{font-size:.9em}"
            "th,td{border:1px solid #999}th{text-align:left}</style>");
    html += QStringLiteral("</head><body>");
    html += QStringLiteral("<h1>%1</h1><p>%2, %3</p>")
                .arg(Escaped(report.name.isEmpty() ? QStringLiteral("Design report")
                                                   : QStringLiteral("Design report: %1").arg(report.name)),
                     Escaped(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                     Escaped(report.version));
    // The answer first: the key numbers of each test and the paragraph.
    if (!report.answer.empty())
        html += QStringLiteral("<h2>The answer</h2>") + GridTable(report.answer);
    html += QStringLiteral("<h2>For the protocol</h2><p>%1</p>").arg(Escaped(report.paragraph));
    if (report.survival || report.events)
        html += QStringLiteral("<h2>Survival and events</h2>");
    if (report.survival)
        html += figure(*report.survival, QStringLiteral("The share of each arm free of the event, by day of participation"));
    if (report.events)
        html += figure(*report.events, QStringLiteral("Expected deaths by calendar day, with the end of recruitment"));
    const auto table = [&](const std::vector<std::pair<QString, QString>> &rows) {
        QString text = QStringLiteral("<table>");
        for (const auto &[caption, value] : rows)
            text += QStringLiteral("<tr><td>%1</td><td class=\"n\" align=\"right\">%2</td></tr>")
                        .arg(Escaped(caption), Escaped(value));
        return text + QStringLiteral("</table>");
    };
    html += QStringLiteral("<h2>Scenario</h2>") + table(report.inputs);
    html += QStringLiteral("<h2>Settings</h2>") + table(report.options);
    if (!report.hazards.empty())
        html += QStringLiteral("<h2>Hazard curves</h2>");
    for (const auto &[title, chart] : report.hazards)
        html += figure(*chart, title);
    html += QStringLiteral("<h2>Best trial length</h2>");
    for (const QString &line : report.search)
        html += QStringLiteral("<p>%1</p>").arg(Escaped(line));
    if (report.power)
        html += figure(*report.power, QStringLiteral("Power of each test against the trial length"));
    html += QStringLiteral("<h2>Sample size</h2>");
    if (report.sampleSize.empty())
        html += QStringLiteral("<p>No sample size was sought in this session.</p>");
    for (const QString &line : report.sampleSize)
        html += QStringLiteral("<p>%1</p>").arg(Escaped(line));
    if (!report.interim.empty()) {
        html += QStringLiteral("<h2>Interim analyses</h2>");
        if (report.interimChart)
            html += figure(*report.interimChart,
                           QStringLiteral("The bounds at each analysis and the log-rank Z the design expects"));
        if (!report.analyses.empty())
            html += GridTable(report.analyses);
        for (const QString &line : report.interim)
            html += QStringLiteral("<p>%1</p>").arg(Escaped(line));
    }
    if (!report.simulation.empty()) {
        html += QStringLiteral("<h2>Random trials</h2>");
        for (const QString &line : report.simulation)
            html += QStringLiteral("<p>%1</p>").arg(Escaped(line));
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace

void WriteDesignReport(const QString &path, const tDesignReport &report)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
    if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf")) {
        QTextDocument document;
        int figures = 0;
        const QString html = Html(
            report,
            [&](const tLineChart &chart, const QString &title) {
                const QString name = QStringLiteral("figure-%1").arg(++figures);
                document.addResource(QTextDocument::ImageResource, QUrl(name), chart.ToImage(1600));
                return QStringLiteral("<p><img src=\"%1\" width=\"560\"><br><small>%2</small></p>")
                    .arg(name, title.toHtmlEscaped());
            },
            false);
        document.setHtml(html);
        // Text without shaping has no ligatures, so that text copied from
        // the PDF reads "significance", not a ligature glyph (Latin text
        // needs nothing else of shaping).
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        QTextCharFormat plain;
        plain.setFontStyleStrategy(QFont::PreferNoShaping);
        all.mergeCharFormat(plain);
        QPdfWriter pdf(&file);
        pdf.setTitle(QStringLiteral("Quarvel design report"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
        document.print(&pdf);
    } else {
        const QString html = Html(
            report,
            [](const tLineChart &chart, const QString &title) {
                QString svg = QString::fromUtf8(chart.ToSvg(title));
                // Inline SVG: the XML declaration has no place inside HTML.
                if (svg.startsWith(QLatin1String("<?xml")))
                    svg = svg.mid(svg.indexOf(QLatin1String("?>")) + 2);
                return QStringLiteral("<figure>%1<figcaption>%2</figcaption></figure>").arg(svg, title.toHtmlEscaped());
            },
            true);
        file.write(html.toUtf8());
    }
    if (!file.commit())
        throw std::runtime_error("Stream write error: " + file.errorString().toStdString());
}
