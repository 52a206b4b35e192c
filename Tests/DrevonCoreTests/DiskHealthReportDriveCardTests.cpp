/*
 * Checks the HTML of one drive card by comparing exact pieces of it, whitespace included, so a
 * changed indentation in the template breaks expectations here. Tests take the bare or the full
 * sample report, change the fields they are about and render it with card(), which runs the
 * fragment under a recorded Mac. metricText() gives the expected markup of one metric. English and
 * Turkish cards are both covered, along with absent values, escaping, colours, user notes and the
 * data recovery rule.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace drevon;
using testing::HasSubstr;
using testing::Not;
namespace fragments = drevon::DiskHealthReportBuilder::fragments;

// Takes the language before the notes, the reverse of driveCard(), so that most tests can leave
// the notes out.
std::string card(const DriveDiagnosticReport& report, bool turkish = false,
                 const std::map<std::string, DriveUserNote>& notes = {}) {
    // Part of the card's text, such as the rescue tools it names, depends on the machine it is
    // built on. The guard has to live until driveCard() has returned, or the result would vary
    // with the host running the tests.
    const testsupport::OnRecordedMac mac;
    return fragments::driveCard(report, notes, turkish);
}

// Label and value go in as they are, so callers pass text that is already escaped, such as "&gt;
// 10 years".
std::string metricText(const std::string& label, const std::string& value) {
    return "<div class=\"metric\"><span>" + label + "</span><strong>" + value + "</strong></div>";
}

// Covers the start, the metrics and the end of a card with almost no data. Missing parts leave
// their indentation behind instead of vanishing, and the expected strings include those blank
// lines.
TEST(DiskHealthReportDriveCard, AbsentFiguresShowADashAndTheUnknownGradeIsGrey) {
    auto report = samples::bareReport();
    report.id = "disk7";
    report.physicalDisk.id = "disk7";
    report.firmwareRevision.clear();
    report.serialNumber.clear();
    const std::string html = card(report);
    // The four blank lines after the source are the places of firmware, serial number, block size
    // with features, and USB link, the same four that the full report fills.
    EXPECT_TRUE(
        html.starts_with("<section class=\"card\">\n  <div class=\"drive-header\">\n    <div>\n      "
                         "<h2>APPLE SSD AP1024Z Media <span class=\"mono muted\">(/dev/disk7)</span></h2>\n"
                         "      <div class=\"meta\">\n        NVMe SSD\n        · 1.00 TB\n        · Apple NVMe\n"
                         "        · diskutil\n        \n        \n        \n        \n      </div>\n      \n"
                         "    </div>\n"
                         "    <div class=\"score-badge\" style=\"border-color:#64748B;color:#64748B;\">\n"
                         "      <div class=\"score-num\">—</div>\n"
                         "      <div class=\"score-label\">S.M.A.R.T. Unavailable</div>\n    </div>\n  </div>\n"
                         "  <div class=\"metrics-grid\">\n    "))
        << html;
    // Six metrics are present even without a value and show a dash. The three blank lines after
    // them belong to the optional ones: the kernel pair, the APFS figures and the NAND summary.
    EXPECT_THAT(html, HasSubstr(metricText("Temperature", "—") + "\n    " + metricText("Wear Level", "—") + "\n    " +
                                metricText("TBW", "—") + "\n    " + metricText("Power-On", "—") + "\n    " +
                                metricText("Est. Remaining Life", "—") + "\n    " +
                                metricText("Bad / Pending Sectors", "—") + "\n    \n    \n    \n  </div>\n  "));
    EXPECT_TRUE(
        html.ends_with("\n  \n  <p class=\"muted\">No granular S.M.A.R.T. attributes exposed (diskutil).</p>"
                       "\n</section>"))
        << html;
}

TEST(DiskHealthReportDriveCard, FullReportShowsItsFiguresAndTelemetry) {
    auto report = samples::fullReport();
    // Terabytes are decimal here: 2.5e12 bytes read as 2.50 TB.
    report.totalBytesWritten = 2.5e12;
    const std::string html = card(report);
    EXPECT_THAT(html,
                HasSubstr("      <div class=\"meta\">\n        NVMe SSD\n        · 1.00 TB\n        · Apple NVMe\n"
                          "        · IOKit NVMe Log 0x02\n        · FW 1161.100.\n        · SN 0ba0147a2c3e4f01\n"
                          "        · 4Kn (4096 B) · GPT · TRIM / UNMAP, Queued Flush, I/O Priority, NVMe 1.4\n"
                          "        · USB 3.2 Gen 2 (10 Gbps) · UASP\n      </div>"));
    EXPECT_THAT(
        html, HasSubstr("<div class=\"score-badge\" style=\"border-color:#10B981;color:#10B981;\">\n"
                        "      <div class=\"score-num\">97%</div>\n      <div class=\"score-label\">Excellent</div>"));
    // 4120 hours are 171 days (4104 hours) and 16 hours. No line break stands between kernel
    // errors and latency because the two share one optional place in the grid. The NAND text is
    // taken from the report and escaped, so this test does not repeat its wording.
    EXPECT_THAT(
        html,
        HasSubstr(
            metricText("Temperature", "38 °C") + "\n    " + metricText("Wear Level", "3%") + "\n    " +
            metricText("TBW", "2.50 TB") + "\n    " + metricText("Power-On", "4120 h (171d 16h)") + "\n    " +
            metricText("Est. Remaining Life", "&gt; 10 years") + "\n    " + metricText("Bad / Pending Sectors", "0") +
            "\n    " + metricText("Kernel Errors / Retries", "0 / 0") +
            metricText("Avg Latency (R/W)", "0.15 / 0.20 ms") + "\n    " +
            metricText("APFS Free / Snapshots", "37.3% · 1") + "\n    " +
            metricText("Apple NAND Silicon X-Ray", DiskHealthReportBuilder::escapeHTML(
                                                       report.hardwareCapabilities->nandArchitecture->shortSummary())) +
            "\n  </div>"));
    // Each page says the power-on time in its own units.
    EXPECT_THAT(card(report, true), HasSubstr(metricText("Çalışma Süresi", "4120 s (171g 16s)")));
}

// A row read only in part says which part in the page's language, and has no verdict pill.
TEST(DiskHealthReportDriveCard, ARowReadOnlyInPartHasNoPill) {
    auto report = samples::bareReport();
    auto geometry = samples::ataAttribute(SmartAttributeSeverity::ok);
    // The severity is ok, which would normally earn a pill; the wording of the value is what
    // withholds it. The value is stored in English, and the Turkish card translates the part after
    // the dot while rendering.
    geometry.formattedValue = "512 B · partition table not read";
    report.attributes = {geometry};
    EXPECT_THAT(card(report), Not(HasSubstr("class=\"pill\"")));
    EXPECT_THAT(card(report, true), HasSubstr("512 B · bölüm tablosu okunmadı"));
}

// An average over zero operations has no divisor, so the read side shows 0.00 while the write side
// keeps its own 0.20. Errors are added over both directions, 2 + 1 = 3, and the 7 retries come
// from writes alone.
TEST(DiskHealthReportDriveCard, KernelCountersWithoutOperationsShowZeroLatency) {
    auto report = samples::fullReport();
    report.kernelTelemetry->readOperations = 0;
    report.kernelTelemetry->readErrors = 2;
    report.kernelTelemetry->writeErrors = 1;
    report.kernelTelemetry->writeRetries = 7;
    EXPECT_THAT(card(report), HasSubstr(metricText("Kernel Errors / Retries", "3 / 7") +
                                        metricText("Avg Latency (R/W)", "0.00 / 0.20 ms")));
}

TEST(DiskHealthReportDriveCard, KernelCountersADriverDoesNotKeepAreSaidSo) {
    auto report = samples::fullReport();
    // The counters in the sample are zero, so without this flag the card would say "0 / 0", as if
    // the driver had counted and found nothing.
    report.kernelTelemetry->errorCountersReported = false;
    EXPECT_THAT(card(report), HasSubstr(metricText("Kernel Errors / Retries", "not reported by this driver")));
    EXPECT_THAT(card(report, true), HasSubstr("bu sürücü tarafından bildirilmiyor"));
}

// What was not read never looks good: a pillar without evidence shows "—" in grey, and a row whose counter the
// driver does not keep has no severity pill, in both languages.
TEST(DiskHealthReportDriveCard, WhatWasNotReadHasNoScoreAndNoPill) {
    auto report = samples::bareReport();
    // Telemetry is present but says its error counters are not kept, so it must not count as
    // evidence for the media pillar: no 100%, and the grey used for an unknown grade.
    report.kernelTelemetry = KernelDriverTelemetry{.bsdName = "disk0", .errorCountersReported = false};
    auto row = samples::ataAttribute(SmartAttributeSeverity::ok);
    row.code = "KRN-01";
    // The row stores the English constant in both rounds of the loop; the Turkish card has to
    // recognise it and show the Turkish one. The normalised value and threshold, 98 / 10, stay
    // visible even though the verdict is a dash.
    row.formattedValue = kCountersNotReportedEN;
    report.attributes = {row};
    for (const bool turkish : {false, true}) {
        const std::string html = card(report, turkish);
        EXPECT_THAT(html, Not(HasSubstr("100%"))) << turkish;
        EXPECT_THAT(html, HasSubstr("<div class=\"metric\" style=\"border-top:3px solid #64748B;\">\n  <span>" +
                                    std::string(turkish ? "Medya &amp; Yüzey" : "Media &amp; Surface") +
                                    "</span>\n  <strong style=\"color:#64748B;\">—</strong>"));
        EXPECT_THAT(html, Not(HasSubstr("class=\"pill\""))) << turkish;
        EXPECT_THAT(html, HasSubstr("  <td class=\"mono\">" +
                                    std::string(turkish ? kCountersNotReportedTR : kCountersNotReportedEN) +
                                    "</td>\n  <td class=\"mono\">98 / 10</td>\n  <td><span class=\"muted\">—</span></td>"));
    }
}

TEST(DiskHealthReportDriveCard, RemainingLifeReadsInDaysYearsOrMoreThanTenYears) {
    struct Case {
        std::int64_t days;
        bool turkish;
        std::string text;
    };
    // The cases sit on both sides of each limit. 364 days stay in days and 365 become 1.0 years.
    // 3649 days round to 10.0 years but still show the exact count, and 3650 is the first to read
    // as more than ten years. 400 days are 1.1 years.
    for (const auto& c :
         {Case{0, false, "0 days"}, Case{364, false, "364 days"}, Case{365, false, "1.0 yrs (365 days)"},
          Case{3649, false, "10.0 yrs (3649 days)"}, Case{3650, false, "&gt; 10 years"}, Case{364, true, "364 gün"},
          Case{400, true, "1.1 yıl (400 gün)"}, Case{9000, true, "&gt; 10 yıl"}}) {
        auto report = samples::fullReport();
        report.estimatedRemainingDays = c.days;
        const std::string label = c.turkish ? "Tahmini Kalan Ömür" : "Est. Remaining Life";
        EXPECT_THAT(card(report, c.turkish), HasSubstr(metricText(label, c.text)));
    }
}

TEST(DiskHealthReportDriveCard, GradeColoursTheScoreBadge) {
    for (const auto& [grade, colour] : std::map<DriveHealthGrade, std::string>{
             {DriveHealthGrade::excellent, "#10B981"},
             {DriveHealthGrade::good, "#34D399"},
             {DriveHealthGrade::warning, "#F59E0B"},
             {DriveHealthGrade::critical, "#F97316"},
             {DriveHealthGrade::failing, "#EF4444"},
             {DriveHealthGrade::unknown, "#64748B"},
         }) {
        auto report = samples::fullReport();
        // Only the grade changes while the score stays at 97%, so the colour and the label are
        // shown to follow the grade and not the number.
        report.healthGrade = grade;
        EXPECT_THAT(card(report),
                    HasSubstr("<div class=\"score-badge\" style=\"border-color:" + colour + ";color:" + colour +
                              ";\">\n      <div class=\"score-num\">97%</div>\n      <div class=\"score-label\">" +
                              std::string(labelEN(grade)) + "</div>"));
    }
}

TEST(DiskHealthReportDriveCard, NoteGivesALabelPillAndALocationAndNotesLine) {
    // The first three fields are the note's input, the last two the markup expected from it. An
    // empty pill or block means that the part must be missing, not that it goes unchecked.
    struct Case {
        std::string label, location, text;
        std::string pill, block;
    };
    // The last two hex digits are opacity: 22 gives about 13% for the background and 55 about 33%
    // for the border.
    const std::string pillStart =
        " <span class=\"pill\" style=\"background:#47E6C122;color:#47E6C1;border:1px solid #47E6C155;\">";
    const std::string blockStart = "      <div class=\"muted\" style=\"margin-top:4px;\">";
    for (const auto& c : {
             // Location and notes share one line, and the dot between them appears only when both
             // are filled. The label goes into the heading alone, so a note with just a label adds
             // no line.
             Case{"Backup <A>", "Rack 2", "Bought 2021 & tested", pillStart + "Backup &lt;A&gt;</span>",
                  blockStart + "Location: Rack 2 · Notes: Bought 2021 &amp; tested</div>\n    </div>"},
             Case{"", "Shelf \"B\"", "", "", blockStart + "Location: Shelf &quot;B&quot;</div>\n    </div>"},
             Case{"", "", "Spare", "", blockStart + "Notes: Spare</div>\n    </div>"},
             Case{"Archive", "", "", pillStart + "Archive</span>", ""},
             Case{"", "", "", "", ""},
         }) {
        auto report = samples::fullReport();
        DriveUserNote note;
        // The card finds a note by the drive's stable key, so the key is derived from the same
        // report that is rendered. A note under another key would be ignored.
        note.driveKey = DriveBaselineSnapshot::stableDriveKey(report);
        note.customLabel = c.label;
        note.physicalLocation = c.location;
        note.notes = c.text;
        const std::string html = card(report, false, {{note.driveKey, note}});
        // The pill stands between the model name and the device path. With an empty pill this
        // string also proves that nothing was put between them.
        const std::string heading = "<h2>APPLE SSD AP1024Z" + c.pill + " <span class=\"mono muted\">(/dev/disk0)";
        EXPECT_THAT(html, HasSubstr(heading));
        if (c.block.empty()) {
            EXPECT_THAT(html, HasSubstr("\n      </div>\n      \n    </div>"));
        } else {
            EXPECT_THAT(html, HasSubstr("      </div>\n" + c.block));
        }
    }
}

// The first half files a note under a foreign key and expects no trace of it. The second half uses
// the drive's own key and checks the Turkish words for location and notes.
TEST(DiskHealthReportDriveCard, NotesOfOtherDrivesAreNotShownAndTurkishLabelsAreUsed) {
    auto report = samples::fullReport();
    DriveUserNote other;
    other.customLabel = "Other";
    other.physicalLocation = "Desk";
    EXPECT_THAT(card(report, false, {{"sn:someone-else", other}}), Not(HasSubstr("Other")));

    const std::string key = DriveBaselineSnapshot::stableDriveKey(report);
    DriveUserNote mine;
    mine.physicalLocation = "Raf 3";
    mine.notes = "Yedek";
    EXPECT_THAT(card(report, true, {{key, mine}}), HasSubstr(">Konum: Raf 3 · Not: Yedek</div>"));
}

// Puts markup, quotes, an apostrophe or an ampersand into text from the drive, the attribute table
// and the warnings, and expects each to come out as entities.
TEST(DiskHealthReportDriveCard, OutsideTextsAreEscapedEverywhereInTheCard) {
    auto report = samples::fullReport();
    // The heading takes the telemetry's model name when there is one, so this is the field to
    // change; the media name would not show.
    report.nvmeTelemetry->modelName = "<b>Fast</b> & \"cheap\"";
    report.id = "disk0'";
    report.firmwareRevision = "<fw>";
    report.serialNumber = "S/N <1>";
    report.attributes[0].nameEN = "<i>Realloc</i>";
    report.attributes[0].formattedValue = "24 <sectors>";
    report.earlyFailureWarnings[0].titleEN = "<script>alert(1)</script>";
    const std::string html = card(report);
    EXPECT_THAT(html, HasSubstr("<h2>&lt;b&gt;Fast&lt;/b&gt; &amp; &quot;cheap&quot;"));
    // This id appears without the /dev/ in front that plain ids such as disk7 get.
    EXPECT_THAT(html, HasSubstr("(disk0&#39;)"));
    EXPECT_THAT(html, HasSubstr("· FW &lt;fw&gt;\n        · SN S/N &lt;1&gt;"));
    EXPECT_THAT(html, HasSubstr("<strong>&lt;i&gt;Realloc&lt;/i&gt;</strong>"));
    EXPECT_THAT(html, HasSubstr("<td class=\"mono\">24 &lt;sectors&gt;</td>"));
    EXPECT_THAT(html, HasSubstr("<div class=\"alert-title\">&lt;script&gt;alert(1)&lt;/script&gt;</div>"));
    // A second look from the other side: none of the raw tags may be left anywhere in the card,
    // including places the checks above do not name.
    for (const std::string markup : {"<b>", "<i>", "<fw>", "<script", "<1>", "<sectors>"})
        EXPECT_THAT(html, Not(HasSubstr(markup)));
}

// The pillars appear on healthy and damaged drives alike, but the recovery rule needs suspected
// media damage, here a bad sector count of 3. Its wording depends on the tools found, so the order
// matters: the GNU ddrescue text is checked before the Pelorin entry exists.
TEST(DiskHealthReportDriveCard, FaultBlockShowsThePillarsAndTheCloneRuleOnlyForDamagedMedia) {
    auto healthy = samples::fullReport();
    const std::string healthyCard = card(healthy);
    EXPECT_THAT(healthyCard, HasSubstr("\n  </div>\n  <div style=\"margin-bottom:16px;\">\n"
                                       "  <h3>4-Pillar Root-Cause Fault Isolation</h3>\n  <div class=\"verdict\">"));
    EXPECT_THAT(healthyCard,
                HasSubstr("<div class=\"metrics-grid\"><div class=\"metric\" style=\"border-top:3px solid #10B981;\">\n"
                          "  <span>Media &amp; Surface</span>\n  <strong style=\"color:#10B981;\">100%</strong>\n"
                          "  <div class=\"muted\">"));
    EXPECT_THAT(healthyCard, HasSubstr("</div>\n</div>\n<div class=\"metric\" style=\"border-top:3px solid"));
    EXPECT_THAT(healthyCard, HasSubstr("</div>\n</div></div>\n  \n</div>"));
    EXPECT_THAT(healthyCard, Not(HasSubstr("Data-Recovery Safety Rule")));

    auto damaged = samples::fullReport();
    damaged.mediaAndBadSectorCount = 3;
    // Without the rescue application the rule names what this machine can have: GNU ddrescue and the scan's map,
    // with the steps of the drive the card is for (on the recorded Mac, its disk by its own name).
    const auto steps = [&] {
        // The expected steps are worked out under the same recorded Mac that card() uses, so both
        // see the same tools and disk names. The lambda ends this guard before card() sets up its
        // own. The result is dereferenced unchecked, so this drive must have rescue steps.
        const testsupport::OnRecordedMac mac;
        return *driveRescueSteps(RescueToolsFound::onThisMachine().ddrescue, damaged.id);
    }();
    EXPECT_THAT(
        card(damaged),
        HasSubstr(
            "</div>\n</div></div>\n  <div class=\"alert\" style=\"border-left:4px solid #EF4444;margin-top:8px;\">"
            "<strong>⚠ Data-Recovery Safety Rule:</strong> Do NOT run fsck / First-Aid repair while physical "
            "media damage is suspected — clone read-only with GNU ddrescue, fed with the mapfile of a surface scan "
            "(" + steps.scan + ", then " + steps.first + ", then " + steps.rest + ") first.</div>\n</div>"));
    EXPECT_THAT(card(damaged, true),
                HasSubstr("<strong>⚠ Veri Kurtarma Kuralı:</strong> Fiziksel medya hasarı şüphesi varken fsck / İlk "
                          "Yardım onarımı çalıştırmayın — önce GNU ddrescue ile, bir yüzey taramasının haritasını "
                          "vererek (" + steps.scan + ", ardından " + steps.first + ", sonra " + steps.rest +
                          ") salt-okunur klon alın."));

    // Pelorin where the desktop hands it pelorin:// links.
    testsupport::TempDir data("drevon-rescue-data");
    testsupport::writeFile(data / "applications/pelorin.desktop",
                           "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=pelorin %u\n"
                           "MimeType=x-scheme-handler/pelorin;\n");
    // Desktop entries are looked up in the applications folder below each XDG data directory,
    // hence the path of the file written above. The variable stays set to the end of the test, so
    // both calls below find the handler. The folder is declared first and thus outlives the
    // variable that points to it.
    const testsupport::ScopedEnv dataFolders("XDG_DATA_DIRS", data.path().string());
    EXPECT_THAT(card(damaged), HasSubstr("media damage is suspected — clone read-only with Pelorin first.</div>"));
    EXPECT_THAT(card(damaged, true), HasSubstr("onarımı çalıştırmayın — önce Pelorin ile salt-okunur klon alın."));
}

TEST(DiskHealthReportDriveCard, AlertsAreColouredBySeverityAndListedInOrder) {
    auto report = samples::fullReport();
    // Listed from critical down to ok, the order in which the card must show them.
    report.earlyFailureWarnings = {samples::alert(SmartAttributeSeverity::critical),
                                   samples::alert(SmartAttributeSeverity::warning),
                                   samples::alert(SmartAttributeSeverity::ok)};
    const std::string html = card(report);
    // Begins with the end of the opening tag, so that each expected alert is just its border
    // colour followed by this shared text. All three alerts differ in severity only.
    const std::string body =
        "\">\n  <div class=\"alert-title\">8 sectors waiting to be remapped</div>\n"
        "  <div class=\"alert-detail\">The drive could not read these sectors.</div>\n"
        "  <div class=\"alert-action\"><strong>Action:</strong> Copy your data off this drive now; "
        "Pelorin can rescue what is unreadable.</div>\n</div>";
    // An alert of severity ok is blue, #38BDF8, the colour attribute pills use for advisory; in
    // the pills ok is green.
    EXPECT_THAT(
        html, HasSubstr("\n  <div class=\"alerts\"><div class=\"alert\" style=\"border-left:4px solid #EF4444;" + body +
                        "\n<div class=\"alert\" style=\"border-left:4px solid #F59E0B;" + body +
                        "\n<div class=\"alert\" style=\"border-left:4px solid #38BDF8;" + body + "</div>\n  <table>"));
    EXPECT_THAT(card(report, true), HasSubstr("<div class=\"alert-action\"><strong>Öneri:</strong> Verilerinizi"));

    // Without warnings the whole alerts container is gone and only its indentation remains before
    // the table.
    report.earlyFailureWarnings.clear();
    EXPECT_THAT(card(report), HasSubstr("\n</div>\n  \n  <table>"));
}

TEST(DiskHealthReportDriveCard, AttributeRowsCarryTheirValuesAndASeverityPill) {
    auto report = samples::fullReport();
    report.attributes = {samples::ataAttribute(SmartAttributeSeverity::warning)};
    // One row is compared from the table head to the end of the section, which also shows that no
    // second row or trailing text follows it.
    EXPECT_THAT(
        card(report),
        HasSubstr(
            "<table>\n  <thead>\n    <tr>\n      <th>ID</th>\n      <th>Attribute & Explanation</th>\n"
            "      <th>Raw Value</th>\n      <th>Value / Thresh</th>\n      <th>Severity</th>\n    </tr>\n"
            "  </thead>\n  <tbody><tr>\n  <td class=\"mono\">ID 005</td>\n  <td>\n"
            "    <strong>Reallocated Sectors Count</strong>\n"
            "    <div class=\"muted\">Sectors moved to the spare area after read or write failures.</div>\n  </td>\n"
            "  <td class=\"mono\">24</td>\n  <td class=\"mono\">98 / 10</td>\n"
            "  <td><span class=\"pill\" style=\"background:#F59E0B22;color:#F59E0B;border:1px solid #F59E0B55;\">"
            "WARNING</span></td>\n</tr></tbody>\n</table>\n</section>"));

    // Warning was covered in English above, so the other three severities are checked here in
    // Turkish. Each entry starts at the background colour and ends at the bracket after the word,
    // so a longer word would not match.
    for (const auto& [severity, pill] : std::map<SmartAttributeSeverity, std::string>{
             {SmartAttributeSeverity::ok, "#10B98122;color:#10B981;border:1px solid #10B98155;\">TAMAM<"},
             {SmartAttributeSeverity::advisory, "#38BDF822;color:#38BDF8;border:1px solid #38BDF855;\">ÖNERİ<"},
             {SmartAttributeSeverity::critical, "#EF444422;color:#EF4444;border:1px solid #EF444455;\">KRİTİK<"},
         }) {
        auto row = samples::ataAttribute(severity);
        // A missing value and a missing threshold each become a dash, giving "— / —" in place of
        // "98 / 10". The severity pill stays.
        row.normalizedValue.reset();
        row.threshold.reset();
        report.attributes = {row};
        const std::string html = card(report, true);
        EXPECT_THAT(html, HasSubstr("<span class=\"pill\" style=\"background:" + pill));
        EXPECT_THAT(html, HasSubstr("<td class=\"mono\">— / —</td>"));
        EXPECT_THAT(html, HasSubstr("<strong>Yeniden Atanan Sektör Sayısı</strong>"));
        EXPECT_THAT(html, HasSubstr("<th>Öznitelik & Açıklama</th>"));
    }
}

TEST(DiskHealthReportDriveCard, WithoutAttributesTheSourceIsNamedInOneEscapedSentence) {
    auto report = samples::bareReport();
    // The name of this source contains an ampersand in both languages, so the test also shows that
    // the source is escaped when it is put into the sentence.
    report.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    EXPECT_THAT(card(report),
                HasSubstr("<p class=\"muted\">No granular S.M.A.R.T. attributes exposed (Kernel I/O &amp; "
                          "USB Telemetry).</p>"));
    EXPECT_THAT(card(report, true), HasSubstr("<p class=\"muted\">Bu aygıt için ayrıntılı S.M.A.R.T. öznitelik tablosu "
                                              "raporlanmadı (Çekirdek G/Ç &amp; USB Telemetri).</p>"));
}

TEST(DiskHealthReportDriveCard, TurkishCardUsesTurkishMediumSourceAndMetricLabels) {
    auto report = samples::fullReport();
    // Medium, bus protocol and link speed are changed one by one on the full sample, and each has
    // its own text: the medium opens the meta block, while the USB line joins the speed with UASP
    // or BOT. The telemetry source and the score are left alone and only change language.
    report.mediumKind = DriveMediumKind::hdd;
    report.usbBridge->isUASP = false;
    report.usbBridge->linkSpeed = USBLinkSpeedTier::highSpeedUSB2;
    const std::string html = card(report, true);
    EXPECT_THAT(html, HasSubstr("<div class=\"meta\">\n        Mekanik HDD\n"));
    EXPECT_THAT(html, HasSubstr("        · Yerel IOKit NVMe (0x02)\n"));
    EXPECT_THAT(html, HasSubstr("        · USB 2.0 (480 Mbps) · BOT\n"));
    EXPECT_THAT(html, HasSubstr("<div class=\"score-label\">Mükemmel</div>"));
    EXPECT_THAT(html, HasSubstr(metricText("Sıcaklık", "38 °C") + "\n    " + metricText("NAND Aşınma", "3%")));
    EXPECT_THAT(html, HasSubstr("<h3>4 Eksenli Kök Neden Ayrıştırma (Arıza Yalıtımı)</h3>"));
    EXPECT_THAT(html, HasSubstr("<strong>Önerilen Adım:</strong>"));
}

}  // namespace
