// Which source scores each disk of one pass: the NVMe health log, then the native ATA pages, then
// smartctl, then the bare status; a later source is asked only when every earlier one has nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using namespace drevon;
using Source = SmartTelemetrySource;

// The registry, the ATA pages, the disk listing and the smartctl recordings are read from this one
// machine folder, so a name such as disk1 means the same disk to each source.
const std::string kMachine = "mac-mini-usb-ssd-failing-hdd";

// An NVMe controller whose media is disk0, healthy at 37 °C.
class OneNVMeDevice final : public host::NvmeSmartDevice {
public:
    bool readSmartLog(host::SmartPage& page) override {
        page.fill(0);
        // The temperature is little-endian kelvin in bytes 1 and 2: 310 is 0x0136, so byte 1 gets
        // 0x36 and byte 2 gets 0x01, and 310 - 273 gives 37 °C. Byte 3 is the available spare in
        // percent and byte 4 its threshold, so 100 against 10 reads as healthy. Byte 0, the
        // critical warning, stays zero.
        page[1] = 310 & 0xff, page[2] = 310 >> 8, page[3] = 100, page[4] = 10;
        return true;
    }
    // With no identify page to be had, the health log alone must be enough: the first case still
    // expects the NVMe source and its telemetry for disk0.
    bool identifyController(host::NvmeIdentifyPage&) override { return false; }
};

class OneNVMeClient final : public host::NvmeSmartClient {
public:
    std::unique_ptr<host::NvmeSmartDevice> open(const host::IORegistryEntry&) override {
        return std::make_unique<OneNVMeDevice>();
    }
};

// Without a controller the reader sees an empty registry and a null client, so it has nothing for
// disk0 and the ATA pages are next in line. With one, the log is tied to disk0 through the tree,
// where the whole media sits below the block storage device.
NativeNVMeExtendedReader nvmeReaderFor(bool disk0HasController) {
    if (!disk0HasController) return NativeNVMeExtendedReader([] { return host::IORegistry(); }, [] { return nullptr; });
    return NativeNVMeExtendedReader(
        [] {
            // This tree goes to the NVMe reader alone. The engine and the ATA reader keep the
            // recorded registry, where disk0 is a SATA SSD, so in the first case disk0 has both an
            // NVMe log and ATA pages and the order between them shows.
            return host::decodeIORegistryJson(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
              {"class": "IONVMeBlockStorageDevice", "name": "n", "device": "nvme0",
               "properties": {"NVMe SMART Capable": true},
               "children": [{"class": "IOBlockStorageDriver", "name": "d", "children": [
                 {"class": "IOMedia", "name": "m", "properties": {"BSD Name": "disk0", "Whole": true}}]}]}]})json");
        },
        [] { return std::make_unique<OneNVMeClient>(); });
}

// The recorded ATA pages, except that the named disks return a data page without attributes.
class BlankedDataPage final : public host::AtaSmartDevice {
public:
    explicit BlankedDataPage(std::unique_ptr<host::AtaSmartDevice> inner) : inner_(std::move(inner)) {}
    bool enableOperations(bool enable) override { return inner_->enableOperations(enable); }
    std::optional<bool> returnStatus() override { return inner_->returnStatus(); }
    // The comma expression clears the page only after the recorded read has succeeded, and then
    // yields true. A failed read stays failed, while a successful one hands back zeros, which hold
    // no attribute to score.
    bool readData(host::SmartPage& page) override { return inner_->readData(page) && (page.fill(0), true); }
    bool readThresholds(host::SmartPage& page) override { return inner_->readThresholds(page); }

private:
    std::unique_ptr<host::AtaSmartDevice> inner_;
};

class PartlyBlankedAtaClient final : public host::AtaSmartClient {
public:
    explicit PartlyBlankedAtaClient(std::set<std::string> blanked)
        : recorded_(host::makeFixtureAtaSmartClient(testsupport::machineFolder(kMachine))),
          blanked_(std::move(blanked)) {}
    std::unique_ptr<host::AtaSmartDevice> open(const host::IORegistryEntry& service) override {
        auto device = recorded_->open(service);
        // The names in blanked_ are compared with the entry's backingDevice, so they are plain
        // ones such as disk0. A null device is returned as it is, since there is nothing to wrap.
        if (!device || !blanked_.contains(service.backingDevice)) return device;
        return std::make_unique<BlankedDataPage>(std::move(device));
    }

private:
    std::unique_ptr<host::AtaSmartClient> recorded_;
    std::set<std::string> blanked_;
};

// smartctl answers from the machine's recordings for the listed disks only; the disk list is the
// recorded one, optionally with the boot container's store listed twice.
std::shared_ptr<drevonsamples::ScriptedToolRunner> toolsFor(std::optional<std::set<std::string>> smartctlAnswersFor,
                                                            bool storeListedTwice = false) {
    const auto machine = testsupport::machineFolder(kMachine);
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    std::string listing = host::readFileIfExists(machine / "diskutil/list.plist").value_or("");
    if (storeListedTwice) {
        // The tabs and line breaks must match the recorded plist exactly, or find() misses and the
        // expectation below reports it. Inserting the text before its first occurrence leaves two
        // identical store entries side by side.
        const std::string store =
            "<dict>\n\t\t\t\t\t<key>DeviceIdentifier</key>\n\t\t\t\t\t<string>disk0s2</string>\n\t\t\t\t</dict>";
        const auto at = listing.find(store);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) listing.insert(at, store + "\n\t\t\t\t");
    }
    tools->answer("diskutil list -plist", listing);
    // The optional has two ways to name no disk: nullopt marks smartctl as a missing tool, while
    // an empty set leaves it installed without a scripted answer.
    if (!smartctlAnswersFor) {
        tools->missingTools.insert("smartctl");
        return tools;
    }
    for (const auto& disk : *smartctlAnswersFor) {
        // Each listed disk can have a plain and a SAT recording: for disk3, disk3.json answers
        // "smartctl -a -j /dev/disk3" and disk3.sat.json answers the form with "-d sat". A
        // recording that does not exist leaves its command unscripted.
        for (const auto& [arguments, file] : {std::pair{"-a -j /dev/", ".json"}, {"-a -j -d sat /dev/", ".sat.json"}}) {
            if (const auto text = host::readFileIfExists(machine / "smartctl" / (disk + file)))
                tools->answer("smartctl " + std::string(arguments) + disk, *text, 0);
        }
    }
    return tools;
}

// The reports are keyed by id, here the disk name, so a test can ask for one disk whatever the
// discovery order was.
struct Pass {
    std::map<std::string, DriveDiagnosticReport> reports;
    std::vector<std::string> smartctlRuns;
};

Pass inspect(bool nvmeForDisk0, std::set<std::string> blankedATA, std::optional<std::set<std::string>> smartctl,
             bool storeListedTwice = false) {
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder(kMachine).string());
    // With no real directory on PATH, a tool installed on the test host cannot be found by name
    // and slip its own disks into the pass.
    testsupport::ScopedEnv path("PATH", "/nonexistent");
    const auto tools = toolsFor(std::move(smartctl), storeListedTwice);
    // The client factory keeps its own copy of the blanked set, so it can build a client more than
    // once. The engine shares the tool runner with this function, which reads the recorded runs
    // from it afterwards.
    const SmartDiagnosticsEngine engine(
        pelorin::FastDiskDiscoveryService(), nvmeReaderFor(nvmeForDisk0),
        NativeATASmartReader(host::readIORegistry,
                             [blankedATA] { return std::make_unique<PartlyBlankedAtaClient>(blankedATA); }),
        KernelDriverTelemetryReader(), PartitionHealthInspector(), host::readIORegistry, tools);
    Pass pass;
    for (auto& report : engine.inspectAllDrives(SmartMonitorSettings())) pass.reports[report.id] = report;
    for (const auto& run : tools->runs) {
        if (run.starts_with("smartctl ")) pass.smartctlRuns.push_back(run);
    }
    return pass;
}

TEST(InspectionSourcePrecedence, EachDiskTakesTheFirstSourceThatAnswers) {
    struct Case {
        const char* name;
        bool nvmeForDisk0;
        std::set<std::string> blankedATA;
        std::optional<std::set<std::string>> smartctlAnswersFor;
        std::map<std::string, Source> expected;  // disk0 SATA SSD, disk1 failing HDD, disk3 USB bridge
        std::vector<std::string> smartctlRuns;
    };
    // The expected runs prove that later sources are not asked early. In the first case smartctl
    // could answer for disk0 and disk1 but runs for disk3 only. In the second, disk0 is settled by
    // the plain form, while disk1 gets no answer, is tried again with "-d sat" and ends at the
    // bare status.
    const std::vector<Case> cases{
        {"every source answers",
         true,
         {},
         std::set<std::string>{"disk0", "disk1", "disk3"},
         {{"disk0", Source::nativeIOKitNVMe}, {"disk1", Source::nativeIOKitATA}, {"disk3", Source::smartctlJSON}},
         {"smartctl -a -j /dev/disk3", "smartctl -a -j -d sat /dev/disk3"}},
        {"ATA pages without attributes fall through to smartctl, then to the status",
         false,
         {"disk0", "disk1"},
         std::set<std::string>{"disk0", "disk3"},
         {{"disk0", Source::smartctlJSON}, {"disk1", Source::diskutilBasic}, {"disk3", Source::smartctlJSON}},
         {"smartctl -a -j /dev/disk0", "smartctl -a -j /dev/disk1", "smartctl -a -j -d sat /dev/disk1",
          "smartctl -a -j /dev/disk3", "smartctl -a -j -d sat /dev/disk3"}},
        {"no smartctl installed",
         false,
         {"disk0", "disk1"},
         std::nullopt,
         {{"disk0", Source::diskutilBasic}, {"disk1", Source::diskutilBasic}, {"disk3", Source::unavailableUSBBridge}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pass = inspect(c.nvmeForDisk0, c.blankedATA, c.smartctlAnswersFor);
        ASSERT_EQ(pass.reports.size(), c.expected.size());
        for (const auto& [disk, source] : c.expected) {
            SCOPED_TRACE(disk);
            const auto& report = pass.reports.at(disk);
            EXPECT_EQ(report.smartSource, source);
            EXPECT_EQ(report.nvmeTelemetry.has_value(), source == Source::nativeIOKitNVMe);
        }
        // Disks are visited in discovery order; what counts is which runs happen.
        auto runs = pass.smartctlRuns, expected = c.smartctlRuns;
        // Sorting both sides drops the order but keeps duplicates, so a command that runs twice
        // still fails the comparison.
        std::sort(runs.begin(), runs.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(runs, expected);
    }
}

TEST(InspectionSourcePrecedence, USBDiskWhoseReadFailsGetsNoInventedFacts) {
    // smartctl is installed but reads nothing through the bridge: neither the bridge's revision "0"
    // nor a missing rotation rate says anything about the SSD behind it.
    const auto unread = inspect(false, {}, std::set<std::string>{}).reports.at("disk3");
    EXPECT_EQ(unread.smartSource, Source::unavailableUSBBridge);
    EXPECT_EQ(unread.mediumKind, DriveMediumKind::unknown);
    EXPECT_EQ(unread.firmwareRevision, "");

    // The same bridge with its recordings in place gives real facts, which shows that the blanks
    // above come from the failed read and not from the disk. The report is copied out before the
    // temporary Pass is destroyed.
    const auto read = inspect(false, {}, std::set<std::string>{"disk3"}).reports.at("disk3");
    EXPECT_EQ(read.mediumKind, DriveMediumKind::sataSSD);
    EXPECT_EQ(read.firmwareRevision, "M3CR033");
}

TEST(InspectionSourcePrecedence, ContainerWithTwoStoresOnOneDiskAddsItsVolumesOnce) {
    const auto volumeIDs = [](bool storeListedTwice) {
        std::vector<std::string> ids;
        const auto pass = inspect(false, {}, std::set<std::string>{}, storeListedTwice);
        for (const auto& volume : pass.reports.at("disk0").physicalDisk.volumes) ids.push_back(volume.id);
        return ids;
    };
    const auto once = volumeIDs(false);
    // Without this check the comparison below could pass on two lists that both lack the
    // container's volumes.
    EXPECT_NE(std::find(once.begin(), once.end(), "disk2s1"), once.end());  // the boot container's volumes joined
    EXPECT_EQ(volumeIDs(true), once);
}

}  // namespace
