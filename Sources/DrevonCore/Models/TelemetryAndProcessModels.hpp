#pragma once
// What the kernel, the USB stack and the APFS container know about a disk, live I/O and process
// activity, storage errors from the system log, and the forward and backward look at a drive's
// life (endurance forecast, health trend). Also the outcomes of the capacity test, the block
// re-verification, the staged self-test and the double-read consistency check.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Kernel block-driver counters ----

// Cumulative since the driver attached to the disk.
struct KernelDriverTelemetry {
    std::string bsdName;
    std::uint64_t readOperations = 0;
    std::uint64_t writeOperations = 0;
    std::uint64_t sessionBytesRead = 0;
    std::uint64_t sessionBytesWritten = 0;
    std::uint64_t readErrors = 0;
    std::uint64_t writeErrors = 0;
    std::uint64_t readRetries = 0;
    std::uint64_t writeRetries = 0;
    std::uint64_t totalReadTimeNs = 0;
    std::uint64_t totalWriteTimeNs = 0;
    // False when the driver keeps no error or retry counters at all (virtio and NVMe disks on Linux):
    // the four counters then read 0 without having been measured. Stored only when false, so records
    // written before it existed read as reported.
    bool errorCountersReported = true;

    std::uint64_t totalErrors() const;
    std::uint64_t totalRetries() const;
    // 0 when no operation completed.
    double avgReadLatencyMs() const;
    double avgWriteLatencyMs() const;

    bool operator==(const KernelDriverTelemetry&) const = default;
};

// What rows, cards and reports show in place of counters a driver does not keep.
inline constexpr std::string_view kCountersNotReportedEN = "not reported by this driver";
inline constexpr std::string_view kCountersNotReportedTR = "bu sürücü tarafından bildirilmiyor";

void toJson(host::Json& out, const KernelDriverTelemetry& value);
void fromJson(const host::Json& in, KernelDriverTelemetry& value);

// ---- USB bridge ----

enum class USBLinkSpeedTier : int {
    lowSpeed = 0,
    fullSpeed = 1,
    highSpeedUSB2 = 2,
    superSpeed5G = 3,
    superSpeed10G = 4,
    superSpeed20G = 5,
    usb4OrTB = 6,
    unknown = -1,
};

int rawValue(USBLinkSpeedTier tier);
std::optional<USBLinkSpeedTier> fromRawValue(host::Tag<USBLinkSpeedTier>, int raw);
// The same text in every interface language.
std::string_view label(USBLinkSpeedTier tier);
// USB 2.0 and slower; an unknown speed is not held against the link.
bool isBottleneckedForStorage(USBLinkSpeedTier tier);

struct USBBridgeTelemetry {
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::string vendorName;
    std::string productName;
    std::string serialNumber;
    std::string bridgeChipsetGuess;
    USBLinkSpeedTier linkSpeed = USBLinkSpeedTier::unknown;
    bool isUASP = false;
    std::optional<std::int64_t> portCurrentLimitMA;
    std::int64_t portOverCurrentCount = 0;
    std::int64_t portEnumerationFailures = 0;
    std::int64_t portAddressFailures = 0;
    std::int64_t portEOF2Violations = 0;
    std::int64_t portConnectCount = 0;

    // Connections are not errors and stay out of the sum.
    std::int64_t totalPortBusErrors() const;
    // A port that may supply at most 500 mA cannot spin up most mechanical drives reliably.
    bool isLowPowerForMechanicalHDD() const { return portCurrentLimitMA && *portCurrentLimitMA <= 500; }
    std::string vidPidHex() const;
    std::string transportModeLabel() const;

    bool operator==(const USBBridgeTelemetry&) const = default;
};

void toJson(host::Json& out, const USBBridgeTelemetry& value);
void fromJson(const host::Json& in, USBBridgeTelemetry& value);

// ---- APFS container ----

struct APFSVolumeHealthItem {
    std::string id;  // device identifier, such as disk3s1
    std::string name;
    std::vector<std::string> roles;
    std::int64_t usedBytes = 0;
    bool isEncrypted = false;
    bool isFileVault = false;
    bool isLocked = false;

    APFSVolumeHealthItem() = default;
    // A negative used size is stored as 0; a decoded record keeps what it read.
    APFSVolumeHealthItem(std::string id, std::string name, std::vector<std::string> roles, std::int64_t usedBytes,
                         bool isEncrypted, bool isFileVault, bool isLocked);

    bool operator==(const APFSVolumeHealthItem&) const = default;
};

void toJson(host::Json& out, const APFSVolumeHealthItem& value);
void fromJson(const host::Json& in, APFSVolumeHealthItem& value);

struct PartitionContainerHealth {
    std::string physicalDiskID;
    std::optional<std::string> containerReference;  // the container's own disk, such as disk3
    std::int64_t capacityTotalBytes = 0;
    std::int64_t capacityFreeBytes = 0;
    std::int64_t purgeableBytes = 0;
    std::vector<APFSVolumeHealthItem> apfsVolumes;
    std::int64_t localSnapshotCount = 0;
    std::vector<std::string> localSnapshotDates;  // newest first; may list fewer than the count
    bool hasFileVaultEnabled = false;

    PartitionContainerHealth() = default;
    // Negative sizes and counts are stored as 0; a decoded record keeps what it read.
    PartitionContainerHealth(std::string physicalDiskID, std::optional<std::string> containerReference,
                             std::int64_t capacityTotalBytes, std::int64_t capacityFreeBytes,
                             std::int64_t purgeableBytes, std::vector<APFSVolumeHealthItem> apfsVolumes,
                             std::int64_t localSnapshotCount, std::vector<std::string> localSnapshotDates,
                             bool hasFileVaultEnabled);

    // In 0…100; 0 for a container without capacity.
    double freePercent() const;
    double usedPercent() const;
    // Flash wears faster when it has little room left for its own housekeeping.
    bool isLowFreeSpaceWearRisk() const;

    bool operator==(const PartitionContainerHealth&) const = default;
};

void toJson(host::Json& out, const PartitionContainerHealth& value);
void fromJson(const host::Json& in, PartitionContainerHealth& value);

// ---- Processes, live I/O and the kernel log ----

// What a listing of writers says beside its figures, since no process is left to tell: the kernel keeps a deletion's
// bytes with the process that deleted, and drops them when it ends.
inline constexpr std::string_view kWriteCountsNote =
    "Write counts what a process handed to the system to write: data deleted before it reached the disk stays "
    "counted for its writer, and once the deleting process has ended nothing records how much that was.";

struct ProcessDiskIOItem {
    std::int32_t pid = 0;
    std::string processName;
    std::string executablePath;
    std::uint64_t bytesWritten = 0;  // since the process started
    std::uint64_t bytesRead = 0;

    std::int32_t id() const { return pid; }
    std::uint64_t totalDiskBytes() const;
    // 5 GB (decimal) or more written.
    bool isHeavySSDWriter() const { return bytesWritten > 4'999'999'999ULL; }
    // A kernel thread, which writes only for others (a loop device's worker writes the backing file of what
    // processes wrote into the file system on the device), so its bytes are also counted for them. Written
    // beside the figures in JSON; derived, never read back.
    bool writesForOthers() const { return executablePath.empty(); }

    bool operator==(const ProcessDiskIOItem&) const = default;
};

void toJson(host::Json& out, const ProcessDiskIOItem& value);
void fromJson(const host::Json& in, ProcessDiskIOItem& value);

// A process that deleted or truncated data others wrote before it reached the disk, and how much (at least): the
// system still counts those bytes for the processes that wrote them.
struct ProcessDiscardedWrites {
    std::int32_t pid = 0;
    std::string processName;
    std::uint64_t bytes = 0;

    bool operator==(const ProcessDiscardedWrites&) const = default;
};

void toJson(host::Json& out, const ProcessDiscardedWrites& value);
void fromJson(const host::Json& in, ProcessDiscardedWrites& value);

// One interval between two readings of a drive's driver counters. Rates are per second; MB is 2^20 bytes.
struct LiveDriveIOSample {
    host::Uuid id;
    std::chrono::system_clock::time_point timestamp{};
    double readMBps = 0;
    double writeMBps = 0;
    double readIOPS = 0;
    double writeIOPS = 0;
    std::uint64_t deltaErrors = 0;
    std::uint64_t deltaRetries = 0;
    double avgDeltaLatencyMs = 0;

    LiveDriveIOSample() = default;
    // Negative and not-a-number rates and latencies are stored as 0.
    LiveDriveIOSample(host::Uuid id, std::chrono::system_clock::time_point timestamp, double readMBps,
                      double writeMBps, double readIOPS, double writeIOPS, std::uint64_t deltaErrors,
                      std::uint64_t deltaRetries, double avgDeltaLatencyMs);

    bool operator==(const LiveDriveIOSample&) const = default;
};

struct KernelDiskLogEvent {
    host::Uuid id;
    std::string timestamp;  // as the log tool printed it
    std::optional<std::string> diskID;
    SmartAttributeSeverity severity = SmartAttributeSeverity::warning;
    std::string message;

    bool operator==(const KernelDiskLogEvent&) const = default;
};

void toJson(host::Json& out, const KernelDiskLogEvent& value);
void fromJson(const host::Json& in, KernelDiskLogEvent& value);

// Whose failed request a kernel log event is. Only a drive's errors grade anything; the others are listed
// beside them.
enum class KernelEventSource {
    drive,
    notADrive,  // a disk image, loop, network block or compressed-memory device, attached or not
};

// Failed requests, each counted once however many lines the kernel wrote for it.
struct KernelErrorCount {
    std::int64_t events = 0;
    std::int64_t critical = 0;

    bool operator==(const KernelErrorCount&) const = default;
};

// The failed requests the kernel logged for one drive over the last `windowHours` hours.
struct DriveKernelLogErrors {
    std::int64_t windowHours = 24;
    KernelErrorCount count;

    bool operator==(const DriveKernelLogErrors&) const = default;
};

void toJson(host::Json& out, const DriveKernelLogErrors& value);
void fromJson(const host::Json& in, DriveKernelLogErrors& value);

// One look at the kernel log: the storage errors of its window, or word that it could not be read. An
// unread log is never an empty one: it is no evidence of zero errors.
struct KernelLogScan {
    // Newest first: of each source its newest events, up to the number asked for, so that errors of an image
    // never push a drive's out of the list.
    std::vector<KernelDiskLogEvent> events;
    std::int64_t windowHours = 24;
    bool wasRead = true;
    // The source of each listed event that is no drive's; every other listed event is a drive's.
    std::map<host::Uuid, KernelEventSource> otherSources;
    // Every failed request of the window, listed or not, by source and then by disk: its alias, the kernel's
    // name of a device that has none, or "" for lines that name no device.
    std::map<KernelEventSource, std::map<std::string, KernelErrorCount>> counted;

    KernelLogScan() = default;
    KernelLogScan(std::vector<KernelDiskLogEvent> events, std::int64_t windowHours, bool wasRead)
        : events(std::move(events)), windowHours(windowHours), wasRead(wasRead) {}

    KernelEventSource sourceOf(const KernelDiskLogEvent& event) const;
    // By disk, every failed request of that source; a scan that counted nothing (one put together by hand)
    // counts the events it lists.
    std::map<std::string, KernelErrorCount> countsByDisk(KernelEventSource source) const;
    KernelErrorCount total(KernelEventSource source) const;
    // Every failed request of the window on the drive `driveID` (its alias): the one count each command and view
    // tells of that drive's logged errors.
    KernelErrorCount ofDrive(const std::string& driveID) const;
    // Every failed request of the window, of every source.
    std::int64_t eventCount() const;
    // Lines about the system's own probe reads (a listing probing a failing disk): listed apart, never counted
    // as errors; newest first, up to the number asked for, of `ownProbeLineCount` in the window.
    std::vector<KernelDiskLogEvent> ownProbeEvents{};
    std::int64_t ownProbeLineCount = 0;

    bool operator==(const KernelLogScan&) const = default;
};

// "40 of 308" ("308 içinden 40") when fewer were listed than counted, else the number listed.
std::string listedOfCountedText(std::int64_t listed, std::int64_t counted, bool turkish = false);

// Shown wherever an unread kernel log stands where its count would: who may read it on this system.
inline constexpr std::string_view kernelLogNotReadEN =
    "Kernel log not read: reading it needs root, or membership in the adm or systemd-journal group where the "
    "system journal keeps its files.";
inline constexpr std::string_view kernelLogNotReadTR =
    "Çekirdek günlüğü okunamadı: okumak için root ya da, sistem günlüğü dosyalarını saklıyorsa, adm veya "
    "systemd-journal grubu üyeliği gerekir.";
// The same where the system journal keeps no files: there no group opens the kernel log, only root does.
inline constexpr std::string_view kernelLogNotReadWithoutJournalEN =
    "Kernel log not read: the system journal keeps no files on this machine, so only root can read the kernel "
    "log (run as root, or keep a persistent journal, journald with Storage=persistent, which members of the adm "
    "or systemd-journal group can read).";
inline constexpr std::string_view kernelLogNotReadWithoutJournalTR =
    "Çekirdek günlüğü okunamadı: bu makinede sistem günlüğü dosya saklamıyor, bu yüzden çekirdek günlüğünü yalnızca "
    "root okuyabilir (root olarak çalıştırın ya da adm veya systemd-journal grubu üyelerinin okuyabileceği kalıcı "
    "bir günlük tutun: Storage=persistent ile journald).";
inline constexpr std::string_view kernelLogNotReadWithoutJournalDaemonEN =
    "Kernel log not read: no system journal runs on this machine, so only root can read the kernel log (run as "
    "root; the adm and systemd-journal groups read it only where a system journal keeps its files).";
inline constexpr std::string_view kernelLogNotReadWithoutJournalDaemonTR =
    "Çekirdek günlüğü okunamadı: bu makinede sistem günlüğü çalışmıyor, bu yüzden çekirdek günlüğünü yalnızca root "
    "okuyabilir (root olarak çalıştırın; adm ve systemd-journal grupları onu yalnızca sistem günlüğünün dosya "
    "sakladığı yerde okur).";
// Of the three, the advice that fits this machine.
std::string_view kernelLogNotReadAdvice(bool turkish = false);

// ---- Endurance forecast and health trend ----

// Terabytes are 10^12 bytes, gigabytes 10^9.
struct EnduranceForecast {
    std::int64_t currentWearPercent = 0;
    double totalTBWritten = 0;
    double estimatedRatedTBW = 0;
    double remainingTBW = 0;
    double assumedDailyWriteGB = 0;
    double annualizedTBWritten = 0;
    std::int64_t remainingDays = 0;  // at most 20 years
    std::chrono::system_clock::time_point projectedExhaustionDate{};

    // What is left of the rated endurance and when it runs out at the given daily volume. The
    // rating comes from the wear once it says something (2 % or more over more than 1 TB written),
    // otherwise from 600 full writes of the disk. Never fails, whatever the inputs.
    static EnduranceForecast compute(std::int64_t wearPercent, double totalBytesWritten, std::int64_t capacityBytes,
                                     double dailyWriteGB,
                                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    bool operator==(const EnduranceForecast&) const = default;
};

// How a drive changed from its oldest to its newest health-history snapshot.
struct HealthTrendDelta {
    std::int64_t snapshotCount = 0;
    std::chrono::system_clock::time_point firstRecordedAt{};
    std::chrono::system_clock::time_point latestRecordedAt{};
    std::int64_t healthDelta = 0;  // negative: the drive got worse
    std::int64_t badSectorDelta = 0;
    double bytesWrittenDelta = 0;
    std::optional<std::int64_t> minTempCelsius;
    std::optional<double> avgTempCelsius;
    std::optional<std::int64_t> maxTempCelsius;

    bool hasGrowingBadSectors() const { return badSectorDelta > 0; }

    bool operator==(const HealthTrendDelta&) const = default;
};


// ---- Capacity verification and block re-verification ----

// One progress report of the fake-capacity test; never stored.
struct CapacityVerifyProgress {
    double fraction = 0;
    std::string phaseEN;
    std::string phaseTR;
    std::int64_t processedMB = 0;  // in the current phase
    std::int64_t totalMB = 0;
    double currentMBps = 0;
    std::int64_t corruptedBlocks = 0;

    CapacityVerifyProgress() = default;
    // Holds the fraction within 0…1 and the rate and the corrupted count at 0 or more.
    CapacityVerifyProgress(double fraction, std::string phaseEN, std::string phaseTR, std::int64_t processedMB,
                           std::int64_t totalMB, double currentMBps, std::int64_t corruptedBlocks);

    bool operator==(const CapacityVerifyProgress&) const = default;
};

// One run of the fake-capacity test: one block per tested mebibyte.
struct CapacityVerifyResult {
    host::Uuid id;
    std::string volumeName;
    std::string targetPath;
    std::int64_t testedMegabytes = 0;
    std::int64_t blocksWritten = 0;
    std::int64_t blocksVerifiedOK = 0;
    std::int64_t corruptedBlocks = 0;
    double writeMBps = 0;
    double verifyReadMBps = 0;
    double elapsedSeconds = 0;
    bool passed = false;
    std::string verdictEN;
    std::string verdictTR;
    std::chrono::system_clock::time_point verifiedAt{};

    // The tester judges a run with these and stores the outcome; the record keeps whatever it is given.
    static bool passes(std::int64_t testedMegabytes, std::int64_t blocksVerifiedOK, std::int64_t corruptedBlocks);
    static std::string verdictENFor(bool passed, std::int64_t testedMegabytes, std::int64_t corruptedBlocks);
    static std::string verdictTRFor(bool passed, std::int64_t testedMegabytes, std::int64_t corruptedBlocks);

    bool operator==(const CapacityVerifyResult&) const = default;
};

void toJson(host::Json& out, const CapacityVerifyResult& value);
void fromJson(const host::Json& in, CapacityVerifyResult& value);

// A problematic block of a surface scan, read several more times.
struct BlockReVerifyResult {
    SurfaceBlockSample sample;
    std::int64_t passesRun = 0;
    std::int64_t errorCount = 0;
    double minLatencyMs = 0;
    double avgLatencyMs = 0;
    double maxLatencyMs = 0;
    bool isConfirmedPermanentFault = false;

    std::int64_t id() const { return sample.index; }

    // A block that failed once more, or stays at 200 ms or more on average, is not a passing hiccup.
    static bool isPermanentFault(std::int64_t errorCount, double avgLatencyMs);

    bool operator==(const BlockReVerifyResult&) const = default;
};

void toJson(host::Json& out, const BlockReVerifyResult& value);
void fromJson(const host::Json& in, BlockReVerifyResult& value);

// ---- Staged self-test and double-read consistency check ----

// `short` is a keyword, hence the underscore; the raw value is "short".
enum class SmartSelfTestKind { short_, extended };

std::string_view rawValue(SmartSelfTestKind kind);
std::optional<SmartSelfTestKind> fromRawValue(host::Tag<SmartSelfTestKind>, std::string_view raw);
const std::array<SmartSelfTestKind, 2>& allCases(host::Tag<SmartSelfTestKind>);
inline std::string_view id(SmartSelfTestKind kind) { return rawValue(kind); }
std::string_view titleEN(SmartSelfTestKind kind);
std::string_view titleTR(SmartSelfTestKind kind);
// The name smartctl's "-t" option takes for the drive's own hardware self-test.
std::string_view smartctlTestName(SmartSelfTestKind kind);

struct SmartSelfTestStageResult {
    std::string id;  // "smart-kernel", "hw-selftest", "surface-probe", "fs-verify", "apfs-free"
    std::string nameEN;
    std::string nameTR;
    bool passed = false;
    std::string detailEN;
    std::string detailTR;
    // True for a stage that could not run (its details say why). It says nothing against the drive, so
    // it is not a failure, but it is no success either. Absent in reports from before stages were skipped.
    std::optional<bool> skipped;

    bool wasSkipped() const { return skipped.value_or(false); }

    bool operator==(const SmartSelfTestStageResult&) const = default;
};

void toJson(host::Json& out, const SmartSelfTestStageResult& value);
void fromJson(const host::Json& in, SmartSelfTestStageResult& value);

// A skipped stage is counted apart from both others, whatever its `passed` says.
struct SmartSelfTestStageCounts {
    std::int64_t succeeded = 0;
    std::int64_t failed = 0;
    std::int64_t skipped = 0;

    bool operator==(const SmartSelfTestStageCounts&) const = default;
};

struct SmartSelfTestReport {
    host::Uuid id;
    std::string diskID;
    std::string driveName;
    SmartSelfTestKind kind = SmartSelfTestKind::short_;
    bool usedHardwareControllerTest = false;
    bool passed = false;
    std::string summaryEN;
    std::string summaryTR;
    std::vector<SmartSelfTestStageResult> stages;  // in the order they ran
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point completedAt{};

    SmartSelfTestStageCounts stageCounts() const;
    // Not passed, yet no stage failed: no stage could check the drive.
    bool wasNotChecked() const { return !passed && stageCounts().failed == 0; }

    bool operator==(const SmartSelfTestReport&) const = default;
};

void toJson(host::Json& out, const SmartSelfTestReport& value);
void fromJson(const host::Json& in, SmartSelfTestReport& value);

// A chunk whose two uncached reads gave different SHA-256 digests.
struct DataConsistencyMismatch {
    host::Uuid id;
    std::string filePath;
    std::uint64_t byteOffset = 0;
    std::string pass1HashPrefix;  // first 6 digest bytes, lower-case hex
    std::string pass2HashPrefix;

    bool operator==(const DataConsistencyMismatch&) const = default;
};

void toJson(host::Json& out, const DataConsistencyMismatch& value);
void fromJson(const host::Json& in, DataConsistencyMismatch& value);

// A file or folder the medium could not read during a consistency check, with the system's error number.
struct DataConsistencyReadFailure {
    std::string path;
    std::int32_t errnoCode = 0;

    bool operator==(const DataConsistencyReadFailure&) const = default;
};

void toJson(host::Json& out, const DataConsistencyReadFailure& value);
void fromJson(const host::Json& in, DataConsistencyReadFailure& value);

// One progress report of a running consistency check; never stored.
struct DataConsistencyProgress {
    double fraction = 0;
    std::string phaseEN;
    std::string phaseTR;
    std::uint64_t bytesVerifiedTwice = 0;
    std::uint64_t totalPlannedBytes = 0;
    std::int64_t filesChecked = 0;
    std::int64_t mismatchCount = 0;
    std::int64_t readErrorCount = 0;
    std::string currentFileName;

    DataConsistencyProgress() = default;
    // Holds the fraction within 0…1; everything else is kept as given.
    DataConsistencyProgress(double fraction, std::string phaseEN, std::string phaseTR,
                            std::uint64_t bytesVerifiedTwice, std::uint64_t totalPlannedBytes,
                            std::int64_t filesChecked, std::int64_t mismatchCount, std::int64_t readErrorCount,
                            std::string currentFileName);

    bool operator==(const DataConsistencyProgress&) const = default;
};

struct DataConsistencyResult {
    host::Uuid id;
    std::string targetName;
    std::string targetPath;
    std::uint64_t bytesVerifiedTwice = 0;
    std::int64_t filesVerified = 0;
    std::int64_t chunksCompared = 0;
    std::int64_t hashMismatchCount = 0;  // all of them, also beyond the listed ones
    std::int64_t readErrorCount = 0;
    std::vector<DataConsistencyMismatch> mismatches;  // the first ones found, in order
    double pass1MBps = 0;
    double pass2MBps = 0;
    double elapsedSeconds = 0;
    bool wasCancelled = false;
    std::chrono::system_clock::time_point verifiedAt{};
    // Folders under the root the system refused to list; the files inside them were not checked.
    std::optional<std::int64_t> unreadableFolderCount;
    // The first read failures of the medium, files and folders, each also counted in `readErrorCount`.
    // Absent when there were none, and in results from before they were kept.
    std::optional<std::vector<DataConsistencyReadFailure>> readFailures;
    // False when files lay in memory, on a file system refusing uncached reads, on a layered or user-space file
    // system, or on a loop device reading its image through the page cache or keeping it in such a place: the passes
    // may have read a cache, not a medium. Absent in results from before.
    std::optional<bool> pageCacheBypassed;
    // Reads of each pass that came at memory speed: a cache on the way served them (the page cache below a loop
    // device, a file system that takes O_DIRECT and ignores it), not the medium. Absent in results from before
    // they were counted.
    std::optional<std::int64_t> pass1ReadsAtMemorySpeed;
    std::optional<std::int64_t> pass2ReadsAtMemorySpeed;

    // A check that compared nothing proves nothing, so it does not pass.
    bool passed() const;
    // True when pass 1 or 2 had a read at memory speed.
    bool passAtMemorySpeed(int pass) const;
    // Both passes reached the medium as far as the run could tell: uncached reads taken, none at memory speed.
    bool passesWereCold() const;
    std::string verdictEN() const;
    std::string verdictTR() const;

    bool operator==(const DataConsistencyResult&) const = default;
};

void toJson(host::Json& out, const DataConsistencyResult& value);
void fromJson(const host::Json& in, DataConsistencyResult& value);

}  // namespace drevon
