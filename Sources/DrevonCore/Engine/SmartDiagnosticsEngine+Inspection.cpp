// One inspection pass: the disk list, every telemetry source read once, one report per physical
// disk from the best source that answers, and the order the interface shows them in.

#include <algorithm>
#include <chrono>
#include <deque>

#include <fmt/format.h>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/LocalizedCompare.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

// The alert for a disk whose status text says "failing". The initialisers are positional, with the
// English string before its Turkish twin, so two swapped strings would still compile and only show
// up as text in the wrong language. The drive ID is used only to pick the tool named in the two
// closing advice sentences.
FailurePredictionAlert systemReportsFailingAlert(const std::string& driveID) {
    const auto tool = rescueCloneTool(driveID);
    return FailurePredictionAlert{
        "diskutil-smart-failing",
        SmartAttributeSeverity::critical,
        "macOS Reports S.M.A.R.T. Hardware Failure!",
        "macOS S.M.A.R.T. Donanım Arızası Bildiriyor!",
        "The drive controller flagged an imminent hardware failure via macOS Disk Management.",
        "Disk denetleyicisi macOS üzerinden yakın donanım arızası sinyali verdi.",
        fmt::format("Stop writing immediately and recover/back up important files {}.", tool.en),
        fmt::format("Hemen yazmayı bırakın ve önemli dosyalarınızı {} kurtarın/yedekleyin.", tool.tr),
        true};
}

constexpr std::string_view kEnclosureEN =
    "This USB enclosure does not expose native macOS S.M.A.R.T. pass-through. Drevon is actively monitoring macOS "
    "kernel I/O error/retry counters and USB link speed — you can also run a full Read-Only Bad-Sector Surface Scan "
    "or Fake-Capacity Verification right now.";
constexpr std::string_view kEnclosureTR =
    "Bu USB disk kutusu macOS'a yerel S.M.A.R.T. geçişi (SAT) açmıyor. Drevon çekirdek I/O hata/tekrar sayaçları ile "
    "USB hızını canlı izliyor — ayrıca hemen Salt-Okunur Bozuk Sektör Yüzey Taraması veya Kapasite Bütünlüğü Testi "
    "yapabilirsiniz.";
// The `{}` in this tip and in its Turkish twin is filled with smartctlInstallCommand through
// fmt::runtime, so the compiler does not check it. Each text needs to keep its single placeholder:
// a second one would make fmt::format throw when the report is built.
constexpr std::string_view kSmartmontoolsTipEN =
    "Optional tip: Installing smartmontools (`{}`) unlocks SAT S.M.A.R.T. telemetry on many external USB-SATA bridges "
    "automatically.";
constexpr std::string_view kSmartmontoolsTipTR =
    "İsteğe bağlı ipucu: `{}` kurarsanız birçok harici USB-SATA kutusunda tam S.M.A.R.T. sensörleri otomatik olarak "
    "açılır.";
constexpr std::string_view kVerifiedEN =
    "macOS S.M.A.R.T. status is Verified. Run a Quick Zone Surface Scan periodically to detect slow sectors early.";
constexpr std::string_view kVerifiedTR =
    "macOS S.M.A.R.T. durumu Doğrulandı. Yavaşlayan sektörleri erkenden görmek için belirli aralıklarla Hızlı Bölge "
    "Yüzey Testi çalıştırın.";

// Synthesized APFS containers and disk images get no report of their own. The volumes of a
// container still reach the user, because mergedDisk adds them to the disk that stores them.
bool isPhysical(const ferrow::PhysicalDiskInfo& disk) { return !disk.isDiskImage && !disk.isVirtualAPFSContainer; }

// Takes the first flagged volume in list order and gives nothing when no volume is flagged; the
// container inspection receives the result either way.
std::optional<std::string> bootVolumeID(const std::vector<ferrow::PhysicalDiskInfo>& disks) {
    for (const auto& disk : disks) {
        for (const auto& volume : disk.volumes) {
            if (volume.isBootVolume) return volume.id;
        }
    }
    return std::nullopt;
}

// The disk with the synthesized containers' volumes added once each, the boot flag they imply and
// a size that is never negative.
ferrow::PhysicalDiskInfo mergedDisk(const ferrow::PhysicalDiskInfo& disk,
                                    const std::map<std::string, std::vector<ferrow::DiskVolumeInfo>>& synthesized) {
    auto volumes = disk.volumes;
    if (const auto found = synthesized.find(disk.id); found != synthesized.end()) {
        for (const auto& volume : found->second) {
            // The check runs against the growing list, so it also drops repeats within the
            // synthesized volumes. A container with two stores on one disk is mapped to that disk
            // twice, and only the first copy of each volume is kept here.
            const bool known = std::any_of(volumes.begin(), volumes.end(),
                                           [&](const auto& existing) { return existing.id == volume.id; });
            if (!known) volumes.push_back(volume);
        }
    }
    // Has to look at the merged list: when the system volume lives in a synthesized container, the
    // physical disk's own volumes do not show it.
    const bool holdsBoot = disk.containsBootVolume ||
                           std::any_of(volumes.begin(), volumes.end(), [](const auto& v) { return v.isBootVolume; });
    return ferrow::PhysicalDiskInfo(disk.id, disk.mediaName, disk.deviceModel, std::max<std::int64_t>(disk.sizeBytes, 0),
                                    disk.isInternal, disk.isRemovable, disk.isEjectable, disk.isDiskImage,
                                    disk.isVirtualAPFSContainer, holdsBoot, disk.busProtocol, disk.partitionScheme,
                                    disk.smartStatusText, std::move(volumes));
}

// Returns a copy of the entry, or nothing for an unknown key. Unlike operator[], it works on a
// const map and adds no empty entry, so a missing disk stays distinguishable from one with blank
// telemetry.
template <class Map>
std::optional<typename Map::mapped_type> lookup(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// Solid state wins if both flags are set, which can happen because readAncestor collects them from
// several registry entries. An empty result means the registry gave no medium, and
// detectMediumKind then relies on bus, names and size.
std::optional<DriveMediumKind> registryMedium(const SmartDiagnosticsEngine::DiskutilWholeDiskMeta& meta) {
    if (meta.solidState) return DriveMediumKind::sataSSD;
    if (meta.rotational) return DriveMediumKind::hdd;
    return std::nullopt;
}

// Compares by critical risk, then internal before external, then ID. Each level decides only when
// the two sides differ, so equal reports give false both ways, as the sort requires of its
// comparator.
bool comesFirst(const DriveDiagnosticReport& a, const DriveDiagnosticReport& b) {
    if (a.hasCriticalRisk() != b.hasCriticalRisk()) return a.hasCriticalRisk();
    if (a.physicalDisk.isInternal != b.physicalDisk.isInternal) return a.physicalDisk.isInternal;
    return host::localizedStandardCompare(a.id, b.id) < 0;
}

}  // namespace

SmartDiagnosticsEngine::SmartDiagnosticsEngine()
    : SmartDiagnosticsEngine(std::make_shared<const KeptDiskListing>(ferrow::DiskUtilityTool::system())) {}

// The discovery service and listing_ share one KeptDiskListing, which is how synthesizedVolumes
// can reuse the disk list that the scan ran. The argument is copied into the service first and
// moved into listing_ only in the body; moving it earlier would leave one of the two with a null
// pointer.
SmartDiagnosticsEngine::SmartDiagnosticsEngine(std::shared_ptr<const KeptDiskListing> listing)
    : SmartDiagnosticsEngine(pelorin::FastDiskDiscoveryService(listing, host::createDiskArbitrationSession,
                                                               host::makeVolumeInfoSource()),
                             NativeNVMeExtendedReader(), NativeATASmartReader(), KernelDriverTelemetryReader(),
                             PartitionHealthInspector(), host::readIORegistry, ExternalToolRunner::system()) {
    listing_ = std::move(listing);
}

// Takes every source from outside and does not set listing_. With a null listing_,
// synthesizedVolumes runs diskutil through tools_ instead, so the tools given here have to be able
// to answer that call.
SmartDiagnosticsEngine::SmartDiagnosticsEngine(pelorin::FastDiskDiscoveryService discoveryService,
                                               NativeNVMeExtendedReader nvmeReader, NativeATASmartReader ataReader,
                                               KernelDriverTelemetryReader kernelReader,
                                               PartitionHealthInspector partitionInspector, RegistrySource registry,
                                               std::shared_ptr<const ExternalToolRunner> tools)
    : discoveryService_(std::move(discoveryService)),
      nvmeReader_(std::move(nvmeReader)),
      ataReader_(std::move(ataReader)),
      kernelReader_(std::move(kernelReader)),
      partitionInspector_(std::move(partitionInspector)),
      registry_(std::move(registry)),
      tools_(std::move(tools)) {}

std::vector<DriveDiagnosticReport> SmartDiagnosticsEngine::inspectAllDrives(const SmartMonitorSettings& settings) const {
    return inspectMachine(settings).drives;
}

SmartDiagnosticsEngine::MachineInspection SmartDiagnosticsEngine::inspectMachine(
    const SmartMonitorSettings& settings) const {
    // The scan comes first because later steps build on it: the boot volume ID is taken from its
    // result, and synthesizedVolumes asks for the listing it kept.
    const auto allDisks = discoveryService_.scanAllDisks();

    // These sources are read for the whole machine before the loop, so a further disk costs only
    // map lookups. The exception is smartctl: it is only located here and is run per disk in
    // buildReport, when the native readers have nothing.
    const auto nvmeRecords = nvmeReader_.readAllNVMeTelemetry();
    const auto ataSnapshots = ataReader_.readAllATASmartSnapshots();
    const auto kernel = kernelReader_.readAllDriverAndBridgeTelemetry();
    const auto containers = partitionInspector_.inspectAllContainers(bootVolumeID(allDisks));
    const auto smartctl = locateSmartctl(*tools_);

    std::map<std::string, NVMeExtendedTelemetry> nvmeByDisk;
    std::deque<NVMeExtendedTelemetry> unclaimedNVMe;
    // Records that name their disk are keyed by that name, a later record replacing an earlier one
    // with the same name. Records without a name wait in reading order until the loop finds a disk
    // that may claim them.
    for (const auto& record : nvmeRecords) {
        if (record.bsdName) {
            nvmeByDisk.insert_or_assign(*record.bsdName, record);
        } else {
            unclaimedNVMe.push_back(record);
        }
    }
    const auto synthesized = synthesizedVolumes(allDisks);
    const auto registry = registry_();

    MachineInspection inspection;
    auto& reports = inspection.drives;
    for (const auto& discovered : allDisks) {
        if (!isPhysical(discovered)) {
            // Skipped disks are still recorded by ID, so the caller can tell a disk that was left
            // out on purpose from one that was not found.
            inspection.nonPhysicalDiskIDs.insert(discovered.id);
            continue;
        }
        const auto disk = mergedDisk(discovered, synthesized);
        const auto meta = readDiskutilMetadata(registry, disk.id);
        auto nvme = lookup(nvmeByDisk, disk.id);
        // An internal Apple controller whose disk the registry did not name is the internal disk's.
        if (!nvme && disk.isInternal && disk.busProtocol == ferrow::DiskBusProtocol::appleFabric &&
            !unclaimedNVMe.empty()) {
            // Taking the record off the queue ties it to one disk. With one unnamed record and two
            // matching disks, the first in scan order gets it and the second moves on to the next
            // source.
            nvme = unclaimedNVMe.front();
            unclaimedNVMe.pop_front();
        }
        reports.push_back(buildReport(disk, meta, nvme, lookup(ataSnapshots, disk.id), lookup(kernel.drivers, disk.id),
                                      lookup(kernel.usbBridges, disk.id), lookup(containers, disk.id), smartctl,
                                      settings));
    }
    // Reports that comesFirst cannot separate keep the order in which the scan found the disks.
    std::stable_sort(reports.begin(), reports.end(), comesFirst);
    return inspection;
}

// The disk list without telemetry. Physical disks are merged as in inspectMachine, but images and
// synthesized containers stay in the list unchanged instead of being dropped.
std::vector<ferrow::PhysicalDiskInfo> SmartDiagnosticsEngine::listedDisks() const {
    auto disks = discoveryService_.scanAllDisks();
    const auto synthesized = synthesizedVolumes(disks);
    for (auto& disk : disks) {
        // Overwriting the elements in place does not disturb the map, which holds its own copies
        // of the volumes and not references into this list.
        if (isPhysical(disk)) disk = mergedDisk(disk, synthesized);
    }
    return disks;
}

std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> SmartDiagnosticsEngine::synthesizedVolumes(
    const std::vector<ferrow::PhysicalDiskInfo>& allDisks) const {
    // The containers are read from the disk list the discovery ran, when it kept one.
    const auto listed = listing_ ? listing_->takeListing() : std::nullopt;
    // Without a kept listing, diskutil is run once more. Both overloads end in the same parser, so
    // the mapping follows the same rules either way.
    return listed ? mapSynthesizedVolumes(*listed, allDisks) : mapSynthesizedVolumes(*tools_, allDisks);
}

// Tries the sources in a fixed order: NVMe record, ATA snapshot, smartctl, then the bare status
// text. Each step runs only while report is still empty, so a source that yields no report hands
// over to the next one, and results from two sources are not mixed.
DriveDiagnosticReport SmartDiagnosticsEngine::buildReport(
    const ferrow::PhysicalDiskInfo& disk, const DiskutilWholeDiskMeta& diskutilMeta,
    const std::optional<NVMeExtendedTelemetry>& nvme,
    const std::optional<NativeATASmartReader::RawATASmartSnapshot>& ataSnapshot,
    const std::optional<KernelDriverTelemetry>& kernelTelemetry, const std::optional<USBBridgeTelemetry>& usbBridge,
    const std::optional<PartitionContainerHealth>& partitionHealth,
    const std::optional<std::filesystem::path>& smartctlURL, const SmartMonitorSettings& settings) const {
    std::optional<DriveDiagnosticReport> report;
    if (nvme) {
        // The value has three states. A registry answer of false is kept, and only a missing
        // answer is replaced by true for a solid-state disk.
        auto trim = diskutilMeta.capabilities.supportsUnmapTrim;
        if (!trim && diskutilMeta.solidState) trim = true;
        report = evaluateNVMeReport(disk, *nvme, diskutilMeta.smartStatus.empty() ? "Verified" : diskutilMeta.smartStatus,
                                    trim, settings);
    }
    const auto medium = registryMedium(diskutilMeta);
    if (!report && ataSnapshot) {
        report = NativeATASmartReader::parseATASmartBinary(ataSnapshot->dataBytes, ataSnapshot->thresholdBytes,
                                                           ataSnapshot->thresholdExceeded, disk, settings, medium);
    }
    // Tried after the native sources because it starts an external process for the disk, up to two
    // when the first output is not accepted.
    if (!report && smartctlURL) {
        if (const auto json = runSmartctlJSON(*tools_, *smartctlURL, disk.id, diskutilMeta.capabilities.interconnect))
            report = parseSmartctlJSON(*json, disk, settings, medium);
    }
    // This step fills in a report for any disk left without one, which is what allows the
    // dereference below.
    if (!report) report = buildStatusOnlyReport(disk, diskutilMeta, smartctlURL.has_value());
    return enrichWithKernelAndBridgeTelemetry(*report, kernelTelemetry, usbBridge, partitionHealth,
                                              diskutilMeta.capabilities);
}

// Derives the report from the status text alone. "Failing" gives score 10 and the critical alert,
// "Verified" gives score 95, and any other text leaves the grade and both scores at the report's
// defaults. The match ignores case and accepts the word anywhere in the text.
DriveDiagnosticReport SmartDiagnosticsEngine::buildStatusOnlyReport(const ferrow::PhysicalDiskInfo& disk,
                                                                    const DiskutilWholeDiskMeta& diskutilMeta,
                                                                    bool smartctlFound) const {
    const std::string& status = diskutilMeta.smartStatus;
    const std::string lowered = host::lowercased(status);
    // A USB disk counts as a bare enclosure only if its status is missing or says "not supported".
    // A USB disk that reports "Verified" therefore gets the ordinary advice below.
    const bool bareUSBEnclosure = disk.busProtocol == ferrow::DiskBusProtocol::usb &&
                                  (status.empty() || lowered.find("not supported") != std::string::npos);

    DriveDiagnosticReport report;
    if (lowered.find("failing") != std::string::npos) {
        report.healthScore = 10;
        report.performanceScore = 40;
        report.healthGrade = DriveHealthGrade::failing;
        report.earlyFailureWarnings.push_back(systemReportsFailingAlert(disk.id));
    } else if (lowered.find("verified") != std::string::npos) {
        report.healthScore = 95;
        report.performanceScore = 100;
        report.healthGrade = DriveHealthGrade::excellent;
    }

    report.smartSource = SmartTelemetrySource::diskutilBasic;
    // The branches exclude one another, so a report gets the enclosure advice, the note about a
    // busy channel, or the periodic-scan tip, but no combination of them.
    if (bareUSBEnclosure) {
        report.smartSource = SmartTelemetrySource::unavailableUSBBridge;
        report.recommendationsEN.emplace_back(kEnclosureEN);
        report.recommendationsTR.emplace_back(kEnclosureTR);
        // With smartctl found, buildReport has already tried it on this disk without getting a
        // report, so advice to install it would be pointless.
        if (!smartctlFound) {
            report.recommendationsEN.push_back(fmt::format(fmt::runtime(kSmartmontoolsTipEN), smartctlInstallCommand));
            report.recommendationsTR.push_back(fmt::format(fmt::runtime(kSmartmontoolsTipTR), smartctlInstallCommand));
        }
    } else if (const auto holder = disk.busProtocol == ferrow::DiskBusProtocol::appleFabric && disk.isInternal
                                       ? nvmeReader_.currentNVMeSmartClientHolder()
                                       : std::nullopt) {
        // Control gets here only after no telemetry source produced a report. For an internal
        // Apple Fabric disk, a process holding the channel explains that gap, so it is named in
        // the advice.
        report.recommendationsEN.push_back("Another running process (" + *holder +
                                           ") is currently holding macOS's exclusive NVMe SMART channel. Close or "
                                           "update that app and click Refresh to read live NVMe sensors.");
        report.recommendationsTR.push_back("Başka bir çalışan süreç (" + *holder +
                                           ") macOS'un tek kanallı NVMe SMART arayüzünü meşgul ediyor. İlgili "
                                           "uygulamayı kapatıp veya güncelleyip Yenile'ye tıklayarak canlı NVMe "
                                           "sensörlerini okuyabilirsiniz.");
    } else if (report.healthGrade != DriveHealthGrade::failing && report.healthGrade != DriveHealthGrade::unknown) {
        report.recommendationsEN.emplace_back(kVerifiedEN);
        report.recommendationsTR.emplace_back(kVerifiedTR);
    }

    report.id = disk.id;
    report.physicalDisk = disk;
    report.mediumKind = detectMediumKind(disk, registryMedium(diskutilMeta));
    report.firmwareRevision = diskutilMeta.firmware;
    report.serialNumber = diskutilMeta.serial;
    report.trimSupported = diskutilMeta.capabilities.supportsUnmapTrim;
    // An empty status is shown as "Not Supported", while any other text is passed on exactly as
    // the registry spelled it.
    report.smartStatusRaw = status.empty() ? "Not Supported" : status;
    report.sampledAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
