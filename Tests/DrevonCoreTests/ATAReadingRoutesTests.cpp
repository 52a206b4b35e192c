// One drive tells one story whichever way it was read: smartctl on the drive's own bus, smartctl
// behind a USB bridge, the native S.M.A.R.T. pages, and the whole inspection of the machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using namespace drevon;
using Severity = SmartAttributeSeverity;

// One drive of a fixture machine, by folder and disk name. registryMedium is handed only to the
// direct smartctl route and the native pages; the bridged route and the inspection get no hint
// from the test.
struct Drive {
    std::string machine;
    std::string disk;
    DriveMediumKind registryMedium;  // what the drive's bay says it is
};

// The same drive through the four routes, keyed by the route's name.
std::map<std::string, DriveDiagnosticReport> readEveryWay(const Drive& drive) {
    const auto machine = testsupport::machineFolder(drive.machine);
    // The variable has to be set before the inspection runs, so that the engine looks at the
    // fixture folder and not at the computer running the test.
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable), machine.string());
    const auto inspected = SmartDiagnosticsEngine().inspectAllDrives(SmartMonitorSettings());
    const auto own = std::find_if(inspected.begin(), inspected.end(), [&](const auto& r) { return r.id == drive.disk; });
    // A helper that returns a value cannot use the ASSERT macros, so a missing drive is thrown;
    // GoogleTest turns the exception into a failure of the calling test.
    if (own == inspected.end()) throw std::runtime_error(drive.disk + " was not inspected");
    // The other routes start from the disk the inspection found, so a difference between reports
    // comes from the reading and not from the disk described.
    const auto disk = own->physicalDisk;
    auto bridged = disk;
    bridged.busProtocol = ferrow::DiskBusProtocol::usb;
    bridged.isInternal = false;

    // A missing file becomes empty text, which parses to no report; keep() then records the
    // failure under the route's name.
    const auto text = host::readFileIfExists(machine / "smartctl" / (drive.disk + ".json")).value_or("");
    const std::vector<std::uint8_t> document(text.begin(), text.end());
    const NativeATASmartReader reader([machine] { return host::loadFixtureIORegistry(machine); },
                                      [machine] { return host::makeFixtureAtaSmartClient(machine); });
    // at() throws when the reader has no pages for this disk, which fails the calling test.
    const auto pages = reader.readAllATASmartSnapshots().at(drive.disk);

    std::map<std::string, DriveDiagnosticReport> routes{{"inspection", *own}};
    // Files one report under its route. A missing report is a non-fatal failure, so the remaining
    // routes are still read and the map ends up with fewer than four entries.
    const auto keep = [&](const std::string& route, const std::optional<DriveDiagnosticReport>& report) {
        if (report) {
            routes.emplace(route, *report);
        } else {
            ADD_FAILURE() << route << " gave no report";
        }
    };
    keep("smartctl", SmartDiagnosticsEngine::parseSmartctlJSON(document, disk, {}, drive.registryMedium));
    // No medium is passed here: the engine must tell a hard disk from an SSD by the document and
    // the USB bus, and still reach the same mediumKind as the direct route.
    keep("smartctl behind a USB bridge", SmartDiagnosticsEngine::parseSmartctlJSON(document, bridged, {}));
    keep("native pages", NativeATASmartReader::parseATASmartBinary(pages.dataBytes, pages.thresholdBytes,
                                                                   pages.thresholdExceeded, disk, {},
                                                                   drive.registryMedium));
    return routes;
}

// The count a row shows, without the detail smartctl adds in its own words ("36 (Min/Max 19/45)",
// "2417h+14m+03.516s").
std::string shownCount(const std::string& formatted) {
    // Stops at the first character that is no digit, so "2111 (12437 0)" gives "2111". Text that
    // does not start with a digit gives an empty string.
    const auto end = std::find_if(formatted.begin(), formatted.end(), [](char c) { return !std::isdigit(c); });
    return {formatted.begin(), end};
}

// Keeps the order of the report, so comparing two of these lists also compares the order of the
// alerts.
std::vector<std::string> alertIDs(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

// Gives the first row with this number, or nullptr. The pointer leads into the report, which must
// outlive it.
const SmartAttributeItem* findRow(const DriveDiagnosticReport& report, std::int64_t id) {
    const auto found = std::find_if(report.attributes.begin(), report.attributes.end(),
                                    [&](const auto& item) { return item.attributeID == id; });
    return found == report.attributes.end() ? nullptr : &*found;
}

// For rows a test cannot do without: a missing one throws with the drive and number in the
// message. The reference is valid only as long as the report.
const SmartAttributeItem& row(const DriveDiagnosticReport& report, std::int64_t id) {
    if (const auto* found = findRow(report, id)) return *found;
    throw std::runtime_error(report.id + " has no row " + std::to_string(id));
}

// Compares the verdict first, then row by row. The rows are walked from the expected side, so a
// row that only the actual report has goes unnoticed.
void expectSameStory(const DriveDiagnosticReport& expected, const DriveDiagnosticReport& actual) {
    EXPECT_EQ(actual.healthScore, expected.healthScore);
    EXPECT_EQ(actual.performanceScore, expected.performanceScore);
    EXPECT_EQ(actual.healthGrade, expected.healthGrade);
    EXPECT_EQ(actual.mediumKind, expected.mediumKind);
    EXPECT_EQ(actual.temperatureCelsius, expected.temperatureCelsius);
    EXPECT_EQ(actual.wearPercent, expected.wearPercent);
    EXPECT_EQ(actual.powerOnHours, expected.powerOnHours);
    EXPECT_EQ(actual.powerCycles, expected.powerCycles);
    EXPECT_EQ(actual.totalBytesWritten, expected.totalBytesWritten);
    EXPECT_EQ(actual.estimatedRemainingDays, expected.estimatedRemainingDays);
    EXPECT_EQ(actual.mediaAndBadSectorCount, expected.mediaAndBadSectorCount);
    EXPECT_EQ(alertIDs(actual), alertIDs(expected));
    for (const auto& wanted : expected.attributes) {
        // Rows without an attribute number cannot be paired between routes and are left out.
        if (!wanted.attributeID) continue;
        SCOPED_TRACE(wanted.code);
        const auto* got = findRow(actual, *wanted.attributeID);
        // This leaves the whole comparison, not just this row, because the checks below
        // dereference the pointer.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->severity, wanted.severity);
        EXPECT_EQ(got->category, wanted.category);
        EXPECT_EQ(got->rawValue, wanted.rawValue);
        EXPECT_EQ(got->normalizedValue, wanted.normalizedValue);
        EXPECT_EQ(got->threshold, wanted.threshold);
        EXPECT_EQ(got->isPreFail, wanted.isPreFail);
        EXPECT_EQ(shownCount(got->formattedValue), shownCount(wanted.formattedValue)) << got->formattedValue;
        // Without smartctl's names the pages can only number the attributes nobody explains.
        if (!got->nameEN.starts_with("ATA Attr")) {
            EXPECT_EQ(got->nameEN, wanted.nameEN);
        }
    }
}

TEST(ATAReadingRoutes, EveryRouteGivesTheSameScoresRowsAndSeverities) {
    for (const auto& drive : {Drive{"mac-pro-hdds-and-nvme-through-smartctl", "disk1", DriveMediumKind::hdd},
                              Drive{"mac-mini-usb-ssd-failing-hdd", "disk0", DriveMediumKind::sataSSD}}) {
        SCOPED_TRACE(drive.machine);
        const auto routes = readEveryWay(drive);
        // Failures inside readEveryWay do not stop the test, so the count is checked before a
        // route is looked up by name.
        ASSERT_EQ(routes.size(), 4u);
        // The direct smartctl reading is the yardstick; it is also compared with itself, which
        // costs nothing and keeps the loop plain.
        const auto& smartctl = routes.at("smartctl");
        for (const auto& [route, report] : routes) {
            SCOPED_TRACE(route);
            expectSameStory(smartctl, report);
        }
    }
}

TEST(ATAReadingRoutes, SeagateReallocationEventsAndPackedCountersAgreeWithItsVerdict) {
    // Reallocation events "2111 (12437 0)" with no reallocated sector, a command time-out counter
    // packed as 0x1_0001_0001 and head flying hours with vendor data above their low 32 bits.
    const auto routes = readEveryWay({"mac-pro-hdds-and-nvme-through-smartctl", "disk1", DriveMediumKind::hdd});
    for (const auto& [route, report] : routes) {
        SCOPED_TRACE(route);
        EXPECT_EQ(report.healthScore, 100);
        EXPECT_EQ(report.healthGrade, DriveHealthGrade::excellent);
        EXPECT_TRUE(report.earlyFailureWarnings.empty());
        EXPECT_EQ(report.reallocatedSectorCount, 0u);
        const auto& events = row(report, 196);
        EXPECT_EQ(shownCount(events.formattedValue), "2111");
        EXPECT_LT(events.severity, Severity::critical) << "a green verdict under a red row";
        // 0x1_0001_0001 read as one number would be 4295032833; the lowest 16-bit word alone is 1.
        EXPECT_EQ(row(report, 188).formattedValue, "1");
        EXPECT_EQ(shownCount(row(report, 240).formattedValue), "2417");
    }
    // smartctl adds the upper words as detail, while the native pages give the bare count. That is
    // why the loop above compares the leading digits only.
    EXPECT_EQ(row(routes.at("smartctl"), 196).formattedValue, "2111 (12437 0)");
    EXPECT_EQ(row(routes.at("native pages"), 196).formattedValue, "2111");
}

TEST(ATAReadingRoutes, SamsungWearShowsOnEveryRoute) {
    // The 860 EVO keeps its wear in ID 177: normalized 97 is 3 % of its endurance used.
    const auto routes = readEveryWay({"mac-mini-usb-ssd-failing-hdd", "disk0", DriveMediumKind::sataSSD});
    for (const auto& [route, report] : routes) {
        SCOPED_TRACE(route);
        // Wear is 100 − 97 = 3, and with nothing else wrong the health is what is left, 97.
        EXPECT_EQ(report.wearPercent, 3);
        EXPECT_EQ(report.healthScore, 97);
        EXPECT_TRUE(report.estimatedRemainingDays.has_value());
        const auto& wear = row(report, 177);
        EXPECT_EQ(wear.category, SmartAttributeCategory::wear);
        // The wear name must come from the engine's own table on the native route too, as the
        // pages carry no attribute names.
        EXPECT_EQ(wear.nameEN, "SSD Life Left / Media Wearout");
    }
}

}  // namespace
