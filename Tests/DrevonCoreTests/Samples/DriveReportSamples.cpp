/*
 * Builds fixed drive-report values for tests out of smaller ones. fullReport joins the results of
 * internalDisk, nvmeTelemetry, ataAttribute and alert with literals of its own, and bareReport
 * takes that report and strips it down. No state is shared: each call builds a new value, which a
 * test may change freely. Facts such as the serial number, firmware, temperature and byte totals
 * are written out in more than one function, so an edit to one has to be repeated in the others.
 */
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

#include "HostPlatform/Iso8601.hpp"

namespace samples {

using namespace drevon;

// The severity comes straight from the caller and is not worked out from the numbers, so it can be
// set freely although the normalized value of 98 is far above the threshold of 10. The raw value
// 24 and its formatted text are separate literals and have to change together.
SmartAttributeItem ataAttribute(SmartAttributeSeverity severity) {
    return SmartAttributeItem{
        .id = "ata-5",
        .attributeID = 5,
        .code = "ID 005",
        .nameEN = "Reallocated Sectors Count",
        .nameTR = "Yeniden Atanan Sektör Sayısı",
        .category = SmartAttributeCategory::reliability,
        .rawValue = 24,
        .formattedValue = "24",
        .normalizedValue = 98,
        .worstValue = 98,
        .threshold = 10,
        .isPreFail = true,
        .severity = severity,
        .explanationEN = "Sectors moved to the spare area after read or write failures.",
        .explanationTR = "Okuma veya yazma hatalarından sonra yedek alana taşınan sektörler.",
        .remediationEN = "Back up the drive and watch whether the count grows.",
        .remediationTR = "Diski yedekleyin ve sayının artıp artmadığını izleyin.",
    };
}

// The 8 sectors are part of the text in both languages and are not read from a report's counters,
// so changing a counter does not change this alert.
FailurePredictionAlert alert(SmartAttributeSeverity severity) {
    return FailurePredictionAlert{
        .id = "ata-pending-sectors",
        .severity = severity,
        .titleEN = "8 sectors waiting to be remapped",
        .titleTR = "8 sektör yeniden atanmayı bekliyor",
        .detailEN = "The drive could not read these sectors.",
        .detailTR = "Disk bu sektörleri okuyamadı.",
        .actionEN = "Copy your data off this drive now; Pelorin can rescue what is unreadable.",
        .actionTR = "Verilerinizi hemen bu diskten kopyalayın; Pelorin okunamayanları kurtarabilir.",
        .suggestPelorin = true,
    };
}

// Arguments are positional, so two neighbouring numbers can be swapped without a compile error.
// Bytes read come before bytes written here, while fullReport names written first. Temperature 38,
// wear 3, 1'847 power cycles, 4'120 hours and 42 unsafe shutdowns repeat fullReport's top-level
// fields and must stay equal to them for the report to agree with itself. The date must be one the
// parser accepts, because the result is dereferenced directly.
NVMeExtendedTelemetry nvmeTelemetry() {
    return NVMeExtendedTelemetry("disk0", std::string("disk0"), "APPLE SSD AP1024Z", "0ba0147a2c3e4f01", "1161.100.",
                                 NVMeCriticalWarningFlags{0}, 38, {38, 41}, 100, 99, 3, 48'213'504'000'000.0,
                                 39'870'208'000'000.0, 912'334'005, 640'211'876, 3'412, 1'847, 4'120, 42, 0, 0, 0, 0,
                                 0, 0, *host::iso8601::parse("2026-12-14T04:27:34Z"));
}

ferrow::PhysicalDiskInfo internalDisk() {
    using ferrow::DiskBusProtocol;
    using ferrow::DiskFileSystemKind;
    // The volume sits on disk3 while the physical disk is disk0, as APFS volumes live on a
    // synthesized container disk with its own number. fullReport's partition section repeats both
    // names and the sizes 994'662'584'320 and 371'204'120'576, so edit them in both places.
    const ferrow::DiskVolumeInfo data("disk3s5", "disk3", "Data", "/System/Volumes/Data", "APFS", DiskFileSystemKind::apfs,
                                      994'662'584'320, 371'204'120'576, true, false, true, false, false, false, true,
                                      DiskBusProtocol::appleFabric, "5B1C2A6E-0F7D-4B0A-9C3E-2D8F1A7B6C5E",
                                      "APPLE SSD AP1024Z");
    // The bare true and false arguments depend on the constructor's order; a swapped pair would
    // still compile.
    return ferrow::PhysicalDiskInfo("disk0", "APPLE SSD AP1024Z Media", "APPLE SSD AP1024Z", 1'000'555'581'440, true,
                                    false, false, false, false, true, DiskBusProtocol::appleFabric,
                                    "GUID_partition_scheme", "Verified", {data});
}

// Sections are filled to give tests something to read, not to describe one real machine: the disk
// is on Apple Fabric and yet has a USB bridge. Designated initializers must follow the order in
// which the struct declares its members, so a new field goes in at its declared place, and an
// optional one also needs a reset in bareReport. supportsWriteBarrier is left empty even here.
DriveDiagnosticReport fullReport() {
    // Some figures follow from others. 4'120 hours are about 171.67 days, and 39'870'208'000'000
    // bytes written over that time give the 232.25 GB a day. The kernel read time is 18'220'411
    // operations at 150'000 ns each, the write time 9'102'336 at 200'000 ns. Change a count or
    // total together with its partner.
    return DriveDiagnosticReport{
        .id = "disk0",
        .physicalDisk = internalDisk(),
        .mediumKind = DriveMediumKind::nvmeSSD,
        .firmwareRevision = "1161.100.",
        .serialNumber = "0ba0147a2c3e4f01",
        .trimSupported = true,
        .smartSource = SmartTelemetrySource::nativeIOKitNVMe,
        .smartStatusRaw = "Verified",
        .healthScore = 97,
        .performanceScore = 100,
        .healthGrade = DriveHealthGrade::excellent,
        .temperatureCelsius = 38,
        .wearPercent = 3,
        .totalBytesWritten = 39'870'208'000'000.0,
        .totalBytesRead = 48'213'504'000'000.0,
        .powerOnHours = 4'120,
        .powerCycles = 1'847,
        .unsafeShutdowns = 42,
        .mediaAndBadSectorCount = 0,
        .pendingSectorCount = 0,
        .reallocatedSectorCount = 0,
        .crcInterfaceErrorCount = 0,
        .estimatedRemainingDays = 3650,
        .estimatedDailyWriteGB = 232.25,
        .nvmeTelemetry = nvmeTelemetry(),
        .kernelTelemetry = KernelDriverTelemetry{.bsdName = "disk0",
                                                 .readOperations = 18'220'411,
                                                 .writeOperations = 9'102'336,
                                                 .sessionBytesRead = 611'934'208'000,
                                                 .sessionBytesWritten = 402'113'536'000,
                                                 .readErrors = 0,
                                                 .writeErrors = 0,
                                                 .readRetries = 0,
                                                 .writeRetries = 0,
                                                 .totalReadTimeNs = 2'733'061'650'000,
                                                 .totalWriteTimeNs = 1'820'467'200'000},
        .loggedKernelErrors = DriveKernelLogErrors{.windowHours = 24, .count = {}},
        .usbBridge = USBBridgeTelemetry{.vendorID = 0x0BDA,
                                        .productID = 0x9210,
                                        .vendorName = "Realtek",
                                        .productName = "RTL9210B-CG",
                                        .serialNumber = "012345679FF5",
                                        .bridgeChipsetGuess = "Realtek RTL9210 (NVMe)",
                                        .linkSpeed = USBLinkSpeedTier::superSpeed10G,
                                        .isUASP = true,
                                        .portCurrentLimitMA = 900,
                                        .portOverCurrentCount = 0,
                                        .portEnumerationFailures = 0,
                                        .portAddressFailures = 0,
                                        .portEOF2Violations = 0,
                                        .portConnectCount = 3},
        .partitionHealth = PartitionContainerHealth("disk0", std::string("disk3"), 994'662'584'320, 371'204'120'576,
                                                    9'200'000'000,
                                                    {APFSVolumeHealthItem("disk3s5", "Data", {"Data"}, 612'018'000'000,
                                                                          true, true, false)},
                                                    1, {"2026-12-14-042734"}, true),
        .hardwareCapabilities = DriveHardwareCapabilities{.physicalBlockSizeBytes = 4096,
                                                          .logicalBlockSizeBytes = 4096,
                                                          .partitionScheme = "GUID_partition_scheme",
                                                          .interconnect = "Apple Fabric",
                                                          .nvmeRevision = "1.4",
                                                          .supportsUnmapTrim = true,
                                                          .supportsQueuedFlush = true,
                                                          .supportsWriteBarrier = std::nullopt,
                                                          .supportsIOPriority = true,
                                                          .isWritable = true,
                                                          .nandArchitecture = AppleNANDArchitecture{
                                                              .controllerClass = "AppleANS3NVMeController",
                                                              .nandVendor = "SK hynix",
                                                              .nandMarketingName = "3D TLC",
                                                              .bitsPerCell = 3,
                                                              .chipID = "0x8103",
                                                              .mspFirmwareVersion = "1161.100.23",
                                                              .channelCount = 8,
                                                              .totalDieCount = 32,
                                                              .pageSizeBytes = 16384,
                                                              .preferredIOSizeBytes = 131072,
                                                              .pagesPerBlockSLC = 768,
                                                              .pagesPerBlockMLC = 2304,
                                                              .hardwareEncryption = "AES-XTS",
                                                              .eolBlockBudget = 5120}},
        .attributes = {ataAttribute(SmartAttributeSeverity::ok)},
        .earlyFailureWarnings = {alert(SmartAttributeSeverity::advisory)},
        .recommendationsEN = {"Keep at least 10 % of the disk free."},
        .recommendationsTR = {"Diskin en az %10'unu boş tutun."},
        .sampledAt = *host::iso8601::parse("2026-12-14T04:27:34Z"),
    };
}

// Starting from fullReport keeps id, disk, serial number and firmware the same in both, so a test
// sees just the effect of missing data. A field not touched below keeps its full value: the sector
// and interface error counts stay at 0 and smartStatusRaw stays "Verified".
DriveDiagnosticReport bareReport() {
    auto report = fullReport();
    report.trimSupported.reset();
    report.healthScore.reset();
    report.performanceScore.reset();
    // Goes with the score removed above; leaving it at excellent would claim a result with no
    // score behind it.
    report.healthGrade = DriveHealthGrade::unknown;
    report.temperatureCelsius.reset();
    report.wearPercent.reset();
    report.totalBytesWritten.reset();
    report.totalBytesRead.reset();
    report.powerOnHours.reset();
    report.powerCycles.reset();
    report.unsafeShutdowns.reset();
    report.estimatedRemainingDays.reset();
    report.estimatedDailyWriteGB.reset();
    // The telemetry holds its own copy of temperature, wear, hours and byte totals, so clearing
    // just the fields above would leave the same readings reachable through it.
    report.nvmeTelemetry.reset();
    report.kernelTelemetry.reset();
    report.loggedKernelErrors.reset();
    report.usbBridge.reset();
    report.partitionHealth.reset();
    report.hardwareCapabilities.reset();
    report.attributes.clear();
    report.earlyFailureWarnings.clear();
    report.recommendationsEN.clear();
    report.recommendationsTR.clear();
    // The source has to change with the readings: nativeIOKitNVMe would contradict a report that
    // no longer has NVMe telemetry.
    report.smartSource = SmartTelemetrySource::diskutilBasic;
    return report;
}

}  // namespace samples
