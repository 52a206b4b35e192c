#pragma once
// Where a drive's trouble most likely comes from (four fault domains, one verdict each), the
// storage-related panic reports found on the machine, and the stored record of a finished
// surface scan with the comparison of a drive's last two scans.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Fault isolation ----

// Declared in the order the pillars of a report follow.
enum class FaultDomainKind { mediaSurface, cableBusPower, thermalEndurance, filesystemAPFS };

std::string_view rawValue(FaultDomainKind domain);
std::optional<FaultDomainKind> fromRawValue(host::Tag<FaultDomainKind>, std::string_view raw);

struct FaultPillarVerdict {
    FaultDomainKind domain = FaultDomainKind::mediaSurface;
    std::string titleEN;
    std::string titleTR;
    std::int64_t score = 100;  // 0 is a certain fault, 100 no sign of trouble
    SmartAttributeSeverity severity = SmartAttributeSeverity::ok;
    std::string summaryEN;
    std::string summaryTR;
    // False when nothing about this domain was read (no counter, sensor, scan or check): its score is then
    // no finding either way, held at 100 and "ok" in memory and written as null. Stored only when false, so
    // verdicts written before it existed read as judged.
    bool hadEvidence = true;

    FaultPillarVerdict() = default;
    // Holds the score within 0…100; a verdict read from JSON keeps its stored score.
    FaultPillarVerdict(FaultDomainKind domain, std::string titleEN, std::string titleTR, std::int64_t score,
                       SmartAttributeSeverity severity, std::string summaryEN, std::string summaryTR);

    std::string_view id() const { return rawValue(domain); }

    bool operator==(const FaultPillarVerdict&) const = default;
};

void toJson(host::Json& out, const FaultPillarVerdict& value);
void fromJson(const host::Json& in, FaultPillarVerdict& value);

struct DriveFaultIsolationReport {
    std::string driveID;
    std::string driveName;
    std::vector<FaultPillarVerdict> pillars;
    std::optional<FaultDomainKind> primaryCauseDomain;  // absent when no pillar points at a cause
    std::string headlineEN;
    std::string headlineTR;
    std::string recommendedNextStepEN;
    std::string recommendedNextStepTR;
    // The medium is too weak to risk a file-system repair before the data is copied off.
    bool warnAgainstFsckBeforeClone = false;

    bool operator==(const DriveFaultIsolationReport&) const = default;
};

void toJson(host::Json& out, const DriveFaultIsolationReport& value);
void fromJson(const host::Json& in, DriveFaultIsolationReport& value);

// ---- Panic forensics ----

struct StoragePanicEvent {
    host::Uuid id;
    std::string fileName;
    std::string filePath;
    std::chrono::system_clock::time_point occurredAt{};  // the report file's modification date
    std::string matchedSubsystem;
    SmartAttributeSeverity severity = SmartAttributeSeverity::ok;
    std::string snippet;  // the matching line of the report, trimmed

    bool operator==(const StoragePanicEvent&) const = default;
};

void toJson(host::Json& out, const StoragePanicEvent& value);
void fromJson(const host::Json& in, StoragePanicEvent& value);

// How many of the panic report folders a look could read.
enum class PanicFoldersRead { every, some, none };

// The number of storage panic reports found, as every form shows it. Where some report folders were not read,
// finding none is "none in what could be read" (a 0 would read as a clean record) and a count found is marked
// incomplete; where none could be read, nothing was checked. Each is followed by why where `notReadReason` is given.
std::string storagePanicCountText(std::size_t found, PanicFoldersRead read, bool turkish,
                                  std::string_view notReadReason = {});

// ---- Stored surface scans ----

// A finished scan without its per-cell detail: enough to list a drive's scans and compare two.
struct SurfaceScanRecord {
    host::Uuid id;
    std::string driveKey;
    std::string diskID;
    std::string targetDisplayName;
    SurfaceScanMode mode = SurfaceScanMode::quickZones;
    std::uint64_t scannedBytes = 0;
    std::int64_t completedCells = 0;
    std::int64_t badBlockCount = 0;
    std::int64_t criticalDelayCount = 0;
    std::int64_t verySlowCount = 0;
    double avgLatencyMs = 0;
    double p95LatencyMs = 0;
    double p99LatencyMs = 0;
    double avgThroughputMBps = 0;
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point scannedAt{};

    // A new record, with a new id, of any summary.
    static SurfaceScanRecord from(const SurfaceScanSummary& summary, std::string driveKey, std::string diskID);

    bool operator==(const SurfaceScanRecord&) const = default;
};

void toJson(host::Json& out, const SurfaceScanRecord& value);
void fromJson(const host::Json& in, SurfaceScanRecord& value);

// The newer of a drive's last two scans against the older one. Never stored.
struct SurfaceScanDiff {
    std::chrono::system_clock::time_point previousScanDate{};
    std::int64_t badBlockDelta = 0;
    std::int64_t slowBlockDelta = 0;  // change in very slow plus critically delayed cells
    double previousP99Ms = 0;
    double currentP99Ms = 0;
    double previousThroughputMBps = 0;
    double currentThroughputMBps = 0;

    // New bad cells, three or more new slow cells, or a 99th-percentile latency up by 40 ms or
    // more. Throughput alone never counts: it varies with the bus and the load.
    bool hasWorseningSurface() const;

    bool operator==(const SurfaceScanDiff&) const = default;
};

}  // namespace drevon
