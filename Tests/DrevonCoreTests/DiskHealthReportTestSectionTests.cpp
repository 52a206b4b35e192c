/*
 * Checks the pieces of the disk health report one at a time: text escaping, the heatmap SVG, and
 * the surface, verification, stress and writers sections. Most section tests take a fresh sample,
 * change the fields their case needs, render it and compare the HTML whole or by substrings. The
 * Boolean given to a section renderer selects Turkish when true and English when false. The
 * surface section embeds the heatmap's output, so its test calls the heatmap renderer for that
 * part and leaves geometry and colours to the heatmap tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

using namespace drevon;
using testing::HasSubstr;
using testing::Not;
namespace fragments = drevon::DiskHealthReportBuilder::fragments;
using DiskHealthReportBuilder::escapeHTML;

// A browser honours a bidirectional override or mark in a text node, so it is shown as U+FFFD, like any other
// control character; tabs and line breaks are written as references, which the page (the preformatted checker
// output included) shows as they are, so a drive's model can break no line of the file.
TEST(DiskHealthReportEscaping, ReplacesTheFiveMarkupCharactersAndShowsControlCharacters) {
    EXPECT_EQ(escapeHTML("a < b & \"c\" 'd' — ü\n"), "a &lt; b &amp; &quot;c&quot; &#39;d&#39; — ü&#10;");
    // Text that already looks escaped is escaped again, so a value is shown exactly as it was
    // received. Callers must therefore escape a value once only.
    EXPECT_EQ(escapeHTML("&amp; >"), "&amp;amp; &gt;");
    EXPECT_EQ(escapeHTML(""), "");
    // The explicit length of 15 keeps the embedded NUL and what follows it; building the string
    // from the bare literal would stop after the first three letters. Tab, carriage return and
    // line feed become references, while NUL and ESC become U+FFFD.
    EXPECT_EQ(escapeHTML(std::string("nul\0byte\t\r\n\x1b[1m", 15)), "nul�byte&#9;&#13;&#10;�[1m");
    EXPECT_EQ(escapeHTML("<i>\u202Egpj.exe</i>"), "&lt;i&gt;�gpj.exe&lt;/i&gt;");
    // The line and paragraph separators U+2028 and U+2029 are replaced as well, along with the
    // three direction marks, one U+FFFD for each.
    EXPECT_EQ(escapeHTML("SSD\u2028<tr>\u2029\u200F\u061C\u200E"), "SSD�&lt;tr&gt;����");
}

TEST(DiskHealthReportHeatmap, CellsSitThirtyTwoToARowAtASeventeenPixelPitch) {
    // One cell more than a full row, to force a wrap. The width is 3 + 32 * 17 = 547, and two rows
    // give a height of 3 + 2 * 17 = 37.
    const std::vector<SurfaceLatencyTier> tiers(33, SurfaceLatencyTier::excellent);
    const std::string svg = fragments::renderSurfaceHeatmapSVG(tiers);
    EXPECT_TRUE(
        svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 547 37\" width=\"100%\" "
                        "height=\"37\"><rect x=\"3\" y=\"3\" width=\"14\" height=\"14\" rx=\"3\" fill=\"#10B981\"/>"
                        "<rect x=\"20\" y=\"3\" "))
        << svg;
    // Cell 31 ends the first row at x = 3 + 31 * 17 = 530. Cell 32 returns to x = 3 and moves down
    // one pitch to y = 20.
    EXPECT_THAT(svg, HasSubstr("<rect x=\"530\" y=\"3\" width=\"14\" height=\"14\" rx=\"3\" fill=\"#10B981\"/>"
                               "<rect x=\"3\" y=\"20\" width=\"14\" height=\"14\" rx=\"3\" fill=\"#10B981\"/></svg>"));
    EXPECT_EQ(testsupport::occurrences(svg, "<rect "), 33u);
}

TEST(DiskHealthReportHeatmap, LongMapsKeepTheirViewBoxButAreDrawnAtMost220High) {
    // 500 cells need 16 rows, so the viewBox is 3 + 16 * 17 = 275 high. Only the height attribute
    // is capped at 220; the coordinates inside stay unscaled and no cell is dropped.
    const std::string svg = fragments::renderSurfaceHeatmapSVG(std::vector(500, SurfaceLatencyTier::untested));
    EXPECT_TRUE(
        svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 547 275\" width=\"100%\" "
                        "height=\"220\">"))
        << svg.substr(0, 120);
    EXPECT_EQ(testsupport::occurrences(svg, "<rect "), 500u);
    // The last cell has index 499, which is row 15, column 19: x = 3 + 19 * 17 = 326 and y = 3 +
    // 15 * 17 = 258.
    EXPECT_TRUE(
        svg.ends_with("<rect x=\"326\" y=\"258\" width=\"14\" height=\"14\" rx=\"3\" fill=\"#173236\"/></svg>"));
    // An empty map yields no SVG element at all, which the surface section relies on to leave its
    // wrapper empty.
    EXPECT_EQ(fragments::renderSurfaceHeatmapSVG({}), "");
}

TEST(DiskHealthReportHeatmap, EachTierHasItsOwnColour) {
    const std::string svg = fragments::renderSurfaceHeatmapSVG(
        {SurfaceLatencyTier::untested, SurfaceLatencyTier::excellent, SurfaceLatencyTier::good,
         SurfaceLatencyTier::slow, SurfaceLatencyTier::verySlow, SurfaceLatencyTier::criticalDelay,
         SurfaceLatencyTier::badBlock});
    std::vector<std::string> fills;
    // Collects the colours in drawing order, so the comparison also proves that cells keep the
    // order of the input. The offset 6 skips the attribute name, equals sign and opening quote; 7
    // characters hold a hash sign and six digits.
    for (auto at = svg.find("fill=\""); at != std::string::npos; at = svg.find("fill=\"", at + 1)) {
        fills.push_back(svg.substr(at + 6, 7));
    }
    EXPECT_EQ(fills,
              (std::vector<std::string>{"#173236", "#10B981", "#34D399", "#FACC15", "#FB923C", "#F97316", "#EF4444"}));
}

TEST(DiskHealthReportSurfaceSection, ShowsTargetVerdictCountsMapAndSectorLog) {
    const testsupport::OnRecordedMac mac;
    const auto scan = samples::surfaceScan();
    // The mode title, verdict and heatmap are taken from their own functions, so rewording them
    // does not break this test, while the layout around them is pinned literally. In the log, the
    // block that took 1843.3 ms is listed as a bad block, not under the range above 500 ms: the
    // tier decides the label, not the latency. A block with neither path nor errno shows a dash as
    // its detail.
    const std::string expected =
        "<section class=\"card\">\n  <h2>Surface & Bad-Sector Latency Map</h2>\n"
        "  <div class=\"meta\">Samsung T7 &lt;Shield&gt; · /dev/rdisk4 · " +
        escapeHTML(titleEN(scan.mode)) + "</div>\n  <p class=\"verdict\">" + escapeHTML(scan.surfaceVerdictEN()) +
        "</p>\n  <div class=\"metrics-grid\">\n"
        "    <div class=\"metric\"><span>&lt; 5 ms</span><strong>1</strong></div>\n"
        "    <div class=\"metric\"><span>5–20 ms</span><strong>1</strong></div>\n"
        "    <div class=\"metric\"><span>20–100 ms</span><strong>0</strong></div>\n"
        "    <div class=\"metric\"><span>100–500 ms</span><strong>1</strong></div>\n"
        "    <div class=\"metric\"><span>&gt; 500 ms</span><strong>0</strong></div>\n"
        "    <div class=\"metric\"><span>Bad Blocks</span><strong style=\"color:#EF4444;\">1</strong></div>\n  </div>\n"
        "  <div class=\"svg-wrap\">" +
        fragments::renderSurfaceHeatmapSVG(scan.cellTiers) +
        "</div>\n  <h3>Slow & Bad Sector Log</h3>\n<table>\n"
        "  <thead><tr><th>Block</th><th>LBA / Offset · Length</th><th>Latency</th><th>Tier</th><th>Detail</th></tr>"
        "</thead>\n"
        "  <tbody><tr>\n  <td class=\"mono\">#2</td>\n  <td class=\"mono\">LBA 2048 (0x100000) · 1048576 B</td>\n"
        "  <td class=\"mono\">212.5 ms</td>\n  <td>100–500 ms</td>\n  <td class=\"mono\">—</td>\n</tr>"
        "<tr>\n  <td class=\"mono\">#3</td>\n  <td class=\"mono\">LBA 3072 (0x180000) · 1048576 B</td>\n"
        "  <td class=\"mono\">1843.3 ms</td>\n  <td>Bad Block</td>\n  <td class=\"mono\">errno=5</td>\n</tr>"
        "</tbody>\n</table>\n</section>";
    EXPECT_EQ(fragments::surfaceSection(scan, false), expected);
}

TEST(DiskHealthReportSurfaceSection, SectorLogDetailPrefersThePathThenTheErrno) {
    auto scan = samples::surfaceScan();
    // Both an errno and a path are set, and the path wins. The offset is 2^40 - 1, so the division
    // by 512 rounds down to LBA 2147483647, which also shows that offsets beyond 32 bits are not
    // cut off.
    scan.problematicBlocks = {samples::problematicBlock(9, 0xFFFFFFFFFFULL, 5, "/Users/me/a&b <1>.mov")};
    const std::string html = fragments::surfaceSection(scan, false);
    EXPECT_THAT(html, HasSubstr("<td class=\"mono\">LBA 2147483647 (0xFFFFFFFFFF) · 1048576 B</td>"));
    EXPECT_THAT(html, HasSubstr("<td class=\"mono\">/Users/me/a&amp;b &lt;1&gt;.mov</td>"));
}

// A cell with two failed reads named only the first, and no length: every failed range is listed where it lies.
TEST(DiskHealthReportSurfaceSection, TheSectorLogListsEveryFailedRangeWithItsLength) {
    auto scan = samples::surfaceScan();
    auto block = samples::problematicBlock(7, 82432 * 512, 5, {});
    // The read starts at LBA 82432 and covers 4 MiB, or 8192 sectors, so both failed ranges lie
    // inside it. The log gives their own addresses instead of the start of the read: 82638 with
    // 3584 bytes (7 sectors) and 90000 with 512 bytes (1 sector).
    block.readRange = SurfaceByteRange{82432 * 512, 4 * 1024 * 1024};
    block.unreadableRanges = std::vector<SurfaceByteRange>{{82638 * 512, 3584}, {90000 * 512, 512}};
    scan.problematicBlocks = {block};
    EXPECT_THAT(fragments::surfaceSection(scan, false),
                HasSubstr("<td class=\"mono\">LBA 82638 (0x2859C00) · 3584 B<br>LBA 90000 (0x2BF2000) · 512 B</td>"));
}

TEST(DiskHealthReportSurfaceSection, WithoutProblemsThereIsNoLogAndLongLogsStopAtAHundredRows) {
    auto scan = samples::surfaceScan();
    scan.cellTiers.clear();
    scan.problematicBlocks.clear();
    const std::string clean = fragments::surfaceSection(scan, false);
    // Without tiers the wrapper stays but is empty, and without problem blocks the log leaves only
    // its indented blank line.
    EXPECT_THAT(clean, HasSubstr("<div class=\"svg-wrap\"></div>\n  \n</section>"));
    EXPECT_THAT(clean, Not(HasSubstr("<h3>")));
    EXPECT_THAT(clean, Not(HasSubstr("<table>")));

    for (std::int64_t i = 0; i < 150; ++i) {
        scan.problematicBlocks.push_back(samples::problematicBlock(i, static_cast<std::uint64_t>(i) * 512, 5, {}));
    }
    const std::string logged = fragments::surfaceSection(scan, false);
    // Log rows have a line break right after the opening tag and the head row does not, so the
    // count takes in data rows only. Blocks are numbered from 0, so the hundredth row is #99.
    EXPECT_EQ(testsupport::occurrences(logged, "<tr>\n"), 100u);
    EXPECT_THAT(logged, HasSubstr("<td class=\"mono\">#99</td>"));
    EXPECT_THAT(logged, Not(HasSubstr("<td class=\"mono\">#100</td>")));
}

TEST(DiskHealthReportSurfaceSection, TurkishKeepsTheRangeLabelsAndTheLogColumnHeads) {
    const auto scan = samples::surfaceScan();
    const std::string html = fragments::surfaceSection(scan, true);
    EXPECT_THAT(html, HasSubstr("<h2>Yüzey & Bozuk Sektör Tarama Haritası</h2>"));
    EXPECT_THAT(html, HasSubstr(" · " + escapeHTML(titleTR(scan.mode)) + "</div>\n  <p class=\"verdict\">" +
                                escapeHTML(scan.surfaceVerdictTR()) + "</p>"));
    // The latency range labels are the same in both languages, while the bad block label and most
    // of the column heads are translated.
    EXPECT_THAT(html, HasSubstr("<span>&lt; 5 ms</span>"));
    EXPECT_THAT(html, HasSubstr("<span>&gt; 500 ms</span>"));
    EXPECT_THAT(html, HasSubstr("<span>Bozuk Sektör</span><strong style=\"color:#EF4444;\">1</strong>"));
    EXPECT_THAT(html, HasSubstr("<h3>Yavaş / Bozuk Sektör Kayıtları</h3>\n<table>\n  <thead><tr><th>Blok</th>"
                                "<th>LBA / Offset · Uzunluk</th><th>Gecikme</th><th>Seviye</th><th>Detay</th></tr>"
                                "</thead>"));
    EXPECT_THAT(html, HasSubstr("<td>Bozuk Sektör</td>"));
}

TEST(DiskHealthReportVerificationSection, ShowsTheSummaryInItsVerdictColourAndTheRawOutputAsText) {
    auto report = samples::volumeVerify();
    // Line breaks in the checker output appear as references, and its angle brackets are escaped,
    // so the output cannot add markup to the page.
    EXPECT_EQ(fragments::verificationSection(report, false),
              "<section class=\"card\">\n  <h2>Filesystem Integrity Verification</h2>\n"
              "  <div class=\"meta\">Backups &lt;2024&gt; (disk4s2) · 12.3s</div>\n"
              "  <p class=\"verdict\" style=\"color:#EF4444;\">The volume needs repair.</p>\n"
              "  <pre class=\"log\">Checking catalog file.&#10;Invalid node structure &lt;id 42&gt;&#10;</pre>\n</section>");
    // Only the flag changes here, not the summary, so green next to a text asking for repair shows
    // that the colour does not come from the wording.
    report.passed = true;
    const std::string turkish = fragments::verificationSection(report, true);
    EXPECT_THAT(turkish, HasSubstr("<h2>Dosya Sistemi Doğrulama (İlk Yardım)</h2>"));
    EXPECT_THAT(turkish, HasSubstr("<p class=\"verdict\" style=\"color:#10B981;\">Birimin onarılması gerekiyor.</p>"));
    report.passed = false;
    // A check that did not pass but has a reason for not having run is shown in amber instead of
    // the red of a failed one.
    report.notCheckedReason = "the volume is mounted and in use";
    EXPECT_THAT(fragments::verificationSection(report, false), HasSubstr("<p class=\"verdict\" style=\"color:#F59E0B;\">"));
}

TEST(DiskHealthReportStressSection, ShowsSixMetrics) {
    EXPECT_EQ(fragments::stressSection(samples::thermalStress(), false),
              "<section class=\"card\">\n  <h2>Throughput & Thermal Stress Test (O_DIRECT)</h2>\n"
              "  <div class=\"meta\">Work &amp; Play · 1024 MiB · 47.3s</div>\n  <div class=\"metrics-grid\">\n"
              "    <div class=\"metric\"><span>Seq Read</span><strong>1043 MB/s</strong></div>\n"
              "    <div class=\"metric\"><span>Seq Write</span><strong>913 MB/s</strong></div>\n"
              "    <div class=\"metric\"><span>4K Read IOPS</span><strong>10235</strong></div>\n"
              "    <div class=\"metric\"><span>4K Access Time</span><strong>0.10 ms</strong></div>\n"
              "    <div class=\"metric\"><span>Thermal Delta</span><strong>41°C → 58°C (Δ +17°C)</strong></div>\n"
              "    <div class=\"metric\"><span>Throttling</span><strong>Detected</strong></div>\n  </div>\n</section>");
}

TEST(DiskHealthReportStressSection, TemperatureRiseIsNeverNegativeAndNeedsBothReadings) {
    struct Case {
        std::optional<std::int64_t> start, peak;
        std::string text;
    };
    // A peak below the start is clamped, so 50 and 45 give a rise of 0 rather than -5, though both
    // readings are still printed. If either reading is missing, the whole value becomes a dash.
    for (const auto& c :
         {Case{50, 45, "50°C → 45°C (Δ +0°C)"}, Case{std::nullopt, 45, "—"}, Case{50, std::nullopt, "—"}}) {
        auto result = samples::thermalStress();
        result.tempStartCelsius = c.start;
        result.tempPeakCelsius = c.peak;
        result.throttlingDetected = false;
        const std::string html = fragments::stressSection(result, true);
        // The closing tag is part of the expected text, so nothing may follow the value inside its
        // tile.
        EXPECT_THAT(html, HasSubstr("<span>Sıcaklık Değişimi</span><strong>" + c.text + "</strong>"));
        EXPECT_THAT(html, HasSubstr("<span>Termal Kısma</span><strong>Yok</strong>"));
    }
}

TEST(DiskHealthReportWritersSection, ListsAtMostTenWritersAndNothingForNone) {
    // No writers means an empty string, without heading or table, so the page keeps only the
    // separator.
    EXPECT_EQ(fragments::writersSection({}, false), "");

    std::vector<ProcessDiskIOItem> writers;
    // Twelve writers, two over the limit, so the rows for 100 to 109 stay and 110 is the first one
    // left out.
    for (std::int32_t pid = 100; pid < 112; ++pid)
        writers.push_back(samples::writer(pid, "proc" + std::to_string(pid)));
    writers[0] = samples::writer(100, "<evil> & co");
    // The largest unsigned value is shown as 9223372.04 TB, which is the signed 64-bit maximum in
    // decimal terabytes: the count is clamped, neither turning negative nor printing as
    // 18446744.07 TB.
    writers[0].bytesRead = UINT64_MAX;
    const std::string html = fragments::writersSection(writers, false);
    // The pattern includes the first cell, so the head row is not counted.
    EXPECT_EQ(testsupport::occurrences(html, "<tr><td class=\"mono\">"), 10u);
    EXPECT_THAT(html, HasSubstr("<td class=\"mono\">109</td>"));
    EXPECT_THAT(html, Not(HasSubstr("<td class=\"mono\">110</td>")));
    EXPECT_TRUE(html.starts_with(
        "<section class=\"card\">\n  <h2>Top SSD TBW Writing Processes</h2>\n  <table>\n"
        "    <thead><tr><th>PID</th><th>Process</th><th>Written</th><th>Read</th></tr></thead>\n"
        "    <tbody><tr><td class=\"mono\">100</td><td><strong>&lt;evil&gt; &amp; co</strong><div class=\"muted\">"
        "/Applications/&lt;evil&gt; &amp; co.app/Contents/MacOS/&lt;evil&gt; &amp; co</div></td>"
        "<td class=\"mono\">52.40 GB</td><td class=\"mono\">9223372.04 TB</td></tr>\n<tr>"))
        << html;
    EXPECT_TRUE(html.ends_with("</tr></tbody>\n  </table>\n</section>"));
    EXPECT_THAT(fragments::writersSection(writers, true),
                HasSubstr("<h2>En Çok SSD Yazan Süreçler (TBW Tüketimi)</h2>\n  <table>\n    <thead><tr><th>PID</th>"
                          "<th>Uygulama / Süreç</th><th>Yazılan</th><th>Okunan</th></tr></thead>"));
}

}  // namespace
