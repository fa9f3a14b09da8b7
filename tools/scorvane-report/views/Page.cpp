#include "Page.h"

#include "Chart.h"
#include "ReportTexts.h"
#include "SafeText.h"

#include <vector>

namespace scorvane::report {
namespace {

constexpr std::size_t kCompanionsOnPage = 20;

// A name in a narrow column breaks after each '_' (Standard_ / Ranked) before anywhere else.
std::string breakableName(std::string_view name) {
    std::string text = htmlText(name);
    for (auto at = text.find('_'); at != std::string::npos; at = text.find('_', at + 1)) {
        text.insert(at + 1, "<wbr>");
    }
    return text;
}

void appendHtmlTable(std::string& out, const char* kind, const Row& header,
                     const std::vector<Row>& rows) {
    out += "<table class=\"" + std::string(kind) + "\">\n<thead><tr>";
    for (const auto& cell : header) {
        out += "<th scope=\"col\">" + htmlText(cell) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (std::size_t column = 0; column < row.size(); ++column) {
            out += column == 0 ? "<th scope=\"row\">" + breakableName(row[column]) + "</th>"
                               : "<td>" + htmlText(row[column]) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// Long names wrap rather than widen the page; tables too wide for a window scroll in their own
// box; charts take the page's width, drawn again for a phone so their text stays readable.
constexpr std::string_view kStyle =
    R"(body{font-family:system-ui,sans-serif;margin:1.5rem auto;max-width:84rem;padding:0 1rem;color:#1d2330;background:#fafbfc;overflow-wrap:break-word}
h1{font-size:1.6rem}h2{font-size:1.2rem;margin-top:2rem}
.table-scroll,.chart-scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;margin:.5rem 0;font-size:.88rem;font-variant-numeric:tabular-nums}
th,td{padding:.3rem .32rem;border-bottom:1px solid #d8dde6;text-align:right;white-space:nowrap}
thead th{background:#eef1f5;white-space:normal;vertical-align:bottom}
thead th:first-child{text-align:left}
th[scope=row]{text-align:left;font-weight:600;white-space:normal;overflow-wrap:anywhere;min-width:9rem;max-width:16rem}
.companions{display:flex;flex-wrap:wrap;gap:0 2.5rem}.companions section{min-width:0;max-width:100%}
.note{font-size:.9rem;color:#596273}
.headline{font-size:1.15rem;line-height:1.6}.headline-title{font-weight:700;margin-right:.4rem}
.headline .fact{white-space:nowrap;margin-right:1.1rem}
figure{margin:1rem 0 2rem}figcaption{font-weight:600;margin-bottom:.3rem}
.mmr-chart{display:block;width:100%;height:auto;background:#fff;border:1px solid #d8dde6}.mmr-chart.narrow{display:none}
.mmr-chart .plot{fill:#fff}.mmr-chart .grid{stroke:#e4e8ee}.mmr-chart .axis{stroke:#596273}
.mmr-chart .tick{font-size:15px;fill:#3d4656}.mmr-chart .match-number{font-size:13px;fill:#596273}
.mmr-chart .axis-title{font-size:15px;fill:#1d2330}
.mmr-chart .line{fill:none;stroke:#3b6fd4;stroke-width:2}
.mmr-chart .point.win{fill:#2f8f4e}.mmr-chart .point.loss{fill:#c8413a}
@media (max-width:40rem){body{margin:1rem auto;padding:0 .6rem}h1{font-size:1.35rem}table{font-size:.85rem}th[scope=row]{min-width:8rem;max-width:10rem}.mmr-chart.wide{display:none}.mmr-chart.narrow{display:block}}
)";

// One side of the player's companions as a titled table of the first few.
void appendCompanions(std::string& out, const char* title, const char* side, const char* plural,
                      const std::vector<Companion>& companions) {
    out += "<section>\n<h3>" + std::string(title) + "</h3>\n";
    if (companions.empty()) {
        out += "<p class=\"note\">None.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"table-scroll\">\n";
    appendHtmlTable(out, plural, companionHeader(side),
                    companionRows(companions, kCompanionsOnPage,
                                  [](std::string_view name) { return std::string(name); }));
    out += "</div>\n";
    if (const auto more = moreLine(companions, kCompanionsOnPage, plural); !more.empty()) {
        out += "<p class=\"note\">" + htmlText(more) + ".</p>\n";
    }
    out += "</section>\n";
}

} // namespace

std::string renderHtml(const Report& report) {
    const auto player = htmlText(report.player);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Even a name that slipped past escaping could run or fetch nothing.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>Scorvane report: " + player + "</title>\n<style>\n" + std::string(kStyle) +
           "</style>\n</head>\n<body>\n<h1>Scorvane report</h1>\n";
    out += "<p class=\"summary\">Player <strong class=\"player\">" + player + "</strong> (" +
           htmlText(report.why) + ").<br>" + htmlText(filesLine(report)) + ".</p>\n";
    if (report.modes.empty()) {
        out += "<p>No matches of " + player + ".</p>\n";
    } else {
        std::vector<Row> modes;
        for (const auto& mode : report.modes) {
            modes.push_back(modeRow(mode, modeName(mode)));
        }
        out += "<p class=\"headline\"><span class=\"headline-title\">Season</span>";
        for (const auto& fact : headlineFacts(report.total)) {
            out += " <span class=\"fact\">" + htmlText(fact) + "</span>";
        }
        out += "</p>\n<h2>Game modes</h2>\n<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "modes", kModeHeader, modes);
        out += "</div>\n<p class=\"note\">" + std::string(kAveragesNote) +
               "</p>\n<h2>Rating over the matches</h2>\n";
        for (const auto& mode : report.modes) {
            out += "<figure class=\"chart\">\n<figcaption>" + htmlText(modeName(mode)) +
                   "</figcaption>\n";
            if (!mode.mmrFirst) {
                out += "<p class=\"note\">No match of this game mode has a rating.</p>\n";
            } else {
                out += "<div class=\"chart-scroll\">\n";
                appendChart(out, report.player, mode, kWideChart);
                appendChart(out, report.player, mode, kNarrowChart);
                out += "</div>\n";
            }
            out += "</figure>\n";
        }
        std::vector<Row> days;
        for (const auto& day : report.days) {
            days.push_back(dayRow(day));
        }
        out += "<h2>Days</h2>\n<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "days", kDayHeader, days);
        out += "</div>\n<h2>Played with and against</h2>\n<div class=\"companions\">\n";
        appendCompanions(out, "Teammates", "Teammate", "teammates", report.teammates);
        appendCompanions(out, "Opponents", "Opponent", "opponents", report.opponents);
        out += "</div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

} // namespace scorvane::report
