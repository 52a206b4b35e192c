#pragma once
// The whole machine's storage in one graded audit (drives, kernel I/O errors, storage panics,
// heavy writers), and the health gate that turns drives, their change since baseline and panic
// reports into a healthy / warning / critical status for scripts.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"

namespace drevon {

class SystemStorageAuditEngine {
public:
    // English text, then Turkish.
    using StageHandler = std::function<void(const std::string&, const std::string&)>;

    struct HealthGateResult {
        FleetHealthGateStatus status = FleetHealthGateStatus::healthy;
        std::string summaryEN;
        std::vector<std::string> findings;  // in the order found

        bool operator==(const HealthGateResult&) const = default;
    };

    // The sources of this process's machine.
    SystemStorageAuditEngine();
    SystemStorageAuditEngine(SmartDiagnosticsEngine diagnosticsEngine, KernelDriverTelemetryReader kernelReader,
                             StoragePanicForensicsScanner panicScanner, DiskIOProcessInspector writerInspector);

    // Reads every source once (the kernel log for 1 to 72 hours, panic reports of 30 days) and
    // grades what it found. A source that cannot be read contributes nothing; a kernel log that could not
    // be read is said to be so, never counted as clean; never fails.
    SystemStorageAuditReport runFullAudit(const SmartMonitorSettings& settings, std::int64_t includeKernelLogHours,
                                          const StageHandler& onStageUpdate = {}) const;

    // Starts at 100 and deducts for weak drives, their alerts, kernel I/O errors and storage
    // panics; every finding gives one action line per language, in the same order. A kernel log or panic
    // report folders that were not read cost nothing and earn nothing: an action line says so in place of a
    // clean result; without `anyPanicFolderRead` the panics were not checked at all. Kernel errors the scan set
    // aside as no drive's (disk images, loop devices) are named in a line per device, but grade nothing.
    static SystemStorageAuditReport evaluateAudit(const std::string& hostName,
                                                  const std::vector<DriveDiagnosticReport>& drives,
                                                  const KernelLogScan& kernelLog,
                                                  const std::vector<StoragePanicEvent>& storagePanics,
                                                  const std::vector<ProcessDiskIOItem>& topWriters,
                                                  double elapsedSeconds,
                                                  const std::vector<std::filesystem::path>& unreadPanicFolders = {},
                                                  bool anyPanicFolderRead = true);

    // `baselineDeltas` is keyed by drive report id. Advisory alerts count only when `strict`. Storage errors
    // in the kernel log raise the status as the audit grades them. What was not read (a drive's S.M.A.R.T. or
    // error counters, the kernel log, panic report folders) is named among the findings and in the summary, so
    // an OK never stands for it; it raises nothing, unless `strict`, which makes it a warning.
    static HealthGateResult evaluateHealthGate(const std::vector<DriveDiagnosticReport>& drives,
                                               const std::map<std::string, DriveBaselineDelta>& baselineDeltas,
                                               const std::vector<StoragePanicEvent>& storagePanics,
                                               const KernelLogScan& kernelLog, bool strict,
                                               const std::vector<std::filesystem::path>& unreadPanicFolders = {});

private:
    SmartDiagnosticsEngine diagnosticsEngine_;
    KernelDriverTelemetryReader kernelReader_;
    StoragePanicForensicsScanner panicScanner_;
    DiskIOProcessInspector writerInspector_;
};

}  // namespace drevon
