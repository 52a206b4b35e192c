// A drive of which nothing was read (no S.M.A.R.T., a driver that keeps no error counters) in every form the
// drive commands give it: nothing unread reads as a clean 0, an "ok" or a 100.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrevonCLI/BaselineChangeText.hpp"
#include "DrevonCLI/StatusLayout.hpp"
#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

using namespace drevon;

DriveDiagnosticReport unreadDrive() {
    DriveDiagnosticReport report;
    report.id = report.physicalDisk.id = "disk5";
    report.physicalDisk.mediaName = "Virtual Disk";
    report.mediumKind = DriveMediumKind::unknown;
    report.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    const KernelDriverTelemetry unkept{.bsdName = "disk5", .readOperations = 40, .errorCountersReported = false};
    return SmartDiagnosticsEngine::enrichWithKernelAndBridgeTelemetry(report, unkept, std::nullopt, std::nullopt,
                                                                      std::nullopt);
}

// The rows of the counters the driver does not keep (its latency row is measured and keeps its verdict).
std::vector<const host::Json*> unreportedRows(const host::Json& drive) {
    std::vector<const host::Json*> rows;
    for (const auto& row : drive.at("attributes")) {
        if (row.at("formattedValue") == kCountersNotReportedEN) rows.push_back(&row);
    }
    return rows;
}

TEST(UnreadDriveForms, NothingUnreadLooksGoodInAnyForm) {
    const auto drive = unreadDrive();
    ASSERT_FALSE(drive.hasDriveCounters());
    ASSERT_FALSE(drive.hasKernelErrorCounters());

    // status --json and report --out x.json: the JSON bundle.
    const auto bundle = DiskHealthReportBuilder::buildJSONData({drive}, std::nullopt, std::nullopt, std::nullopt);
    const auto json = host::parseJson(std::string(bundle.begin(), bundle.end())).at("drives").at(0);
    for (const char* counter :
         {"mediaAndBadSectorCount", "pendingSectorCount", "reallocatedSectorCount", "crcInterfaceErrorCount"}) {
        EXPECT_TRUE(json.at(counter).is_null()) << counter;
    }
    const auto rows = unreportedRows(json);
    ASSERT_FALSE(rows.empty());
    for (const auto* row : rows) {
        EXPECT_TRUE(row->at("rawValue").is_null()) << row->dump();
        EXPECT_TRUE(row->at("severity").is_null()) << row->dump();
    }

    // triage --json: no pillar scores what nobody read.
    const auto triage = host::parseJson(host::encodeJson(DriveFaultIsolationEngine::analyze(
        RescueToolsFound::onThisMachine(), drive, std::nullopt, std::nullopt, std::nullopt, std::nullopt)));
    for (const auto& pillar : triage.at("pillars")) {
        EXPECT_EQ(pillar.at("hadEvidence"), false) << pillar.dump();
        EXPECT_TRUE(pillar.at("score").is_null()) << pillar.dump();
        EXPECT_TRUE(pillar.at("severity").is_null()) << pillar.dump();
    }

    // report --out x.html, audit --out x.html and the studio's export: the HTML page, in both languages.
    for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        const auto html =
            DiskHealthReportBuilder::buildHTML({drive}, std::nullopt, std::nullopt, std::nullopt, {}, {}, language);
        EXPECT_EQ(html.find(">100%</strong>"), std::string::npos);
        const std::string_view notReported =
            language == vyra::VyraLanguage::tr ? kCountersNotReportedTR : kCountersNotReportedEN;
        const auto unverdicted = fmt::format("{}</td>\n  <td class=\"mono\">— / —</td>\n  <td><span class=\"muted\">—</span></td>",
                                             notReported);
        EXPECT_EQ(testsupport::occurrences(html, std::string(notReported) + "</td>"), rows.size());
        EXPECT_EQ(testsupport::occurrences(html, unverdicted), rows.size()) << html;
    }

    // status and baseline: the text, with the change since the baseline of counts nobody read as "—", and of the
    // health too: an estimate of nothing read is no measurement to compare.
    DriveBaselineDelta delta;
    delta.addedWrittenBytes = 2e8;
    const auto lines = cli::statusDriveLines(drive, std::nullopt, delta);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "    Baseline Δ: Health — | New Bad Sectors: — | New Kernel Err: — | Added TBW: +0.20 GB"),
              lines.end());
    for (const auto& line : lines) {
        if (line.find(kCountersNotReportedEN) == std::string::npos) continue;
        EXPECT_EQ(line.find(" ["), std::string::npos) << line;
    }
    const auto read = cli::baselineReadings(drive);
    EXPECT_EQ(cli::changeText("%+lld", delta.newBadSectors, read.badSectors), "—");
    EXPECT_EQ(cli::changeText("%+lld", delta.newKernelErrors, read.kernelErrors), "—");
    EXPECT_EQ(cli::changeText("%+lld", 0, true), "+0");
}

}  // namespace
