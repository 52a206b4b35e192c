/*
 * Checks whole report pages returned by buildHTML, from one with no data to one with every section
 * filled. The arguments are drive reports, surface scan, volume check, stress test, writers and
 * user notes, then the language and the creation time. The tests compare the returned string by
 * its exact beginning and end, by substrings and by their positions, so even a change of
 * whitespace can break them. Two helpers narrow the text first: between cuts out the style sheet,
 * and visibleText strips markup before the search for leftover English.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"
#include "HostPlatform/HostFacts.hpp"
#include "HostPlatform/Iso8601.hpp"

namespace {

using namespace drevon;
using vyra::VyraLanguage;
namespace report = drevon::DiskHealthReportBuilder;

// A fixed instant lets the header's date be compared literally and makes pages from separate calls
// equal, which the comparison of German with English depends on.
const auto generatedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");

std::string emptyPage(VyraLanguage language) {
    return report::buildHTML({}, std::nullopt, std::nullopt, std::nullopt, {}, {}, language, generatedAt);
}

// Returns the text between the first start marker and the next end marker, without either. A
// missing marker gives a readable placeholder, which then fails the style sheet test's line
// pattern and line count.
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const auto from = text.find(start);
    if (from == std::string::npos) return "<start not found>";
    const auto to = text.find(end, from + start.size());
    if (to == std::string::npos) return "<end not found>";
    return text.substr(from + start.size(), to - from - start.size());
}

TEST(DiskHealthReportPage, EmptyReportIsACompletePageWithOnlyTheSectionSeparatorsInItsBody) {
    const std::string page = emptyPage(VyraLanguage::en);
    EXPECT_TRUE(
        page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\" />\n"
                         "  <title>Drevon — Disk Health & Diagnostics Report</title>\n  <style>\n"));
    // Host name and system text vary by machine, so they are read here and escaped as on the page,
    // while the fixed title keeps its bare ampersand. The date keeps the digits of the UTC
    // instant, with no shift to a local zone.
    const std::string header =
        "    <header>\n      <div>\n        <h1>Drevon — Disk Failure & S.M.A.R.T. Audit Report</h1>\n"
        "        <div class=\"meta\">" +
        report::escapeHTML(host::hostName()) + " · " + report::escapeHTML(host::operatingSystemText()) +
        "</div>\n      </div>\n      <div class=\"meta\">2026-12-14 04:27:34</div>\n    </header>\n";
    EXPECT_NE(page.find("  </style>\n</head>\n<body>\n  <div class=\"wrap\">\n" + header), std::string::npos) << page;
    // Five lines of four spaces follow the header, one each for the drive cards, surface scan,
    // volume check, stress test and writers. An absent section renders as nothing, yet its
    // separator stays.
    EXPECT_TRUE(
        page.ends_with("</header>\n    \n    \n    \n    \n    \n"
                       "    <footer class=\"meta\" style=\"text-align:center;margin-top:24px;\">\n      \n"
                       "    </footer>\n  </div>\n</body>\n</html>"))
        << page;
}

TEST(DiskHealthReportPage, TurkishSelectsTheTurkishTextsAndEveryOtherLanguageTheEnglishOnes) {
    const std::string turkish = emptyPage(VyraLanguage::tr);
    EXPECT_TRUE(turkish.starts_with("<!DOCTYPE html>\n<html lang=\"tr\">"));
    EXPECT_NE(turkish.find("<title>Drevon — Disk Sağlık ve Arıza Raporu</title>"), std::string::npos);
    EXPECT_NE(turkish.find("<h1>Drevon — Disk Arıza & S.M.A.R.T. Denetim Raporu</h1>"), std::string::npos);

    // Equality covers the whole page, so a German page also carries the lang attribute en.
    const std::string german = emptyPage(VyraLanguage::de);
    EXPECT_EQ(german, emptyPage(VyraLanguage::en));
    EXPECT_NE(german.find("<title>Drevon — Disk Health & Diagnostics Report</title>"), std::string::npos);
}

TEST(DiskHealthReportPage, StyleSheetWritesOneRulePerLineInItsCompactForm) {
    const std::string sheet = between(emptyPage(VyraLanguage::en), "  <style>\n", "  </style>");
    // Four spaces, a selector, then one or more declarations that each end in a semicolon and a
    // space, then the closing brace. The whole line has to match, so a rule split over two lines
    // fails.
    const std::regex rule(R"(    [^ {][^{]* \{ ([-a-z]+:[^;]+; )+\})");
    std::istringstream lines(sheet);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Counted before the print rule is skipped: that line nests braces and cannot fit the
        // pattern, but it is still one of the 31.
        ++count;
        if (line.starts_with("    @media print")) continue;
        EXPECT_TRUE(std::regex_match(line, rule)) << line;
    }
    EXPECT_EQ(count, 31);
    for (const std::string expected : {
             "    :root { color-scheme: dark; }\n",
             "    body { margin:0; padding:32px; background:#071517; color:#E7F5F2; "
             "font-family:-apple-system,BlinkMacSystemFont,\"SF Pro Text\",sans-serif; line-height:1.5; }\n",
             "    .metrics-grid { display:grid; grid-template-columns:repeat(auto-fit,minmax(145px,1fr)); gap:10px; "
             "margin-bottom:16px; }\n",
             "    .alert-detail, .alert-action { font-size:12px; color:#C4DFDA; }\n",
             "    .log { background:#061113; border:1px solid #173B37; border-radius:10px; padding:12px; "
             "font-size:11px; "
             "overflow-x:auto; white-space:pre-wrap; }\n",
             "    @media print { body { background:#fff; color:#111; } .card, .metric, .alert { background:#fff; "
             "border-color:#ccc; } }\n",
         }) {
        EXPECT_NE(sheet.find(expected), std::string::npos) << expected;
    }
}

TEST(DiskHealthReportPage, FullPageIsSelfContainedAndPlacesEverySectionInOrder) {
    const std::map<std::string, DriveUserNote> notes;
    const std::string page = report::buildHTML(
        {samples::fullReport(), samples::bareReport()}, samples::surfaceScan(), samples::volumeVerify(),
        samples::thermalStress(), {samples::writer(311, "photoanalysisd")}, notes, VyraLanguage::en, generatedAt);
    for (const std::string outside : {"<script", "<link", "<img", "src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // The only address on the page is the SVG namespace.
    EXPECT_EQ(std::regex_replace(page, std::regex("xmlns=\"http://www.w3.org/2000/svg\""), "").find("http"),
              std::string::npos);

    const auto position = [&](const std::string& text) { return page.find(text); };
    const auto firstCard = position("<section class=\"card\">\n  <div class=\"drive-header\">");
    const auto surface = position("<h2>Surface & Bad-Sector Latency Map</h2>");
    const auto verify = position("<h2>Filesystem Integrity Verification</h2>");
    const auto stress = position("<h2>Throughput & Thermal Stress Test (O_DIRECT)</h2>");
    const auto writers = position("<h2>Top SSD TBW Writing Processes</h2>");
    const auto footer = position("<footer");
    // For missing text find returns npos, the largest size_t. Once the writers heading is known to
    // exist, the chain of less-than checks leading up to it also proves that the first card and
    // the earlier headings were found.
    ASSERT_NE(writers, std::string::npos);
    EXPECT_LT(firstCard, surface);
    EXPECT_LT(surface, verify);
    EXPECT_LT(verify, stress);
    EXPECT_LT(stress, writers);
    EXPECT_LT(writers, footer);
    // Cards follow each other directly; each section sits on its own separator.
    EXPECT_NE(page.find("\n</section><section class=\"card\">\n  <div class=\"drive-header\">"), std::string::npos);
    EXPECT_NE(page.find("\n</section>\n    <section class=\"card\">\n  <h2>Surface"), std::string::npos);
}

// What a reader sees of a page: its text without the style sheet, the markup and the SVG.
std::string visibleText(const std::string& page) {
    // Style and SVG blocks go first, content included, because stripping only their tags would
    // leave the CSS behind as text. The lazy quantifier stops at the nearest closing tag, so text
    // between two drawings survives.
    auto text = std::regex_replace(page, std::regex("<style>[\\s\\S]*?</style>|<svg[\\s\\S]*?</svg>"), "");
    // Each tag becomes a line break rather than nothing, so neighbouring values stay apart and a
    // whole value can be matched as a line.
    text = std::regex_replace(text, std::regex("<[^>]*>"), "\n");
    return std::regex_replace(text, std::regex("\n\\s*\n+"), "\n");
}

TEST(DiskHealthReportPage, TurkishPageCarriesNoEnglishValues) {
    const std::map<std::string, DriveUserNote> notes;
    const std::string text = visibleText(report::buildHTML(
        {samples::fullReport(), samples::bareReport()}, samples::surfaceScan(), samples::volumeVerify(),
        samples::thermalStress(), {samples::writer(311, "photoanalysisd")}, notes, VyraLanguage::tr, generatedAt));
    // The search is case-sensitive and covers the sample data too, so a drive or process name
    // containing one of these words would also fail. The line breaks around OK match it only as a
    // complete value.
    for (const std::string english : {"CRITICAL", "WARNING", "ADVISORY", "\nOK\n", "Attr ", "Peak", "Avg", "Read",
                                      "Write", "not reported", "None", "N/A", "Pass", "blocks", "Mismatch", "Yes",
                                      "No\n", "files", "errors", "seconds", "Unknown", "Sectors", "Supported",
                                      "Storage", "Isolation"}) {
        EXPECT_EQ(text.find(english), std::string::npos) << english << " in:\n" << text;
    }
}

}  // namespace
