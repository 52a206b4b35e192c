#pragma once
// Results of whole-machine and whole-volume checks: the full storage audit with its Markdown
// summary, the volume verification and the thermal stress result.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Storage audit ----

// The raw value is also the text shown.
enum class SystemAuditLetterGrade { aPlus, a, b, c, d, f };

std::string_view rawValue(SystemAuditLetterGrade grade);
std::optional<SystemAuditLetterGrade> fromRawValue(host::Tag<SystemAuditLetterGrade>, std::string_view raw);
// A score above 100 is no valid score and grades F.
SystemAuditLetterGrade systemAuditLetterGradeFrom(std::int64_t score);

struct SystemStorageAuditReport {
    host::Uuid id;
    std::chrono::system_clock::time_point auditedAt{};
    std::string hostName;
    std::int64_t overallScore = 0;
    SystemAuditLetterGrade letterGrade = SystemAuditLetterGrade::f;
    std::vector<DriveDiagnosticReport> drives;
    // Named for the default window; covers the last kernelLogWindowHours hours, whatever they are.
    std::vector<KernelDiskLogEvent> kernelErrorEvents24h;
    std::int64_t kernelLogWindowHours = 24;
    std::vector<StoragePanicEvent> storagePanicEvents;
    std::vector<ProcessDiskIOItem> topTBWWriters;
    std::int64_t criticalFindingCount = 0;
    std::int64_t warningFindingCount = 0;
    std::int64_t advisoryFindingCount = 0;
    std::vector<std::string> prioritizedActionsEN;  // most urgent first
    std::vector<std::string> prioritizedActionsTR;  // the same actions, in the same order
    double elapsedSeconds = 0;
    // Present when the kernel log could not be read: its events are then unknown, not zero, and the grade
    // leaves it out. Absent when it was read, and in reports from before it was kept.
    std::optional<std::string> kernelLogNotReadReason;
    // Present when the window held more failed requests of drives than are listed in kernelErrorEvents24h: all of
    // them.
    std::optional<std::int64_t> kernelErrorEventsCounted;
    // The failed requests of devices that are no drive (disk images, loop devices), by device: counted apart from
    // the drives', listed in no event list, grading nothing. Absent when there were none, and in reports from before
    // they were kept apart (whose event lists and counts hold them).
    std::optional<std::map<std::string, std::int64_t>> notADriveKernelErrors;
    // Present when panic report folders could not be listed: which, and who may list them. The panics found
    // are then not all there are. Absent when every folder was read, and in reports from before it was kept.
    std::optional<std::string> panicReportsNotReadReason;
    // The same reason in Turkish. Absent in reports from before it was kept, which then show the English one.
    std::optional<std::string> panicReportsNotReadReasonTR;
    // True when not one panic report folder could be read (each closed to the auditing account, missing, or
    // without the file system that keeps its records): the panics were then not checked at all. Absent when
    // some folder was read, and in reports from before it was kept.
    std::optional<bool> panicReportsNoneRead;
    // Whether only the auditing account's own processes could be listed among the writers, so an empty list is no
    // word that nothing wrote. Absent in reports from before it was kept.
    std::optional<bool> ownProcessesOnly;
    // Processes that deleted data others wrote before it reached the disk: those bytes are still counted for the
    // writers listed. Absent in reports from before it was kept.
    std::optional<std::vector<ProcessDiscardedWrites>> othersWritesDiscarded;

    SystemStorageAuditReport() = default;
    // Holds the score within 0…100 and the window at 1 hour or more. The grade is kept as given,
    // not derived again from the held score.
    SystemStorageAuditReport(host::Uuid id, std::chrono::system_clock::time_point auditedAt, std::string hostName,
                             std::int64_t overallScore, SystemAuditLetterGrade letterGrade,
                             std::vector<DriveDiagnosticReport> drives,
                             std::vector<KernelDiskLogEvent> kernelErrorEvents24h, std::int64_t kernelLogWindowHours,
                             std::vector<StoragePanicEvent> storagePanicEvents,
                             std::vector<ProcessDiskIOItem> topTBWWriters, std::int64_t criticalFindingCount,
                             std::int64_t warningFindingCount, std::int64_t advisoryFindingCount,
                             std::vector<std::string> prioritizedActionsEN,
                             std::vector<std::string> prioritizedActionsTR, double elapsedSeconds);

    // What the grade could not look at, each left out of the score rather than counted clean: "kernelLog",
    // "panicReports", then "driveCounters:" and the id of each drive whose own counters were not read. Empty
    // when the grade covers everything. Written beside the grade in JSON; derived, never read back.
    std::vector<std::string> gradeNotCovering() const;
    // The same in words ("Not covering: the kernel log (not read)"); empty when nothing is left out.
    std::string gradeNotCoveringText(bool turkish) const;
    // None of the sources the grade stands on was read (no drive's counters, neither the kernel log nor the
    // panic reports): the score is only what is left when nothing is deducted, so there is no grade to show.
    // Written to JSON as a null score and grade.
    bool gradeRestsOnNothingRead() const;
    // The grade as every form shows it: "A+ (100/100)", or "not graded (nothing read)".
    std::string gradeText(bool turkish) const;

    // The kernel errors listed, as "40 of 308" when more were counted.
    std::string kernelErrorCountText(bool turkish) const;

    // How many of the panic report folders the audit read.
    PanicFoldersRead panicFoldersRead() const;

    // The audit's headline figures as every form shows them, label first: the grade with what it does not
    // cover, the finding counts, the kernel errors in the window and the storage panics, each of the last two
    // saying why it was not read where its source could not be read. The documents name the finding counts in
    // English in both languages; the studio's card names them in its own.
    struct HeadlineFigure {
        std::string label;
        std::string value;
    };
    enum class FindingWords { english, ofLanguage };
    std::vector<HeadlineFigure> headlineFigures(bool turkish, FindingWords words = FindingWords::english) const;

    // The audit as a Markdown document, without a final line feed.
    std::string toMarkdownSummary(bool turkish) const;
    // The same summary line by line, so that a line break inside a drive's name stays inside its line.
    std::vector<std::string> markdownSummaryLines(bool turkish) const;

    bool operator==(const SystemStorageAuditReport&) const = default;
};

void toJson(host::Json& out, const SystemStorageAuditReport& value);
void fromJson(const host::Json& in, SystemStorageAuditReport& value);

// ---- Volume verification and thermal stress ----

struct VolumeVerifyReport {
    host::Uuid id;
    std::string targetIdentifier;
    std::string volumeName;
    bool passed = false;
    std::int32_t exitCode = 0;
    std::string summaryEN;
    std::string summaryTR;
    std::vector<std::string> detectedIssues;
    std::string rawOutput;
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point checkedAt{};
    // Why the check could not look at the volume (no checker, the device refused, the volume in use).
    // Such a report is neither a pass nor a finding about the file system. Absent when the check ran,
    // and in reports from before it was kept.
    std::optional<std::string> notCheckedReason;

    bool wasNotChecked() const { return notCheckedReason.has_value(); }

    bool operator==(const VolumeVerifyReport&) const = default;
};

void toJson(host::Json& out, const VolumeVerifyReport& value);
void fromJson(const host::Json& in, VolumeVerifyReport& value);

struct ThermalStressResult {
    ferrow::DiskBenchmarkResult benchmark;
    std::optional<std::int64_t> tempStartCelsius;
    std::optional<std::int64_t> tempPeakCelsius;
    std::optional<std::int64_t> tempEndCelsius;
    double randomReadAccessTimeMs = 0;
    bool throttlingDetected = false;

    ThermalStressResult() = default;
    // The access time is derived here, once, from the benchmark's random-read rate.
    ThermalStressResult(ferrow::DiskBenchmarkResult benchmark, std::optional<std::int64_t> tempStartCelsius,
                        std::optional<std::int64_t> tempPeakCelsius, std::optional<std::int64_t> tempEndCelsius,
                        bool throttlingDetected);

    const host::Uuid& id() const { return benchmark.id; }
    // The rise from start to peak, never negative; absent without both readings.
    std::optional<std::int64_t> tempDeltaCelsius() const;

    bool operator==(const ThermalStressResult&) const = default;
};

void toJson(host::Json& out, const ThermalStressResult& value);
void fromJson(const host::Json& in, ThermalStressResult& value);

}  // namespace drevon
