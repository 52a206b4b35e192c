// The JSON keys of every stored or exchanged record, pinned to the field names: a renamed key would make values
// in files users already have read back as absent (or fail the record) without any round-trip test noticing.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using namespace drevon;

// Each record's fields; "name:Record" nests a record's object, "name[]:Record" an array of them.
const std::map<std::string_view, std::vector<std::string_view>> recordFields = {
    {"DiskVolumeInfo",
     {"id", "wholeDiskID", "name", "mountPoint", "fileSystemRaw", "fileSystem", "totalBytes", "freeBytes", "isMounted",
      "isReadOnly", "isInternal", "isRemovable", "isEjectable", "isDiskImage", "isBootVolume", "busProtocol", "uuid",
      "deviceModel"}},
    {"PhysicalDiskInfo",
     {"id", "mediaName", "deviceModel", "sizeBytes", "isInternal", "isRemovable", "isEjectable", "isDiskImage",
      "isVirtualAPFSContainer", "containsBootVolume", "busProtocol", "partitionScheme", "smartStatusText",
      "volumes[]:DiskVolumeInfo"}},
    {"DiskBenchmarkResult",
     {"id", "volumeName", "targetPath", "sampleSizeMB", "sequentialWriteMBps", "sequentialReadMBps",
      "random4KWriteMBps", "random4KReadMBps", "random4KWriteIOPS", "random4KReadIOPS", "elapsedSeconds",
      "timestamp"}},
    {"DriveDiagnosticReport",
     {"id",
      "physicalDisk:PhysicalDiskInfo",
      "mediumKind",
      "firmwareRevision",
      "serialNumber",
      "trimSupported",
      "smartSource",
      "smartStatusRaw",
      "healthScore",
      "performanceScore",
      "healthGrade",
      "temperatureCelsius",
      "wearPercent",
      "totalBytesWritten",
      "totalBytesRead",
      "powerOnHours",
      "powerCycles",
      "unsafeShutdowns",
      "mediaAndBadSectorCount",
      "pendingSectorCount",
      "reallocatedSectorCount",
      "crcInterfaceErrorCount",
      "estimatedRemainingDays",
      "estimatedDailyWriteGB",
      "nvmeTelemetry:NVMeExtendedTelemetry",
      "kernelTelemetry:KernelDriverTelemetry",
      "loggedKernelErrors:DriveKernelLogErrors",
      "usbBridge:USBBridgeTelemetry",
      "partitionHealth:PartitionContainerHealth",
      "hardwareCapabilities:DriveHardwareCapabilities",
      "attributes[]:SmartAttributeItem",
      "earlyFailureWarnings[]:FailurePredictionAlert",
      "recommendationsEN",
      "recommendationsTR",
      "sampledAt",
      "healthEstimatedWithNothingRead",
      "smartSourceLabel"}},
    {"SmartAttributeItem",
     {"id", "attributeID", "code", "nameEN", "nameTR", "category", "rawValue", "formattedValue", "normalizedValue",
      "worstValue", "threshold", "isPreFail", "severity", "explanationEN", "explanationTR", "remediationEN",
      "remediationTR"}},
    {"FailurePredictionAlert",
     {"id", "severity", "titleEN", "titleTR", "detailEN", "detailTR", "actionEN", "actionTR", "suggestPelorin"}},
    {"NVMeCriticalWarningFlags", {"rawMask"}},
    {"NVMeExtendedTelemetry",
     {"id",
      "bsdName",
      "modelName",
      "serialNumber",
      "firmwareRevision",
      "criticalWarning:NVMeCriticalWarningFlags",
      "compositeTempCelsius",
      "sensorTempsCelsius",
      "availableSparePercent",
      "availableSpareThreshold",
      "percentageUsed",
      "totalBytesRead",
      "totalBytesWritten",
      "hostReadCommands",
      "hostWriteCommands",
      "controllerBusyMinutes",
      "powerCycles",
      "powerOnHours",
      "unsafeShutdowns",
      "mediaErrors",
      "errorLogEntries",
      "warningTempMinutes",
      "criticalTempMinutes",
      "thermalMgmtTemp1Count",
      "thermalMgmtTemp2Count",
      "sampledAt"}},
    {"SurfaceByteRange", {"offset", "length"}},
    {"SurfaceBlockSample",
     {"index", "byteOffset", "byteLength", "latencyMs", "throughputMBps", "tier", "errnoCode", "filePath",
      "readRange:SurfaceByteRange", "unreadableRanges[]:SurfaceByteRange", "problemRange:SurfaceByteRange"}},
    {"SurfaceScanSummary",
     {"targetDisplayName",
      "targetPath",
      "mode",
      "totalBytes",
      "scannedBytes",
      "totalCells",
      "completedCells",
      "rangeStartPercent",
      "rangeEndPercent",
      "cellTiers",
      "cellSamples[]:SurfaceBlockSample",
      "throughputCurveMBps",
      "excellentCount",
      "goodCount",
      "slowCount",
      "verySlowCount",
      "criticalDelayCount",
      "badBlockCount",
      "minLatencyMs",
      "avgLatencyMs",
      "maxLatencyMs",
      "p50LatencyMs",
      "p95LatencyMs",
      "p99LatencyMs",
      "outerZoneAvgMBps",
      "innerZoneAvgMBps",
      "currentThroughputMBps",
      "avgThroughputMBps",
      "elapsedSeconds",
      "etaSeconds",
      "problematicBlocks[]:SurfaceBlockSample",
      "scannedFilesCount",
      "unreadableFolderCount",
      "readWholeFolder",
      "currentItemLabel",
      "isCompleted",
      "wasCancelled",
      "scannedAt"}},
    {"SmartMonitorSettings",
     {"tempWarningCelsius", "tempCriticalCelsius", "healthWarningThreshold", "enablePeriodicCheck",
      "periodicIntervalMinutes", "hideDockIcon", "startInMenuBarOnly", "notifyOnCriticalAlert"}},
    {"HealthHistorySnapshot",
     {"id", "diskID", "modelName", "serialNumber", "healthScore", "temperatureCelsius", "wearPercent",
      "totalBytesWritten", "badSectorCount", "powerOnHours", "recordedAt"}},
    {"SystemStorageAuditReport",
     {"id", "auditedAt", "hostName", "overallScore", "letterGrade", "drives[]:DriveDiagnosticReport",
      "kernelErrorEvents24h[]:KernelDiskLogEvent", "kernelLogWindowHours", "storagePanicEvents[]:StoragePanicEvent",
      "topTBWWriters[]:ProcessDiskIOItem", "criticalFindingCount", "warningFindingCount", "advisoryFindingCount",
      "prioritizedActionsEN", "prioritizedActionsTR", "elapsedSeconds", "ownProcessesOnly",
      "othersWritesDiscarded[]:ProcessDiscardedWrites", "topTBWWritersNote"}},
    {"ProcessDiscardedWrites", {"pid", "processName", "bytes"}},
    {"VolumeVerifyReport",
     {"id", "targetIdentifier", "volumeName", "passed", "exitCode", "summaryEN", "summaryTR", "detectedIssues",
      "rawOutput", "elapsedSeconds", "checkedAt", "notCheckedReason"}},
    {"ThermalStressResult",
     {"benchmark:DiskBenchmarkResult", "tempStartCelsius", "tempPeakCelsius", "tempEndCelsius",
      "randomReadAccessTimeMs", "throttlingDetected"}},
    {"KernelDriverTelemetry",
     {"bsdName", "readOperations", "writeOperations", "sessionBytesRead", "sessionBytesWritten", "readErrors",
      "writeErrors", "readRetries", "writeRetries", "totalReadTimeNs", "totalWriteTimeNs"}},
    {"USBBridgeTelemetry",
     {"vendorID", "productID", "vendorName", "productName", "serialNumber", "bridgeChipsetGuess", "linkSpeed", "isUASP",
      "portCurrentLimitMA", "portOverCurrentCount", "portEnumerationFailures", "portAddressFailures",
      "portEOF2Violations", "portConnectCount"}},
    {"PartitionContainerHealth",
     {"physicalDiskID", "containerReference", "capacityTotalBytes", "capacityFreeBytes", "purgeableBytes",
      "apfsVolumes[]:APFSVolumeHealthItem", "localSnapshotCount", "localSnapshotDates", "hasFileVaultEnabled"}},
    {"APFSVolumeHealthItem", {"id", "name", "roles", "usedBytes", "isEncrypted", "isFileVault", "isLocked"}},
    {"ProcessDiskIOItem", {"pid", "processName", "executablePath", "bytesWritten", "bytesRead", "writesForOthers"}},
    {"KernelDiskLogEvent", {"id", "timestamp", "diskID", "severity", "message"}},
    {"DriveKernelLogErrors", {"windowHours", "events", "critical"}},
    {"CapacityVerifyResult",
     {"id", "volumeName", "targetPath", "testedMegabytes", "blocksWritten", "blocksVerifiedOK", "corruptedBlocks",
      "writeMBps", "verifyReadMBps", "elapsedSeconds", "passed", "verdictEN", "verdictTR", "verifiedAt"}},
    {"BlockReVerifyResult",
     {"sample:SurfaceBlockSample", "passesRun", "errorCount", "minLatencyMs", "avgLatencyMs", "maxLatencyMs",
      "isConfirmedPermanentFault"}},
    {"AppleNANDArchitecture",
     {"controllerClass", "nandVendor", "nandMarketingName", "bitsPerCell", "chipID", "mspFirmwareVersion",
      "channelCount", "totalDieCount", "pageSizeBytes", "preferredIOSizeBytes", "pagesPerBlockSLC", "pagesPerBlockMLC",
      "hardwareEncryption", "eolBlockBudget"}},
    {"DriveHardwareCapabilities",
     {"physicalBlockSizeBytes", "logicalBlockSizeBytes", "partitionScheme", "interconnect", "nvmeRevision",
      "supportsUnmapTrim", "supportsQueuedFlush", "supportsWriteBarrier", "supportsIOPriority", "isWritable",
      "nandArchitecture:AppleNANDArchitecture"}},
    {"DriveBaselineSnapshot",
     {"driveKey", "diskID", "modelName", "serialNumber", "capturedAt", "healthScore", "wearPercent",
      "mediaAndBadSectorCount", "pendingSectorCount", "reallocatedSectorCount", "unsafeShutdowns", "kernelErrorCount",
      "totalBytesWritten", "powerOnHours"}},
    {"DriveBaselineDelta",
     {"driveKey", "baselineCapturedAt", "healthDelta", "wearDelta", "newBadSectors", "newPendingSectors",
      "newKernelErrors", "newUnsafeShutdowns", "addedWrittenBytes", "addedPowerOnHours"}},
    {"FaultPillarVerdict", {"domain", "titleEN", "titleTR", "score", "severity", "summaryEN", "summaryTR"}},
    {"DriveFaultIsolationReport",
     {"driveID", "driveName", "pillars[]:FaultPillarVerdict", "primaryCauseDomain", "headlineEN", "headlineTR",
      "recommendedNextStepEN", "recommendedNextStepTR", "warnAgainstFsckBeforeClone"}},
    {"StoragePanicEvent", {"id", "fileName", "filePath", "occurredAt", "matchedSubsystem", "severity", "snippet"}},
    {"SurfaceScanRecord",
     {"id", "driveKey", "diskID", "targetDisplayName", "mode", "scannedBytes", "completedCells", "badBlockCount",
      "criticalDelayCount", "verySlowCount", "avgLatencyMs", "p95LatencyMs", "p99LatencyMs", "avgThroughputMBps",
      "elapsedSeconds", "scannedAt"}},
    {"SustainedWriteSample", {"offsetMB", "throughputMBps", "temperatureCelsius"}},
    {"SustainedCacheProfileResult",
     {"id", "volumeName", "totalMB", "samples[]:SustainedWriteSample", "peakBurstMBps", "sustainedTailMBps",
      "dropPercent", "cacheCliffOffsetMB", "tempStartCelsius", "tempPeakCelsius", "throttlingDetected",
      "elapsedSeconds", "wasCancelled", "profiledAt"}},
    {"RandomSeekTierSample",
     {"blockSizeBytes", "blockSizeLabel", "samplesCount", "minMs", "avgMs", "p95Ms", "p99Ms", "maxMs", "iops",
      "throughputMBps"}},
    {"SeekScatterPoint", {"id", "offsetFraction", "latencyMs", "blockSizeLabel"}},
    {"RandomSeekProfileResult",
     {"id", "targetName", "targetPath", "tiers[]:RandomSeekTierSample", "scatterPoints[]:SeekScatterPoint",
      "readErrors", "elapsedSeconds", "wasCancelled", "sampledAt"}},
    {"SmartSelfTestStageResult", {"id", "nameEN", "nameTR", "passed", "detailEN", "detailTR", "skipped"}},
    {"SmartSelfTestReport",
     {"id", "diskID", "driveName", "kind", "usedHardwareControllerTest", "passed", "summaryEN", "summaryTR",
      "stages[]:SmartSelfTestStageResult", "elapsedSeconds", "completedAt"}},
    {"DataConsistencyMismatch", {"id", "filePath", "byteOffset", "pass1HashPrefix", "pass2HashPrefix"}},
    {"DataConsistencyResult",
     {"id", "targetName", "targetPath", "bytesVerifiedTwice", "filesVerified", "chunksCompared", "hashMismatchCount",
      "readErrorCount", "mismatches[]:DataConsistencyMismatch", "pass1MBps", "pass2MBps", "elapsedSeconds",
      "wasCancelled", "verifiedAt", "unreadableFolderCount", "readFailures[]:DataConsistencyReadFailure",
      "pageCacheBypassed", "pass1ReadsAtMemorySpeed", "pass2ReadsAtMemorySpeed"}},
    {"DataConsistencyReadFailure", {"path", "errnoCode"}},
    {"DriveUserNote", {"driveKey", "customLabel", "physicalLocation", "notes", "updatedAt"}},
};

// Every key path the field lists give a record: "a", "a.b" for a nested object, "a[].b" for an array of them.
void expectedPaths(std::string_view record, const std::string& prefix, std::set<std::string>& paths) {
    // Throws std::out_of_range when the record has no entry, so a nested type named after a colon
    // must be listed in the table too. The recursion keeps no set of visited records: a field list
    // that nests its own record, directly or through another, would never end.
    for (const std::string_view field : recordFields.at(record)) {
        // Without a colon, find returns npos and substr(0, npos) takes the whole field, so plain
        // names need no case of their own. For "volumes[]:DiskVolumeInfo" the name part is
        // "volumes[]", the suffix marks an array and is cut, and "volumes" remains as the key.
        const auto colon = field.find(':');
        auto name = field.substr(0, colon);
        const bool isArray = name.ends_with("[]");
        if (isArray) name.remove_suffix(2);
        // The key of a nested record is expected in its own right, besides the paths below it:
        // "physicalDisk" and "physicalDisk.id" are both in the set.
        paths.insert(prefix + std::string(name));
        // The prefix carries the whole way down from the outer record. From DriveDiagnosticReport,
        // "physicalDisk:PhysicalDiskInfo" recurses with "physicalDisk.", where
        // "volumes[]:DiskVolumeInfo" recurses with "physicalDisk.volumes[].", which gives paths
        // such as "physicalDisk.volumes[].uuid".
        if (colon != std::string_view::npos)
            expectedPaths(field.substr(colon + 1), prefix + std::string(name) + (isArray ? "[]." : "."), paths);
    }
}

// The key paths a JSON value actually holds, in the same notation.
void actualPaths(const host::Json& json, const std::string& prefix, std::set<std::string>& paths) {
    // Walks the value itself and never consults the field table, so a key the table does not know
    // still ends up in the set and can be reported as unexpected.
    for (const auto& [key, value] : json.items()) {
        // A key counts whatever its value is, so false, 0 or an empty list is enough to satisfy
        // the table; the values themselves are not compared anywhere in these tests.
        paths.insert(prefix + key);
        if (value.is_object()) actualPaths(value, prefix + key + ".", paths);
        // Elements that are objects add their paths under "key[].", while a list of numbers or
        // strings adds just its own key. An empty list therefore shows nothing of its record's
        // keys, which is why the samples below put a record into the lists that hold records. The
        // paths of several elements merge in the set, so a key found in one element is enough.
        if (value.is_array())
            for (const auto& element : value)
                if (element.is_object()) actualPaths(element, prefix + key + "[].", paths);
    }
}

// Goes through the encoded text and parses it again, so the comparison sees the keys a reader of a
// stored file would meet. Takes any record type that host::encodeJson accepts.
template <class Record>
host::Json encoded(const Record& record) {
    return host::parseJson(host::encodeJson(record));
}

// ---- Samples with every optional field present and every list holding a record ----

DriveDiagnosticReport externalReport() {
    // Starts from the shared full report and fills in what the field table expects beyond it. The
    // nested telemetry, bridge, partition and capability parts are dereferenced below without a
    // check, and front() needs a volume, so samples::fullReport() has to supply them; dropping one
    // there breaks this function rather than just a key comparison.
    auto report = samples::fullReport();
    report.physicalDisk.volumes.front().mountPoint = "/Volumes/Data";
    report.physicalDisk.volumes.front().uuid = "5B1C2A6E-0F7D-4B0A-9C3E-2D8F1A7B6C5E";
    report.nvmeTelemetry->bsdName = "disk0";
    report.usbBridge->portCurrentLimitMA = 900;
    report.partitionHealth->containerReference = "disk3";
    // A default item will do, because the key names are compared and not the contents. What
    // matters is that the list is not empty: without an element no
    // "partitionHealth.apfsVolumes[]." path would appear in the output.
    report.partitionHealth->apfsVolumes.push_back(APFSVolumeHealthItem{});
    report.partitionHealth->localSnapshotDates = {"2026-12-13-101500"};
    // A reference, so the assignments below change the report and not a copy of its capabilities.
    auto& capabilities = *report.hardwareCapabilities;
    capabilities.supportsUnmapTrim = capabilities.supportsQueuedFlush = true;
    capabilities.supportsWriteBarrier = capabilities.supportsIOPriority = true;
    // Brings the deepest level of this branch into the output, with paths such as
    // "hardwareCapabilities.nandArchitecture.chipID".
    capabilities.nandArchitecture = AppleNANDArchitecture{};
    // This list and the next are replaced, not extended: one attribute and one alert are enough to
    // show the keys of SmartAttributeItem and FailurePredictionAlert.
    report.attributes = {samples::ataAttribute(SmartAttributeSeverity::warning)};
    report.earlyFailureWarnings = {samples::alert(SmartAttributeSeverity::critical)};
    return report;
}

// A failed read of a file, with the ranges its reads covered and the one that failed.
SurfaceBlockSample failedBlock(std::int64_t index, std::uint64_t byteOffset) {
    // The index and offset come from the caller, so a sample can hold two different blocks; the
    // path and the other arguments are fixed.
    auto sample = samples::problematicBlock(index, byteOffset, 5, "/Volumes/Data/a.mov");
    // The ranges fit into one another. For byteOffset 8192 the read covers 1,048,576 bytes from
    // 8192, the unreadable range is the 512 bytes from 12288, and the problem range of 65,536
    // bytes from 8192 encloses it. All three use SurfaceByteRange, so "offset" and "length" are
    // expected below three different keys.
    sample.readRange = SurfaceByteRange{byteOffset, 1 << 20};
    sample.unreadableRanges = std::vector{SurfaceByteRange{byteOffset + 4096, 512}};
    sample.problemRange = SurfaceByteRange{byteOffset, 65536};
    return sample;
}

// Adds to the shared scan sample the zone speeds, the remaining time, the folder results and one
// block in both block lists, so that the output can hold all the paths the table expects for a
// scan summary.
SurfaceScanSummary fullSurfaceScan() {
    auto summary = samples::surfaceScan();
    summary.outerZoneAvgMBps = 180;
    summary.innerZoneAvgMBps = 95;
    summary.etaSeconds = 12;
    summary.unreadableFolderCount = 1;
    // The value false serves as well as true here, since it is the presence of "readWholeFolder"
    // in the output that is checked.
    summary.readWholeFolder = false;
    // Both lists hold SurfaceBlockSample, yet both need a block: "cellSamples[].readRange.offset"
    // and "problematicBlocks[].readRange.offset" are separate expected paths, and filling one list
    // does not cover the other.
    summary.cellSamples = {failedBlock(0, 0)};
    summary.problematicBlocks = {failedBlock(1, 4096)};
    return summary;
}

using Encoder = std::function<host::Json()>;

// Pairs a record name with a function that builds and encodes a full sample of it. The name has to
// be a key of recordFields, since both tests look it up there with at(). A record that appears
// solely inside others, such as DiskVolumeInfo, needs no pair of its own because its keys are
// checked through the record around it.
const std::vector<std::pair<std::string_view, Encoder>>& fullSamples() {
    // Built once, on the first call, and returned by reference. The entries are functions, so the
    // samples are made when the key test calls them; the coverage test reads the names alone and
    // encodes nothing.
    static const std::vector<std::pair<std::string_view, Encoder>> all = {
        {"DriveDiagnosticReport", [] { return encoded(externalReport()); }},
        {"SurfaceScanSummary", [] { return encoded(fullSurfaceScan()); }},
        {"SmartMonitorSettings", [] { return encoded(SmartMonitorSettings{}); }},
        {"HealthHistorySnapshot",
         [] {
             HealthHistorySnapshot snapshot;
             // The assignment runs from right to left and gives the three fields the same value.
             // The 1 has no meaning of its own: these fields just have to hold something so that
             // their keys can be expected in the output.
             snapshot.healthScore = snapshot.temperatureCelsius = snapshot.wearPercent = 1;
             snapshot.totalBytesWritten = 1;
             snapshot.powerOnHours = 1;
             return encoded(snapshot);
         }},
        {"SystemStorageAuditReport",
         [] {
             SystemStorageAuditReport audit;
             // Nests the whole drive report, so its key paths are checked a second time under
             // "drives[].", down to "drives[].physicalDisk.volumes[].uuid". A field added to the
             // drive report therefore has to be filled in externalReport() for both samples to
             // pass.
             audit.drives = {externalReport()};
             KernelDiskLogEvent event;
             // Built by name instead of as a default event, so that diskID is filled before the
             // event is copied into the list.
             event.diskID = "disk4";
             audit.kernelErrorEvents24h = {event};
             audit.storagePanicEvents = {StoragePanicEvent{}};
             audit.topTBWWriters = {samples::writer(88, "backupd")};
             audit.ownProcessesOnly = true;
             // Spelled out as a vector of ProcessDiscardedWrites so that the inner braces are read
             // as one record with its fields in order: pid 412, processName "rm", bytes 5,000,000.
             audit.othersWritesDiscarded = std::vector<ProcessDiscardedWrites>{{412, "rm", 5'000'000}};
             return encoded(audit);
         }},
        {"VolumeVerifyReport",
         [] {
             auto report = samples::volumeVerify();
             // Gives the report a reason in addition to the shared sample's verify result, because
             // "notCheckedReason" is among the expected keys.
             report.notCheckedReason = "the system refused the device";
             return encoded(report);
         }},
        {"ThermalStressResult",
         [] {
             auto result = samples::thermalStress();
             // The benchmark part is not touched here, so samples::thermalStress() has to provide
             // it. This is also the one place where DiskBenchmarkResult is reached, as no sample
             // of its own exists.
             result.tempStartCelsius = result.tempPeakCelsius = result.tempEndCelsius = 40;
             return encoded(result);
         }},
        {"CapacityVerifyResult", [] { return encoded(CapacityVerifyResult{}); }},
        {"BlockReVerifyResult",
         [] {
             BlockReVerifyResult result;
             // Uses the failed block rather than a default one, since the three range fields are
             // expected below "sample." as well.
             result.sample = failedBlock(3, 8192);
             return encoded(result);
         }},
        {"DriveBaselineSnapshot",
         [] {
             DriveBaselineSnapshot snapshot;
             // The same kind of filler as in the health history sample: the values are arbitrary
             // and their presence is what counts.
             snapshot.healthScore = snapshot.wearPercent = 1;
             snapshot.totalBytesWritten = 1;
             snapshot.powerOnHours = 1;
             return encoded(snapshot);
         }},
        {"DriveBaselineDelta", [] { return encoded(DriveBaselineDelta{}); }},
        {"DriveFaultIsolationReport",
         [] {
             DriveFaultIsolationReport report;
             // One default verdict brings the keys of FaultPillarVerdict into the output, and the
             // cause domain is set because the table lists "primaryCauseDomain" for the report.
             report.pillars = {FaultPillarVerdict{}};
             report.primaryCauseDomain = FaultDomainKind::mediaSurface;
             return encoded(report);
         }},
        {"SurfaceScanRecord", [] { return encoded(SurfaceScanRecord{}); }},
        {"SustainedCacheProfileResult",
         [] {
             SustainedCacheProfileResult result;
             // The arguments follow the table's order for this record: offsetMB 64, throughputMBps
             // 900, temperatureCelsius 45.
             result.samples = {SustainedWriteSample(64, 900, 45)};
             result.cacheCliffOffsetMB = 2048;
             result.tempStartCelsius = result.tempPeakCelsius = 45;
             return encoded(result);
         }},
        {"RandomSeekProfileResult",
         [] {
             RandomSeekProfileResult result;
             // Tiers and scatter points are lists of records, so both get one default element;
             // left empty, they would show their own keys and none of the keys inside.
             result.tiers = {RandomSeekTierSample{}};
             result.scatterPoints = {SeekScatterPoint{}};
             return encoded(result);
         }},
        {"SmartSelfTestReport",
         [] {
             SmartSelfTestReport report;
             SmartSelfTestStageResult stage;
             // Set before the stage goes into the list, because the list takes a copy and a later
             // change to the local variable would not reach the report.
             stage.skipped = true;
             report.stages = {stage};
             return encoded(report);
         }},
        {"DataConsistencyResult",
         [] {
             DataConsistencyResult result;
             result.mismatches = {DataConsistencyMismatch{}};
             result.unreadableFolderCount = 2;
             result.readFailures = std::vector<DataConsistencyReadFailure>{{"/Volumes/Data/Photos", 5}};
             // False and zero are real answers here and must still be written. Pass 1 gets 0 and
             // pass 2 gets 3, so an encoder that left out zero counts would show up as a missing
             // "pass1ReadsAtMemorySpeed".
             result.pageCacheBypassed = false;
             result.pass1ReadsAtMemorySpeed = 0;
             result.pass2ReadsAtMemorySpeed = 3;
             return encoded(result);
         }},
        {"DriveUserNote", [] { return encoded(DriveUserNote{}); }},
    };
    return all;
}

// Compares the two sets of paths in both directions for the records in fullSamples(). A field
// added to a record without a table entry fails as unexpected, and a table entry that the output
// does not hold fails as missing, so the record, the table and the sample have to change together.
TEST(RecordJsonKeys, EveryRecordWritesExactlyItsFieldNamesNestedOnesIncluded) {
    for (const auto& [record, encode] : fullSamples()) {
        std::set<std::string> expected;
        expectedPaths(record, "", expected);
        std::set<std::string> actual;
        actualPaths(encode(), "", actual);

        std::vector<std::string> missing;
        std::vector<std::string> unexpected;
        // set_difference needs both ranges sorted alike, which std::set guarantees. Were "uuid"
        // written as "UUID", the volume path ending in "uuid" would land in missing and the one
        // ending in "UUID" in unexpected, so a rename shows both its old and its new name.
        std::ranges::set_difference(expected, actual, std::back_inserter(missing));
        std::ranges::set_difference(actual, expected, std::back_inserter(unexpected));
        // EXPECT rather than ASSERT, so one record with wrong keys does not hide the results of
        // those after it.
        EXPECT_TRUE(missing.empty()) << record << " lacks " << fmt::format("{}", fmt::join(missing, ", "));
        EXPECT_TRUE(unexpected.empty()) << record << " writes " << fmt::format("{}", fmt::join(unexpected, ", "));
    }
}

// Every record with a field list is reached from some sample, so a nested record's keys are pinned too.
TEST(RecordJsonKeys, EveryListedRecordIsCovered) {
    // Collects names from the table alone: the sampled records first, then whatever their field
    // lists nest. That is enough because the other test proves that the samples' output really
    // holds those nested paths.
    std::set<std::string> reached;
    for (const auto& [record, encode] : fullSamples()) {
        reached.insert(std::string(record));
        // A std::function instead of a plain lambda, because the function calls itself by name
        // through the reference capture.
        std::function<void(std::string_view)> visit = [&](std::string_view name) {
            for (const std::string_view field : recordFields.at(name)) {
                const auto colon = field.find(':');
                if (colon == std::string_view::npos) continue;
                const auto nested = field.substr(colon + 1);
                // insert reports true just the first time a name is seen, so a record nested in
                // several places is followed once, and a loop between records would end here.
                // SurfaceByteRange, for instance, is named three times by SurfaceBlockSample and
                // visited once.
                if (reached.insert(std::string(nested)).second) visit(nested);
            }
        };
        // Runs even if an earlier sample already reached this record. That repeats one level of
        // its fields, and the check on insert stops it from going deeper again.
        visit(record);
    }
    // Starts from the table, so a newly listed record fails by name until a sample contains it or
    // a sampled record nests it.
    for (const auto& [record, fields] : recordFields) EXPECT_TRUE(reached.contains(std::string(record))) << record;
}

}  // namespace
