/*
 * Checks the HTML page built from audit rows by looking for exact fragments in the returned text,
 * so changes to tags or spacing can break these tests. They cover the escaping of names and paths,
 * the category pills, the table rows and the summary figures. The summary counts are passed beside
 * the rows, not derived from them, and the creation time is an argument too, which keeps the page
 * the same on any run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Services/ForensicHTMLReportBuilder.hpp"

namespace {

namespace report = pelorin::ForensicHTMLReportBuilder;
using pelorin::ForensicAuditRow;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;

// Fixed so that the "Generated" text can be compared exactly.
const auto kGeneratedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");

ForensicAuditRow row(std::string name, RescueFileCategory category, std::string sha256 = "") {
    return {std::move(name),   "/dev/rdisk4 @ 0x100000", category, RescueIntegrity::excellent, 1'500'000,
            std::move(sha256), "/Volumes/Rescue/" + name};
}

// Counts overlapping matches too, since the search resumes one character after the last hit.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ForensicHTMLReportBuilder, EscapesMarkupOnceAndInOrder) {
    // The ampersand brought in by one replacement must not be escaped by another, or a less-than
    // sign would show up on the page as its entity's letters.
    EXPECT_EQ(report::htmlEscape(R"(<b>"Tom & Jerry's"</b>)"), "&lt;b&gt;&quot;Tom &amp; Jerry&#39;s&quot;&lt;/b&gt;");
    // Text that already looks escaped is treated like any other, so a file name holding it is
    // displayed literally.
    EXPECT_EQ(report::htmlEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(report::htmlEscape("\u202Egpj.exe"), "\uFFFDgpj.exe") << "an override would reverse the name";
    // The line feed survives as a numeric reference, while the line separator and the
    // right-to-left mark are lost to the replacement character.
    EXPECT_EQ(report::htmlEscape("a\nb\u2028c\u200F"), "a&#10;b\uFFFDc\uFFFD") << "no line of the page is broken";

    const std::vector<ForensicAuditRow> rows{row("<script>alert(1)</script>.jpg", RescueFileCategory::photo)};
    const auto page = report::build("/Users/me/Tom & Jerry's", "/out/<x>", rows, 1, 0, 0, 0, kGeneratedAt);
    // The name went in raw, so this shows that build() does the escaping and callers must not do
    // it beforehand.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("<strong>&lt;script&gt;alert(1)&lt;/script&gt;.jpg</strong>"), std::string::npos);
    EXPECT_NE(page.find("Source: <code>/Users/me/Tom &amp; Jerry&#39;s</code> &middot; Output: <code>/out/&lt;x&gt;"
                        "</code>"),
              std::string::npos);
    EXPECT_NE(page.find("Generated: 2026-12-14T04:27:34Z"), std::string::npos);
}

TEST(ForensicHTMLReportBuilder, PillsFollowTheCategoryOrderNotTheRows) {
    const std::vector<ForensicAuditRow> rows{row("a.zip", RescueFileCategory::archive),
                                             row("b.jpg", RescueFileCategory::photo),
                                             row("c.zip", RescueFileCategory::archive)};
    const auto page = report::build("/dev/rdisk4", "/out", rows, 3, 0, 0, 4'500'000, kGeneratedAt);
    // Photos comes first although the first row is an archive. The fragment includes the line
    // break and indent between pills.
    EXPECT_NE(page.find(R"(<div class="pills"><span class="pill">Photos: <strong>1</strong></span>)"
                        "\n        "
                        R"(<span class="pill">Archives: <strong>2</strong></span></div>)"),
              std::string::npos)
        << page;
    // Two pills for three rows: a category without rows gets none.
    EXPECT_EQ(occurrences(page, R"(<span class="pill">)"), 2u);
}

TEST(ForensicHTMLReportBuilder, RowsAreNumberedFromOneWithTheirCells) {
    const std::vector<ForensicAuditRow> rows{
        row("first.jpg", RescueFileCategory::photo, "9f86d081884c7d659a2feaa0c55ad015"),
        {"second.pdf", "/Users/me/doc.pdf", RescueFileCategory::document, RescueIntegrity::partial, 0, "", "/out/d"}};
    const auto page = report::build("/dev/rdisk4", "/out", rows, 2, 0, 0, 1'500'000, kGeneratedAt);
    EXPECT_NE(page.find(R"(<td class="num">1</td>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td class="num">2</td>)"), std::string::npos);
    // Together with the two checks above this rules out numbering from zero.
    EXPECT_EQ(page.find(R"(<td class="num">0</td>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td class="mono">9f86d081884c7d659a2feaa0c55ad015</td>)"), std::string::npos);
    // An empty digest is shown as a dash instead of an empty cell.
    EXPECT_NE(page.find("<td class=\"mono\">\u2014</td>"), std::string::npos);
    EXPECT_NE(page.find(R"(<td><span class="badge ok">Excellent</span></td>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td><span class="badge warn">Partial</span></td>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td><strong>second.pdf</strong><div class="sub">/Users/me/doc.pdf</div></td>)"),
              std::string::npos);
    // Sizes use decimal units: 1,500,000 bytes are 1.5 MB, where units of 1,048,576 would give
    // about 1.4.
    EXPECT_NE(page.find(R"(<td class="num">1.5 MB</td>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td class="mono sub">/out/d</td>)"), std::string::npos);
}

TEST(ForensicHTMLReportBuilder, ShowsTheCountsAsPassedAndAnEmptyBatch) {
    // Seven recovered files without a single row: the figures must appear as given and not be
    // recounted.
    const auto page = report::build("/dev/rdisk4", "/out", {}, 7, 3, 2, 0, kGeneratedAt);
    EXPECT_NE(page.find(R"(<div class="label">Recovered Files</div><div class="value">7</div>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<div class="label">Skipped / Failed</div><div class="value">3 / 2</div>)"),
              std::string::npos);
    EXPECT_NE(page.find(R"(<div class="label">Total Size</div><div class="value">0 B</div>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<div class="pills"></div>)"), std::string::npos);
    // The search starts at the end of the table head, so a row in the head itself cannot match.
    EXPECT_EQ(page.find("<tr>", page.find("</thead>")), std::string::npos);
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"en\">"));
    // The bracket is left open so that a script tag with attributes would be found as well.
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
