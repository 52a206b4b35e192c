/*
 * Gathers the sources of an audit and hands them to evaluateAudit for the grade. The kernel log
 * query starts first, on a thread of its own, since it needs nothing from the drives; its answer
 * becomes a scan only after inspectMachine has returned the disks to set aside. Panic reports and
 * writers are then read in turn on the calling thread. Results stay in locals until the report is
 * built, and two facts about the writers are added to it last.
 */
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"

#include <algorithm>
#include <chrono>
#include <future>

#include <fmt/format.h>

#include "HostPlatform/HostFacts.hpp"

namespace drevon {
namespace {

constexpr std::int64_t kMaxKernelLogHours = 72;
constexpr std::int64_t kMaxKernelEvents = 40;
constexpr std::int64_t kPanicWindowDays = 30;
constexpr std::int64_t kMaxPanics = 10;
constexpr std::int64_t kTopWriters = 8;
constexpr std::uint64_t kMinWriterBytes = 1'048'576;
constexpr double kMinElapsedSeconds = 0.01;

}  // namespace

SystemStorageAuditEngine::SystemStorageAuditEngine()
    : SystemStorageAuditEngine(SmartDiagnosticsEngine(), KernelDriverTelemetryReader(), StoragePanicForensicsScanner(),
                               DiskIOProcessInspector()) {}

SystemStorageAuditEngine::SystemStorageAuditEngine(SmartDiagnosticsEngine diagnosticsEngine,
                                                   KernelDriverTelemetryReader kernelReader,
                                                   StoragePanicForensicsScanner panicScanner,
                                                   DiskIOProcessInspector writerInspector)
    : diagnosticsEngine_(std::move(diagnosticsEngine)),
      kernelReader_(std::move(kernelReader)),
      panicScanner_(panicScanner),
      writerInspector_(std::move(writerInspector)) {}

SystemStorageAuditReport SystemStorageAuditEngine::runFullAudit(const SmartMonitorSettings& settings,
                                                                std::int64_t includeKernelLogHours,
                                                                const StageHandler& onStageUpdate) const {
    const auto start = std::chrono::steady_clock::now();
    // Brings the caller's figure into 1 to 72: 0 or -5 becomes 1, and 100 becomes 72. The query
    // and the stage text share the result, so the hours shown are the hours asked for.
    const auto hours = std::clamp<std::int64_t>(includeKernelLogHours, 1, kMaxKernelLogHours);
    // Calling an empty std::function throws, and the handler is empty by default, so stages are
    // reported through this check.
    const auto stage = [&](const std::string& en, const std::string& tr) {
        if (onStageUpdate) onStageUpdate(en, tr);
    };

    // The log tool runs beside the inspection of the drives; its lines are counted once the inspection has told
    // which disks are no drives.
    auto kernelLogAnswer =
        std::async(std::launch::async, [this, hours] { return kernelReader_.askKernelLog(hours); });
    stage("Stage 1/3: Inspecting physical drives, S.M.A.R.T., USB bridges & APFS containers…",
          "Aşama 1/3: Fiziksel diskler, S.M.A.R.T., USB köprüleri ve APFS konteynerleri taranıyor…");
    // Should this throw, the future from std::async waits in its destructor for the log query to
    // end, so that thread cannot go on using `this` after the call has been left.
    const auto [drives, nonDriveDisks] = diagnosticsEngine_.inspectMachine(settings);

    stage(fmt::format("Stage 2/3: Scanning kernel I/O error logs ({}h) & 30d storage panic reports…", hours),
          fmt::format("Aşama 2/3: Çekirdek G/Ç günlüğü ({} saat) ve 30 günlük depolama panic raporları "
                      "taranıyor…",
                      hours));
    // get() blocks until the query has ended and rethrows what it threw; it can be called once per
    // future.
    const auto kernelLog = kernelReader_.scanOf(kernelLogAnswer.get(), kMaxKernelEvents, nonDriveDisks);
    const auto panics = panicScanner_.scanRecentStoragePanics(std::nullopt, kPanicWindowDays, kMaxPanics);

    stage("Stage 3/3: Inspecting top SSD TBW writers & calculating A+–F fleet grade…",
          "Aşama 3/3: En çok SSD yazan uygulamalar inceleniyor ve A+–F genel not hesaplanıyor…");
    const auto writers = writerInspector_.topDiskWriters(kTopWriters, kMinWriterBytes);

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    auto report = evaluateAudit(host::hostName(), drives, kernelLog, panics, writers,
                                std::max(elapsed.count(), kMinElapsedSeconds),
                                panicScanner_.unreadableFolders(std::nullopt), panicScanner_.readsAnyFolder(std::nullopt));
    report.ownProcessesOnly = !writerInspector_.seesEveryUser();
    // Takes the same byte threshold as the writer list above, so both speak of the same size of
    // writer.
    report.othersWritesDiscarded = writerInspector_.othersWritesDiscarded(kMinWriterBytes);
    return report;
}

}  // namespace drevon
