/*
 * Renders the result of a recovery batch as one HTML page by filling a fixed template. build
 * assembles the table rows and the category pills first, then inserts them with the header figures
 * and the style sheet. Outside text goes through htmlEscape exactly once, at the place where it is
 * put into markup, so the finished fragments are inserted as they are. Nothing is written to disk
 * here; the page is returned as a string.
 */
#include "PelorinCore/Services/ForensicHTMLReportBuilder.hpp"

#include <fmt/format.h>

#include <array>
#include <map>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace pelorin::ForensicHTMLReportBuilder {
namespace {

// Inserted into the page as a format argument and not as part of the format string, so its braces
// need no doubling. The print block redefines only the surface, text and accent colours; the three
// badge colours stay the same on paper.
constexpr std::string_view styleSheet = R"(<style>
    :root {
      color-scheme: dark light;
      --bg: #16080f;
      --card: #22101a;
      --border: #4a2335;
      --text: #f8eef3;
      --muted: #b89aa8;
      --accent: #ff4d7d;
      --ok: #34d399;
      --good: #60a5fa;
      --warn: #fbbf24;
    }
    @media print {
      :root {
        --bg: #fff;
        --card: #fafafa;
        --border: #ddd;
        --text: #111;
        --muted: #555;
        --accent: #c2185b;
      }
    }
    body {
      margin: 0;
      padding: 32px;
      background: var(--bg);
      color: var(--text);
      font: 14px/1.5 -apple-system, BlinkMacSystemFont, "SF Pro Text", system-ui, sans-serif;
    }
    .wrap { max-width: 1280px; margin: 0 auto; }
    h1 { margin: 0 0 6px; font-size: 24px; letter-spacing: -0.02em; }
    .meta { color: var(--muted); font-size: 12px; margin-bottom: 20px; }
    .kpis {
      display: grid;
      grid-template-columns: repeat(auto-fit, minmax(180px, 1fr));
      gap: 12px;
      margin-bottom: 18px;
    }
    .kpi { background: var(--card); border: 1px solid var(--border); border-radius: 12px; padding: 14px 16px; }
    .kpi .label { color: var(--muted); font-size: 11px; text-transform: uppercase; letter-spacing: 0.06em; }
    .kpi .value { font-size: 22px; font-weight: 700; margin-top: 4px; }
    .pills { display: flex; flex-wrap: wrap; gap: 8px; margin-bottom: 18px; }
    .pill {
      background: var(--card);
      border: 1px solid var(--border);
      border-radius: 999px;
      padding: 4px 12px;
      font-size: 12px;
    }
    table {
      width: 100%;
      border-collapse: collapse;
      background: var(--card);
      border: 1px solid var(--border);
      border-radius: 12px;
      overflow: hidden;
      font-size: 12px;
    }
    th, td { text-align: left; padding: 10px 12px; border-bottom: 1px solid var(--border); vertical-align: top; }
    th { font-size: 11px; text-transform: uppercase; letter-spacing: 0.05em; color: var(--muted); }
    .num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
    .mono { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: 11px; word-break: break-all; }
    .sub { color: var(--muted); font-size: 11px; margin-top: 2px; }
    .badge { display: inline-block; padding: 2px 8px; border-radius: 999px; font-weight: 600; font-size: 11px; }
    .badge.ok { background: rgba(52,211,153,.16); color: var(--ok); }
    .badge.good { background: rgba(96,165,250,.16); color: var(--good); }
    .badge.warn { background: rgba(251,191,36,.16); color: var(--warn); }
  </style>)";

// The returned names must match the .badge.ok, .badge.good and .badge.warn rules of the style
// sheet; a name without a rule would leave the badge uncoloured.
std::string_view badgeClass(RescueIntegrity integrity) {
    switch (integrity) {
        case RescueIntegrity::excellent: return "ok";
        case RescueIntegrity::good: return "good";
        case RescueIntegrity::partial: return "warn";
    }
    // Reached only by a value outside the enumeration, which is shown with the most cautious
    // colour.
    return "warn";
}

// Counts the rows per category and writes one pill for each category that occurs. Three rows, two
// of them in the category other, give two pills, with 2 on the one for other. The numbers come
// from the rows alone and need not add up to the recovered count passed to build.
std::string categoryPills(const std::vector<ForensicAuditRow>& rows) {
    std::map<RescueFileCategory, std::int64_t> counts;
    for (const auto& row : rows) ++counts[row.category];
    std::string pills;
    // The order of the pills follows allCases and not the order of the rows, so pages for
    // different batches list categories alike.
    for (const auto category : allCases(host::Tag<RescueFileCategory>{})) {
        const auto it = counts.find(category);
        // A category without rows gets no pill; with no rows at all the result is empty text.
        if (it == counts.end()) continue;
        // The separator goes before every pill but the first, which keeps the markup free of a
        // trailing line break.
        if (!pills.empty()) pills += "\n        ";
        pills += fmt::format(R"(<span class="pill">{}: <strong>{}</strong></span>)", htmlEscape(rawValue(category)),
                             it->second);
    }
    return pills;
}

// Builds one table row; its cells must stay in the order of the column headings in build.
std::string tableRow(std::size_t index, const ForensicAuditRow& row) {
    // A row without a digest shows a dash, so the cell is not mistaken for a rendering fault. The
    // value is already escaped here and must not be escaped again below, or "&amp;" would appear
    // on the page as text.
    const std::string digest = row.sha256.empty() ? "\u2014" : htmlEscape(row.sha256);
    return fmt::format(
        R"(          <tr>
            <td class="num">{}</td>
            <td><strong>{}</strong><div class="sub">{}</div></td>
            <td>{}</td>
            <td><span class="badge {}">{}</span></td>
            <td class="num">{}</td>
            <td class="mono">{}</td>
            <td class="mono sub">{}</td>
          </tr>)",
        index + 1, htmlEscape(row.displayName), htmlEscape(row.originalPath), htmlEscape(rawValue(row.category)),
        badgeClass(row.integrity), htmlEscape(rawValue(row.integrity)),
        htmlEscape(vyra::VyraByteFormatter::format(row.writtenBytes)), digest, htmlEscape(row.destinationPath));
}

}  // namespace

// Replaces control characters first and then escapes byte by byte in a single pass, so an
// ampersand that belongs to a new reference is never seen again: "a<b&c" becomes "a&lt;b&amp;c".
// Both quote marks are covered, which makes the result usable inside a quoted attribute as well as
// in a text node.
std::string htmlEscape(std::string_view text) {
    std::string out;
    // Only a starting size: each reference is longer than the character it stands for, so the
    // string may still grow.
    out.reserve(text.size());
    // A browser honours a bidirectional override in a text node, so "\u202Egpj.exe" would read as "exe.jpg":
    // control characters are shown as U+FFFD, as in terminal text. Line breaks and tabs are written as references,
    // which a page (a <pre> block included) shows as they are, while no line of the file is broken by outside text.
    for (const char c : host::withControlCharactersReplaced(text, "\t\n\r")) {
        switch (c) {
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // The bytes of a multi-byte UTF-8 character are all above the ASCII range, so they
            // match no case and pass through unchanged.
            default: out += c;
        }
    }
    return out;
}

// Fills the page template. With no rows the table keeps its heading and an empty body. totalBytes,
// like the counts, is taken from the caller and not summed from the rows.
std::string build(std::string_view sourcePath, std::string_view destinationDirectory,
                  const std::vector<ForensicAuditRow>& rows, std::int64_t recoveredCount, std::int64_t skippedCount,
                  std::int64_t failedCount, std::int64_t totalBytes,
                  std::chrono::system_clock::time_point generatedAt) {
    std::string tableRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are joined by line breaks, with none after the last, because the template already
        // ends that line.
        if (i > 0) tableRows += '\n';
        tableRows += tableRow(i, rows[i]);
    }
    // The placeholders are filled by position, so a new one must be matched by an argument at the
    // same place in the list. A literal brace added to this text has to be doubled, as it is a
    // format string.
    return fmt::format(R"(<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width,initial-scale=1">
  <title>Pelorin Forensic Audit Report</title>
  {}
</head>
<body>
  <div class="wrap">
    <h1>Pelorin Forensic Recovery Report</h1>
    <div class="meta">Generated: {} &middot; Source: <code>{}</code> &middot; Output: <code>{}</code></div>
    <div class="kpis">
      <div class="kpi"><div class="label">Recovered Files</div><div class="value">{}</div></div>
      <div class="kpi"><div class="label">Total Size</div><div class="value">{}</div></div>
      <div class="kpi"><div class="label">Skipped / Failed</div><div class="value">{} / {}</div></div>
      <div class="kpi"><div class="label">Integrity Hash</div><div class="value">SHA-256</div></div>
    </div>
    <div class="pills">{}</div>
    <table>
      <thead>
        <tr>
          <th class="num">#</th>
          <th>File &amp; Original Path</th>
          <th>Category</th>
          <th>Integrity</th>
          <th class="num">Size</th>
          <th>SHA-256 Digest</th>
          <th>Recovered Destination</th>
        </tr>
      </thead>
      <tbody>
{}
      </tbody>
    </table>
  </div>
</body>
</html>
)",
                       styleSheet, htmlEscape(host::iso8601::format(generatedAt)), htmlEscape(sourcePath),
                       htmlEscape(destinationDirectory), recoveredCount,
                       htmlEscape(vyra::VyraByteFormatter::format(totalBytes)), skippedCount, failedCount,
                       categoryPills(rows), tableRows);
}

}  // namespace pelorin::ForensicHTMLReportBuilder
