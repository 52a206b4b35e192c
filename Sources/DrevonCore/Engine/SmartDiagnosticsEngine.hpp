#pragma once
// The diagnostics engine: lists the machine's disks, reads every telemetry source once per pass and
// turns what the readers gather about each physical disk into a scored, explained drive report.
// The scoring members are pure functions of their inputs (plus the clock for a report's sampling
// time); they keep no state and never throw.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/ATASmartKnowledgeBase.hpp"
#include "DrevonCore/Engine/ExternalToolRunner.hpp"
#include "DrevonCore/Engine/KeptDiskListing.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"
#include "DrevonCore/Engine/PartitionHealthInspector.hpp"
#include "DrevonCore/Engine/RegistryLookup.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/Bundle.hpp"
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"

namespace drevon {

class SmartDiagnosticsEngine {
public:
    // ---- Inspection ----

    // The discovery, readers, registry and tools of this process's machine.
    SmartDiagnosticsEngine();
    SmartDiagnosticsEngine(pelorin::FastDiskDiscoveryService discoveryService, NativeNVMeExtendedReader nvmeReader,
                           NativeATASmartReader ataReader, KernelDriverTelemetryReader kernelReader,
                           PartitionHealthInspector partitionInspector, RegistrySource registry,
                           std::shared_ptr<const ExternalToolRunner> tools);

    // One scored report per physical disk: drives at risk first, then internal ones, then by
    // identifier in natural order. Every source is read afresh; never fails.
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings& settings) const;

    // The drives' reports and, from the same look at the disks, the disks attached that are no physical
    // drive (disk images and loop devices, synthesized containers): what the kernel logs for those says
    // nothing about a drive.
    struct MachineInspection {
        std::vector<DriveDiagnosticReport> drives;
        std::set<std::string> nonPhysicalDiskIDs;
    };
    MachineInspection inspectMachine(const SmartMonitorSettings& settings) const;

    // Every disk of the disk list, disk images included, the physical ones as the reports describe them (the
    // volumes of their containers added): no drive is read. For a caller that needs a disk's volumes and
    // nothing of its health.
    std::vector<ferrow::PhysicalDiskInfo> listedDisks() const;

    // ---- Disk metadata, smartctl and medium ----

    // What the registry says about one whole disk.
    struct DiskutilWholeDiskMeta {
        std::string smartStatus;
        bool solidState = false;
        bool rotational = false;  // a "Medium Type" of spinning media
        std::string firmware;
        std::string serial;
        DriveHardwareCapabilities capabilities = defaultCapabilities();

        static DriveHardwareCapabilities defaultCapabilities();
    };

    // The media entry of `bsdName` and its nine nearest ancestors; defaults when there is no entry.
    static DiskutilWholeDiskMeta readDiskutilMetadata(const host::IORegistry& registry, std::string_view bsdName);

    // The volumes of synthesized APFS containers, keyed by the physical disk that stores them (a
    // container with two stores on one disk lists its volumes twice). Empty when the disk list
    // cannot be had.
    static std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> mapSynthesizedVolumes(
        const ExternalToolRunner& tools, const std::vector<ferrow::PhysicalDiskInfo>& allDisks);
    // The same from a disk list already run.
    static std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> mapSynthesizedVolumes(
        const vyra::VyraProcessResult& listing, const std::vector<ferrow::PhysicalDiskInfo>& allDisks);

    // The smartctl to run, when one is installed.
    static std::optional<std::filesystem::path> locateSmartctl();
    // What the user runs to install smartctl, as the tips and the studio's hint name it.
    static constexpr std::string_view smartctlInstallCommand = "sudo apt install smartmontools";
    // The bundle's own smartctl is the stand-in that runs the installed one, so a find inside `bundle`
    // is no smartctl.
    static std::optional<std::filesystem::path> locateSmartctl(
        const ExternalToolRunner& tools, const std::optional<host::Bundle>& bundle = host::Bundle::main());

    // smartctl's JSON for the disk: plain first, then through the SAT pass-through where the disk's
    // interconnect (the registry's "Physical Interconnect"; empty when unknown) can carry ATA commands;
    // nothing when no run prints a JSON object with S.M.A.R.T. content.
    static std::optional<std::vector<std::uint8_t>> runSmartctlJSON(const ExternalToolRunner& tools,
                                                                    const std::filesystem::path& executable,
                                                                    std::string_view bsdName,
                                                                    std::string_view interconnect = {});

    // The medium of a disk read without S.M.A.R.T. data, from its bus, its names and what the
    // registry says (`registryMedium`); `unknown` when none of them tells.
    static DriveMediumKind detectMediumKind(const ferrow::PhysicalDiskInfo& disk,
                                            std::optional<DriveMediumKind> registryMedium);

    // ---- Scoring ----
    // Daily writes in decimal gigabytes per powered-on day; remaining life in days (at most 3650).
    struct LifespanEstimate {
        std::optional<double> dailyWriteGB;
        std::optional<std::int64_t> remainingDays;
    };

    // Scores the SMART / Health log of an NVMe controller.
    static DriveDiagnosticReport evaluateNVMeReport(const ferrow::PhysicalDiskInfo& disk,
                                                    const NVMeExtendedTelemetry& nvme,
                                                    const std::string& smartStatusRaw,
                                                    std::optional<bool> trimSupported,
                                                    const SmartMonitorSettings& settings);

    // Scores a reading in smartctl's JSON shape: an NVMe drive's health log by the NVMe rules, ATA
    // attributes by the ATA rules. Nothing when the bytes are not a JSON object, when an NVMe log
    // lacks the fields its verdict rests on, or when there are neither attributes nor an overall
    // status. `registryMedium` is what the registry says the medium is, for a native-bus disk whose
    // reading neither gives a rotation rate nor shows wear.
    static std::optional<DriveDiagnosticReport> parseSmartctlJSON(
        const std::vector<std::uint8_t>& data, const ferrow::PhysicalDiskInfo& disk,
        const SmartMonitorSettings& settings, std::optional<DriveMediumKind> registryMedium = std::nullopt);

    // Lets the kernel, USB, container and hardware facts of the disk change the report; a report
    // without a health score gets one estimated from those facts.
    static DriveDiagnosticReport enrichWithKernelAndBridgeTelemetry(
        const DriveDiagnosticReport& report, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
        const std::optional<USBBridgeTelemetry>& usbBridge,
        const std::optional<PartitionContainerHealth>& partitionHealth,
        const std::optional<DriveHardwareCapabilities>& hardwareCapabilities);

    // Merges the verdict of a surface scan of the drive into its report; an alert of bad blocks advises cloning
    // with the tool `rescueTools` names.
    static DriveDiagnosticReport applySurfaceScanVerdict(const RescueToolsFound& rescueTools,
                                                         const DriveDiagnosticReport& report,
                                                         const SurfaceScanSummary& summary);

    static LifespanEstimate estimateRemainingLifespan(std::optional<std::int64_t> wearPercent,
                                                      std::optional<std::uint64_t> powerOnHours,
                                                      std::optional<double> totalBytesWritten);

    // Always the short Turkish form: "5 saat", "50 s (2g 2s)", "10000 s (1.1 yıl)".
    static std::string formatPowerOnHours(std::uint64_t hours);

private:
    DriveDiagnosticReport buildReport(const ferrow::PhysicalDiskInfo& disk, const DiskutilWholeDiskMeta& diskutilMeta,
                                      const std::optional<NVMeExtendedTelemetry>& nvme,
                                      const std::optional<NativeATASmartReader::RawATASmartSnapshot>& ataSnapshot,
                                      const std::optional<KernelDriverTelemetry>& kernelTelemetry,
                                      const std::optional<USBBridgeTelemetry>& usbBridge,
                                      const std::optional<PartitionContainerHealth>& partitionHealth,
                                      const std::optional<std::filesystem::path>& smartctlURL,
                                      const SmartMonitorSettings& settings) const;
    DriveDiagnosticReport buildStatusOnlyReport(const ferrow::PhysicalDiskInfo& disk,
                                                const DiskutilWholeDiskMeta& diskutilMeta, bool smartctlFound) const;

    // The texts and category of attribute `id` on the drive named `modelName`.
    static ATAAttributeMeta ataAttributeKnowledge(std::int64_t id, std::string_view fallbackName,
                                                  std::string_view modelName);
    static std::vector<SmartAttributeItem> buildKernelAndUSBDiagnosticAttributes(
        DriveMediumKind mediumKind, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
        const std::optional<USBBridgeTelemetry>& usbBridge,
        const std::optional<DriveHardwareCapabilities>& hardwareCapabilities);

    explicit SmartDiagnosticsEngine(std::shared_ptr<const KeptDiskListing> listing);

    // The volumes of the synthesized containers by the physical disk that holds them, from the disk list the
    // discovery of `allDisks` ran when it was kept.
    std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> synthesizedVolumes(
        const std::vector<ferrow::PhysicalDiskInfo>& allDisks) const;

    pelorin::FastDiskDiscoveryService discoveryService_;
    NativeNVMeExtendedReader nvmeReader_;
    NativeATASmartReader ataReader_;
    KernelDriverTelemetryReader kernelReader_;
    PartitionHealthInspector partitionInspector_;
    RegistrySource registry_;
    std::shared_ptr<const ExternalToolRunner> tools_;
    // The disk list the discovery ran, when the discovery's tool keeps it (this process's machine).
    std::shared_ptr<const KeptDiskListing> listing_;
};

}  // namespace drevon
