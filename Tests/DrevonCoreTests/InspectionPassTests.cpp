/*
 * Runs whole inspection passes and checks which drives are reported, in what order, from which
 * telemetry source and with what verdict. The machines come in two kinds: recorded ones, selected
 * through an environment variable, and ones put together in memory from a short list of disks. For
 * the second kind, disk list, descriptions, registry tree and NVMe pages are all made from that
 * one list and handed to the engine's constructor, so they agree on the disk identifiers. Both
 * kinds end in inspectAllDrives, and the small helpers reduce its reports to identifiers, alerts
 * or rows that can be compared.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "FerrowCoreTests/RecordingDiskUtility.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/DescribedDisks.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using namespace drevon;

// The variable must be set before the engine is built and stay set until the pass is over, so both
// happen within the lifetime of the scoped value. Default settings and a default engine are used,
// so only the machine differs between callers.
std::vector<DriveDiagnosticReport> inspect(const std::string& machine) {
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder(machine).string());
    return SmartDiagnosticsEngine().inspectAllDrives(SmartMonitorSettings());
}

// Keeps the order of the reports, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> idsOf(const std::vector<DriveDiagnosticReport>& reports) {
    std::vector<std::string> ids;
    for (const auto& report : reports) ids.push_back(report.id);
    return ids;
}

// Asks for exactly one match: a volume listed twice, for instance once for the disk and once for
// its container, fails as a missing one does.
bool hasVolume(const DriveDiagnosticReport& report, const std::string& id) {
    const auto& volumes = report.physicalDisk.volumes;
    return std::count_if(volumes.begin(), volumes.end(), [&](const auto& v) { return v.id == id; }) == 1;
}

TEST(InspectionPass, NVMeMachineScoresItsInternalDiskFromTheHealthLog) {
    const auto reports = inspect("macbook-pro-nvme");
    // Asserted rather than expected, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(idsOf(reports), std::vector<std::string>{"disk0"});
    const auto& report = reports[0];
    EXPECT_EQ(report.smartSource, SmartTelemetrySource::nativeIOKitNVMe);
    EXPECT_EQ(report.mediumKind, DriveMediumKind::nvmeSSD);
    EXPECT_TRUE(report.nvmeTelemetry);
    EXPECT_TRUE(report.physicalDisk.containsBootVolume);
    EXPECT_TRUE(hasVolume(report, "disk3s1"));  // the system container's volumes join the physical disk
    ASSERT_TRUE(report.partitionHealth);
    // The container has an identifier of its own, disk3, although the report is filed under the
    // physical disk0.
    EXPECT_EQ(report.partitionHealth->containerReference, "disk3");
    EXPECT_EQ(report.partitionHealth->localSnapshotCount, 3);
    ASSERT_TRUE(report.hardwareCapabilities);
    EXPECT_TRUE(report.healthScore);
}

// One machine with three sources: native ATA pages for the internal disks and smartctl for the one
// behind a USB bridge.
TEST(InspectionPass, MacMiniPutsTheFailingDiskFirstAndTakesEachDisksBestSource) {
    const auto reports = inspect("mac-mini-usb-ssd-failing-hdd");
    ASSERT_EQ(idsOf(reports), (std::vector<std::string>{"disk1", "disk0", "disk3"}));
    // The disk at critical risk comes before disk0, although disk0 has the lower number and holds
    // the boot volume.
    EXPECT_TRUE(reports[0].hasCriticalRisk());
    EXPECT_EQ(reports[0].smartSource, SmartTelemetrySource::nativeIOKitATA);
    EXPECT_EQ(reports[1].smartSource, SmartTelemetrySource::nativeIOKitATA);
    EXPECT_TRUE(reports[1].physicalDisk.containsBootVolume);
    EXPECT_EQ(reports[2].smartSource, SmartTelemetrySource::smartctlJSON);
    EXPECT_TRUE(reports[2].usbBridge);
    // Only the boot disk's container carries the snapshots of "/".
    for (const auto& report : reports) {
        // A report without partition health is passed over, since not every disk needs to have
        // one.
        if (report.partitionHealth && report.id != "disk0") {
            EXPECT_EQ(report.partitionHealth->localSnapshotCount, 0);
        }
    }
}

// Returns a reference into the report, which must outlive it. A missing row throws with the drive
// and row named, because there is no row to refer to and a plain failure would not tell which one
// was absent.
const SmartAttributeItem& attributeRow(const DriveDiagnosticReport& report, std::int64_t id) {
    const auto found = std::find_if(report.attributes.begin(), report.attributes.end(),
                                    [&](const auto& row) { return row.attributeID == id; });
    if (found == report.attributes.end()) throw std::runtime_error(fmt::format("{} has no row {}", report.id, id));
    return *found;
}

// The order of the alerts is kept, so the expected lists below fix it too.
std::vector<std::string> alertIDsOf(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

TEST(InspectionPass, MacProHardDisksAndNVMeDrivesReadThroughSmartctlGetTheirOwnVerdicts) {
    const auto reports = inspect("mac-pro-hdds-and-nvme-through-smartctl");
    // The three failing NVMe drives first (the internal one before those behind USB), then the rest.
    ASSERT_EQ(idsOf(reports),
              (std::vector<std::string>{"disk4", "disk5", "disk6", "disk0", "disk1", "disk2", "disk3"}));
    // Indexed by identifier, so the table below can follow the disk numbers while the report order
    // is checked separately above.
    std::map<std::string, DriveDiagnosticReport> byID;
    for (const auto& report : reports) byID[report.id] = report;

    // One row for each disk. An empty alert list is a demand in itself: the disk must raise none.
    struct Expected {
        std::string id;
        SmartTelemetrySource source;
        DriveMediumKind medium;
        std::vector<std::string> alerts;
        std::int64_t health;
    };
    using Source = SmartTelemetrySource;
    using Medium = DriveMediumKind;
    // The scores show that an alert and a low score are separate results: disk3 has no alert and
    // still scores 98, while disk4 with three alerts ends at 0.
    const std::vector<Expected> expected{
        {"disk0", Source::nativeIOKitATA, Medium::hdd, {}, 100},   // Hitachi 7200 rpm, native pages
        {"disk1", Source::nativeIOKitATA, Medium::hdd, {}, 100},   // Seagate laptop disk, native pages
        {"disk2", Source::smartctlJSON, Medium::hdd, {}, 100},     // WD 14 TB, smartctl without a rotation rate
        {"disk3", Source::smartctlJSON, Medium::nvmeSSD, {}, 98},  // healthy NVMe on a PCIe adapter
        {"disk4", Source::smartctlJSON, Medium::nvmeSSD,
         {"nvme-critical-warning", "nvme-wear-high", "nvme-spare-low"}, 0},  // 120 % used, spare 3 of 10
        {"disk5", Source::smartctlJSON, Medium::nvmeSSD, {"nvme-media-errors"}, 52},      // 970 EVO behind USB
        {"disk6", Source::smartctlJSON, Medium::nvmeSSD, {"nvme-critical-warning"}, 49},  // reliability degraded
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const auto& report = byID.at(e.id);
        EXPECT_EQ(report.smartSource, e.source);
        EXPECT_EQ(report.mediumKind, e.medium);
        EXPECT_EQ(alertIDsOf(report), e.alerts);
        EXPECT_EQ(report.healthScore, e.health);
        // NVMe telemetry must be present for the NVMe drives and absent for the hard disks, even
        // where both were read through smartctl.
        EXPECT_EQ(report.nvmeTelemetry.has_value(), e.medium == Medium::nvmeSSD);
    }
    EXPECT_EQ(byID.at("disk5").earlyFailureWarnings[0].titleEN, "Unrecovered Media & Data Integrity Errors (7)");
    EXPECT_TRUE(byID.at("disk5").usbBridge);

    // Packed raw values show what the drive meant.
    EXPECT_EQ(attributeRow(byID.at("disk0"), 3).formattedValue, "422");
    EXPECT_EQ(attributeRow(byID.at("disk0"), 194).formattedValue, "35 (Min/Max 18/44)");
    const auto& laptop = byID.at("disk1");
    // The hours are checked twice, as the report's own figure and as the text of row 9, so the two
    // cannot drift apart.
    EXPECT_EQ(laptop.powerOnHours, 2725u);
    EXPECT_EQ(attributeRow(laptop, 9).formattedValue, "2725");
    // Two temperature rows of one drive are formatted differently: row 190 carries a minimum and
    // maximum, row 194 only the current value.
    EXPECT_EQ(attributeRow(laptop, 190).formattedValue, "36 (Min/Max 19/45)");
    EXPECT_EQ(attributeRow(laptop, 194).formattedValue, "36");
}

// The expected list holds the physical disk alone, so a report for the mounted image would show up
// as an extra identifier.
TEST(InspectionPass, DiskImagesAreNotInspected) {
    EXPECT_EQ(idsOf(inspect("macbook-air-disk-image")), std::vector<std::string>{"disk0"});
}

// The system's tools, except that smartctl is not installed.
class ToolsWithoutSmartctl final : public ExternalToolRunner {
public:
    // Only the file name is compared, so smartctl counts as missing in whatever folder it is
    // looked for. All other paths get the system's answer.
    bool isExecutableFile(const std::filesystem::path& path) const override {
        return path.filename() != "smartctl" && ExternalToolRunner::system()->isExecutableFile(path);
    }
    // Passes each call on, smartctl included. The tool is hidden by the answer of isExecutableFile
    // alone, so a caller has to ask that first.
    vyra::VyraProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) const override {
        return ExternalToolRunner::system()->run(executable, arguments);
    }
};

TEST(InspectionPass, DisksWithoutReadableSmartGetStatusOnlyReports) {
    const auto machine = testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd");
    // Still needed although the registry is replaced below: the parts of the engine built with
    // their defaults take the machine from here.
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable), machine.string());
    // With a search path that leads nowhere, no installed smartctl can be found through it.
    testsupport::ScopedEnv path("PATH", "/nonexistent");
    // The system now calls both internal disks failing; neither their pages nor smartctl can be read.
    std::string tree = host::readFileIfExists(machine / "ioreg.json").value_or("");
    // The search resumes at the same position after a replacement, and it ends because the new
    // text no longer contains the old one. The 10 is the length of the old text with its two
    // quotation marks; both belong to the match, so a longer value that merely contains the word
    // is left alone.
    for (auto at = tree.find("\"Verified\""); at != std::string::npos; at = tree.find("\"Verified\"", at))
        tree.replace(at, 10, "\"Failing\"");
    // Takes a copy of the text, so the edits must be finished before this line. Each call decodes
    // that copy afresh.
    const RegistrySource failing = [tree] { return host::decodeIORegistryJson(tree); };
    const RegistrySource empty = [] { return host::IORegistry(); };
    // The two native readers get an empty registry and no client, so they find nothing to read.
    // The edited tree goes to the driver telemetry and to the engine itself, which leaves the
    // system's status as the only verdict on the internal disks.
    const SmartDiagnosticsEngine engine(pelorin::FastDiskDiscoveryService(),
                                        NativeNVMeExtendedReader(empty, [] { return nullptr; }),
                                        NativeATASmartReader(empty, [] { return nullptr; }),
                                        KernelDriverTelemetryReader(failing), PartitionHealthInspector(), failing,
                                        std::make_shared<ToolsWithoutSmartctl>());
    const auto reports = engine.inspectAllDrives(SmartMonitorSettings());
    // With both internal disks failing, neither outranks the other, and they fall back to the
    // order of their identifiers. In the unedited machine disk1 came first.
    ASSERT_EQ(idsOf(reports), (std::vector<std::string>{"disk0", "disk1", "disk3"}));

    for (const auto& report : {reports[0], reports[1]}) {
        EXPECT_EQ(report.smartSource, SmartTelemetrySource::diskutilBasic);
        EXPECT_EQ(report.smartStatusRaw, "Failing");
        EXPECT_EQ(report.healthGrade, DriveHealthGrade::critical);  // graded again by the enrichment
        const auto& alerts = report.earlyFailureWarnings;
        EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(),
                                [](const auto& alert) { return alert.id == "diskutil-smart-failing"; }));
        // These disks already have a status to go by, so the tip to install a tool, given to the
        // USB disk below, must not appear here.
        EXPECT_TRUE(report.recommendationsEN.empty());
    }
    const auto& usb = reports[2];
    EXPECT_EQ(usb.smartSource, SmartTelemetrySource::unavailableUSBBridge);
    EXPECT_EQ(usb.smartStatusRaw, "Not Supported");
    // A disk whose state cannot be read must not be graded as if it were failing.
    EXPECT_FALSE(usb.healthGrade == DriveHealthGrade::critical || usb.healthGrade == DriveHealthGrade::failing);
    ASSERT_EQ(usb.recommendationsEN.size(), 2u);
    // The tip comes second, after another recommendation, and both languages must hold the same
    // number of entries.
    EXPECT_TRUE(usb.recommendationsEN[1].starts_with("Optional tip: Installing smartmontools"));
    EXPECT_EQ(usb.recommendationsTR.size(), 2u);
}

// A machine made by hand: whole disks with their bus, placement and system status, and the NVMe
// health logs its controllers give, each told apart by its temperature. smartctl is not installed.
struct HandMadeDisk {
    std::string id;
    std::string protocol;  // as DiskArbitration names it
    bool internal = true;
    // Each value is a temperature in °C. Empty means no controller names this disk; two values
    // mean two controllers do.
    std::vector<std::int64_t> nvmeLogs;  // logs of controllers tied to this disk, in registry order
};

// NVMe pages of the controllers by device name: a clean drive at the given temperature.
class NVMeLogsByDevice final : public host::NvmeSmartClient {
public:
    // The keys are the device names that inspectHandMade writes into the registry tree, so both
    // sides must use the same ones.
    explicit NVMeLogsByDevice(std::map<std::string, std::int64_t> celsius) : celsius_(std::move(celsius)) {}
    // The lookup throws for a device name that is not in the map, so a mismatch with the tree
    // cannot pass as a drive without a log.
    std::unique_ptr<host::NvmeSmartDevice> open(const host::IORegistryEntry& service) override {
        class Device final : public host::NvmeSmartDevice {
        public:
            explicit Device(std::int64_t celsius) : kelvin_(celsius + 273) {}
            bool readSmartLog(host::SmartPage& page) override {
                page.fill(0);
                // The NVMe health log holds the temperature in kelvins in bytes 1 and 2, low byte
                // first, then the spare left and its threshold. For 30 °C that is 303, or 0x12F:
                // byte 1 becomes 0x2F and byte 2 becomes 1. With the rest zero there is no
                // critical warning, no wear and no media error.
                page[1] = kelvin_ & 0xFF, page[2] = kelvin_ >> 8, page[3] = 100, page[4] = 10;
                return true;
            }
            // No identify page is given, so the disks have to be scored from the log alone.
            bool identifyController(host::NvmeIdentifyPage&) override { return false; }

        private:
            std::int64_t kelvin_;
        };
        return std::make_unique<Device>(celsius_.at(service.backingDevice));
    }

private:
    std::map<std::string, std::int64_t> celsius_;
};

// Turns the list into the inputs the engine needs and runs one pass over them. The second argument
// adds controllers whose registry entries name no disk, which leaves it to the engine to find an
// owner for their logs.
std::vector<DriveDiagnosticReport> inspectHandMade(const std::vector<HandMadeDisk>& disks,
                                                   const std::vector<std::int64_t>& unclaimedNVMeLogs = {}) {
    namespace key = host::DiskDescriptionKey;
    testsupport::ScopedEnv path("PATH", "/nonexistent");
    auto diskUtility = std::make_shared<ferrowtest::RecordingDiskUtility>();
    host::PlistArray entries, wholeDisks;
    std::map<std::string, host::DiskDescription> descriptions;
    std::vector<std::string> registryEntries;
    std::map<std::string, std::int64_t> nvmeCelsius;
    // The media entry is what ties a device to a disk, through its BSD name. It hangs under both
    // the block device and the NVMe controllers of a disk. Doubled braces are literal ones in a
    // format string.
    const auto media = [](const std::string& id) {
        return fmt::format(R"({{"class": "IOMedia", "name": "m", "properties": {{"BSD Name": "{}", "Whole": true}}}})",
                           id);
    };
    for (const auto& disk : disks) {
        entries.push_back(ferrowtest::plistDict({{"DeviceIdentifier", disk.id}}));
        wholeDisks.push_back(disk.id);
        // The protocol and the internal flag come from the list, as the tests vary them; the size
        // is the same for all disks and so cannot influence the order.
        descriptions[disk.id] = {{key::mediaWhole, true},
                                 {key::deviceProtocol, disk.protocol},
                                 {key::deviceInternal, disk.internal},
                                 {key::mediaName, "Disk " + disk.id},
                                 {key::mediaSize, std::int64_t{2'000'000'000'000}}};
        // Every disk gets a verified system status here, so one without an NVMe log still has
        // something to be scored from.
        registryEntries.push_back(fmt::format(
            R"({{"class": "IOBlockStorageDevice", "name": "{}", "properties": {{"SMART Status": "Verified"}},
                "children": [{}]}})",
            disk.id, media(disk.id)));
        for (const auto celsius : disk.nvmeLogs) {
            // The map's size before the insertion serves as the next number, which keeps names
            // unique across both loops. If disk2 has two logs and three are unclaimed, disk2 gets
            // nvme0 and nvme1, and the others nvme2 to nvme4.
            const auto device = fmt::format("nvme{}", nvmeCelsius.size());
            nvmeCelsius[device] = celsius;
            registryEntries.push_back(fmt::format(
                R"({{"class": "IONVMeBlockStorageDevice", "name": "n", "device": "{}",
                    "properties": {{"NVMe SMART Capable": true}}, "children": [{}]}})",
                device, media(disk.id)));
        }
    }
    // These entries have no children, hence no BSD name to match. They follow all the disks' own
    // entries in the tree, in the order given.
    for (const auto celsius : unclaimedNVMeLogs) {
        const auto device = fmt::format("nvme{}", nvmeCelsius.size());
        nvmeCelsius[device] = celsius;
        registryEntries.push_back(fmt::format(
            R"({{"class": "IONVMeBlockStorageDevice", "name": "n", "device": "{}",
                "properties": {{"NVMe SMART Capable": true}}}})",
            device));
    }
    // The scripted reply to the disk listing. Its identifiers must be those of the descriptions
    // and of the tree, which is why all three are filled in the same loop.
    diskUtility->answer("list -plist",
                        ferrowtest::plistDict({{"AllDisksAndPartitions", entries}, {"WholeDisks", wholeDisks}}));
    const std::string tree = fmt::format(R"({{"class": "IORegistryEntry", "name": "Root", "children": [{}]}})",
                                         fmt::join(registryEntries, ","));
    const RegistrySource registry = [tree] { return host::decodeIORegistryJson(tree); };
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    // Keeps smartctl out through the runner as well, so the search path is not the only thing that
    // hides it.
    tools->missingTools.insert("smartctl");

    // The functions passed in hold copies of the maps and the tree, so each call can build a fresh
    // object from them. The ATA reader gets no client, which leaves the NVMe logs and the system
    // status as sources.
    const SmartDiagnosticsEngine engine(
        pelorin::FastDiskDiscoveryService(
            diskUtility, [descriptions] { return std::make_unique<testsupport::DescribedDisks>(descriptions); },
            host::makeVolumeInfoSource()),
        NativeNVMeExtendedReader(registry, [nvmeCelsius] { return std::make_unique<NVMeLogsByDevice>(nvmeCelsius); }),
        NativeATASmartReader(registry, [] { return nullptr; }), KernelDriverTelemetryReader(registry),
        PartitionHealthInspector(), registry, tools);
    return engine.inspectAllDrives(SmartMonitorSettings());
}

// Which NVMe log a disk was scored from (its temperature), or nothing for a report of another source.
std::optional<std::int64_t> nvmeLogOf(const DriveDiagnosticReport& report) {
    // An absent value stays distinct from any temperature, so the test can demand that a disk got
    // no log.
    if (!report.nvmeTelemetry) return std::nullopt;
    return report.nvmeTelemetry->compositeTempCelsius;
}

TEST(InspectionPass, NVMeLogsGoToTheirDisksAndUnclaimedOnesToInternalAppleDisksInOrder) {
    // Disk3 is an Apple disk but external, and disk4 is internal but on SATA; each misses one of
    // the two conditions for an unclaimed log. Disk2 has logs of its own. That leaves disk0 and
    // disk1 for 41 and 42, and nobody for 43.
    const auto reports = inspectHandMade(
        {{"disk0", "Apple Fabric", true, {}},
         {"disk1", "Apple Fabric", true, {}},
         {"disk2", "PCI-Express", true, {30, 35}},
         {"disk3", "Apple Fabric", false, {}},
         {"disk4", "SATA", true, {}}},
        {41, 42, 43});
    std::map<std::string, std::optional<std::int64_t>> logs;
    // Disks without a log are entered too, so the comparison also shows that all five were
    // reported.
    for (const auto& report : reports) logs[report.id] = nvmeLogOf(report);
    // The later log of a disk named twice; the unclaimed logs in order to the internal Apple disks
    // only, the one left over dropped.
    const std::map<std::string, std::optional<std::int64_t>> expected{
        {"disk0", 41}, {"disk1", 42}, {"disk2", 35}, {"disk3", std::nullopt}, {"disk4", std::nullopt}};
    EXPECT_EQ(logs, expected);
}

TEST(InspectionPass, HealthyReportsPutInternalDisksFirstThenIdentifiersInNaturalOrder) {
    struct Case {
        const char* name;
        std::vector<HandMadeDisk> disks;
        std::vector<std::string> order;
    };
    // The disks are listed out of the expected order in each case, so a pass that merely kept the
    // given order would fail. Compared as plain text, disk10 would come before disk2 and disk9.
    const std::vector<Case> cases{
        {"internal before external", {{"disk2", "USB", false, {}}, {"disk10", "SATA", true, {}}}, {"disk10", "disk2"}},
        {"digits compare as numbers", {{"disk10", "USB", false, {}}, {"disk2", "USB", false, {}}}, {"disk2", "disk10"}},
        {"internal ones too",
         {{"disk10", "SATA", true, {}}, {"disk9", "SATA", true, {}}, {"disk11", "USB", false, {}}},
         {"disk9", "disk10", "disk11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reports = inspectHandMade(c.disks);
        EXPECT_EQ(idsOf(reports), c.order);
        // Equal scores and grades throughout mean that health cannot decide the order, which
        // leaves placement and identifier.
        for (const auto& report : reports) {
            // The system's verified status alone scores 95.
            EXPECT_EQ(report.smartSource, SmartTelemetrySource::diskutilBasic) << report.id;
            EXPECT_EQ(report.healthScore, 95) << report.id;
            EXPECT_EQ(report.healthGrade, DriveHealthGrade::excellent) << report.id;
        }
    }
}

}  // namespace
