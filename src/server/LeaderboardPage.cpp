/*
 * Builds the leaderboard as one complete HTML page in a string, with its styles inline. Render
 * writes the head, the player count and then either a table or a line saying there are no scores;
 * Row adds one table line for each entry. The board's and players' names pass through EscapeHtml
 * before they join the markup, and dates are written in UTC.
 */
#include "server/LeaderboardPage.h"

#include <ctime>

namespace LeaderboardPage {
std::string EscapeHtml(std::string_view text) {
    std::string out;
    // Reserves the least that can be needed; each replaced character makes the result longer.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Each input character is looked at once, so the "&" of an entity just written is not
            // escaped again: "A<B" becomes "A&lt;B".
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Quotes are replaced too, so the result also fits inside a quoted attribute.
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string IsoDate(std::int64_t ms) {
    // Milliseconds are cut to whole seconds: 1500 becomes 1, printed as 1970-01-01T00:00:01Z.
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // Fills the caller's own tm instead of a shared static one, and gives UTC, as the "Z" in the
    // format promises.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

namespace {
// The form people read, without seconds or zone; the table heading names UTC instead.
std::string ShortDate(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

void Row(std::string& out, const BoardEntry& e, bool own) {
    out += own ? "<tr class=\"own\">" : "<tr>";
    // The name is the only free text in a row; the rest are numbers and formatted dates. The date
    // is written twice, in full for the datetime attribute and short for display.
    out += "<td class=\"rank\">" + std::to_string(e.rank) + "</td><td class=\"name\">" + EscapeHtml(e.name) +
           "</td><td class=\"score\">" + std::to_string(e.score) + "</td><td class=\"date\"><time datetime=\"" +
           IsoDate(e.dateMs) + "\">" + ShortDate(e.dateMs) + "</time></td></tr>\n";
}
}  // namespace

std::string Render(std::string_view board, const BoardView& view) {
    // Escaped once here, then used in both the page title and the heading.
    const std::string title = EscapeHtml(board);
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Shunt leaderboard: " + title + "</title>\n<style>\n"
        "body{font-family:system-ui,-apple-system,'DejaVu Sans',sans-serif;margin:0;padding:1rem;"
        "background:#1d2233;color:#f2f0e6}\n"
        "main{max-width:36rem;margin:0 auto}\n"
        "h1{font-size:1.4rem;margin:.2rem 0}p{color:#aab0c4;margin:.2rem 0 1rem}\n"
        "table{width:100%;border-collapse:collapse;font-size:1rem}\n"
        "th,td{padding:.55rem .4rem;text-align:left;border-bottom:1px solid #343b55}\n"
        "th{color:#aab0c4;font-weight:600;font-size:.85rem;text-transform:uppercase}\n"
        "th.rank,td.rank,td.score,th.score{text-align:right;font-variant-numeric:tabular-nums}\n"
        "td.score{font-weight:700;color:#ffd166}td.name{overflow-wrap:anywhere}\n"
        "td.date{color:#aab0c4;font-size:.85rem;white-space:nowrap}\n"
        "tr:nth-child(-n+3) td.rank{color:#ffd166;font-weight:700}\n"
        "tr.own td{background:#2c3550}\n"
        "@media (max-width:26rem){td.date,th.date{display:none}}\n"
        "</style></head>\n<body><main>\n<h1>Shunt &middot; " + title + "</h1>\n"
        "<p>" + std::to_string(view.total) + (view.total == 1 ? " player" : " players") +
        ", every score verified by replaying its game.</p>\n";
    // An empty board gets a sentence in place of a table with no rows.
    if (view.top.empty()) {
        out += "<p>No verified scores yet.</p>\n";
    } else {
        out += "<table>\n<thead><tr><th class=\"rank\">#</th><th>Player</th><th class=\"score\">Score</th>"
               "<th class=\"date\">Date (UTC)</th></tr></thead>\n<tbody>\n";
        // The player is tested first because there may be none. The match goes by rank, not by
        // name, and a player ranked below the listed entries gets no marked row.
        for (const BoardEntry& e : view.top) Row(out, e, view.player && view.player->rank == e.rank);
        out += "</tbody>\n</table>\n";
    }
    out += "</main></body></html>\n";
    return out;
}
}  // namespace LeaderboardPage
