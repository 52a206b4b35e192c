#include "FerrowCore/Engine/DiskBenchmarkEngine.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "FerrowCore/Engine/DiskBenchmarkPlan.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/OwnedScratch.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace ferrow {
namespace {

constexpr double kMiB = 1'048'576.0;
// Floors of the time divisors, so an instant pass gives a large finite figure.
constexpr double kFinalFloor = 0.0005;
constexpr double kLiveFloor = 0.001;
constexpr std::string_view kScratchPrefix = ".ferrow-bench-";

struct Phase {
    const char* en;
    const char* tr;
};
constexpr Phase kSequentialWrite{"Sequential Write (1 MiB)…", "Sıralı Yazma (1 MiB)…"};
constexpr Phase kSequentialRead{"Sequential Read (1 MiB)…", "Sıralı Okuma (1 MiB)…"};
constexpr Phase kRandomWrite{"Random 4 KiB Write…", "Rastgele 4 KiB Yazma…"};
constexpr Phase kRandomRead{"Random 4 KiB Read…", "Rastgele 4 KiB Okuma…"};
constexpr Phase kComplete{"Benchmark complete", "Hız testi tamamlandı"};

// A transfer that moved fewer bytes than asked without an errno of its own failed all the same. The byte it
// started at says where the medium failed, which the pass alone does not.
[[noreturn]] void failTransfer(ssize_t result, const char* what, std::uint64_t offset) {
    throw std::system_error(result < 0 ? errno : EIO, std::generic_category(),
                            fmt::format("{} at byte {}", what, offset));
}

// A flush that failed lost writes the pass has timed as done: the run fails with the medium's error.
void flushOrFail(bool flushed, const char* what) {
    if (!flushed) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what);
}

// The test file lives exactly as long as the run: closed, then removed, on every way out.
class TemporaryFile {
public:
    TemporaryFile(DiskBenchmarkStorage& storage, const host::ScratchFolder& folder, std::string name)
        : file_(storage.createFile(folder, name)), folder_(folder), name_(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset();
        folder_.remove(name_);
    }
    DiskBenchmarkFile& operator*() const { return *file_; }

private:
    std::unique_ptr<DiskBenchmarkFile> file_;
    const host::ScratchFolder& folder_;
    std::string name_;
};

class BenchmarkRun {
public:
    BenchmarkRun(const DiskBenchmarkPlan& plan, DiskBenchmarkFile& file, const host::Clock& clock,
                 const vyra::VyraProcessCancellation* cancellation,
                 const std::function<void(const DiskBenchmarkProgress&)>& onProgress)
        : plan_(plan), file_(file), clock_(clock), cancellation_(cancellation), onProgress_(onProgress) {}

    double seconds() const { return std::chrono::duration<double>(clock_.now().time_since_epoch()).count(); }

    void report(double fraction, const Phase& phase, double currentMBps) const {
        if (onProgress_) onProgress_(DiskBenchmarkProgress(fraction, phase.en, phase.tr, currentMBps));
    }

    // MiB per second of the whole pass, flush included.
    double sequentialWrite() {
        report(0.05, kSequentialWrite, 0);
        const double start = seconds();
        for (std::int64_t j = 0; j < plan_.blocks; ++j) {
            poll();
            const auto offset = static_cast<std::uint64_t>(j) * kBenchmarkBlockBytes;
            const auto written = file_.writeAt(plan_.pattern.data(), kBenchmarkBlockBytes, offset);
            if (written != static_cast<ssize_t>(kBenchmarkBlockBytes)) failTransfer(written, "sequential write", offset);
            reportBlock(j, 0.05, 0.35, kSequentialWrite, static_cast<double>(j + 1), start);
        }
        errno = 0;
        flushOrFail(file_.fullSync(), "flush after the sequential write");
        return static_cast<double>(plan_.blocks) / std::max(seconds() - start, kFinalFloor);
    }

    // Stops early at the end of the file; a failed read fails the run.
    double sequentialRead() {
        report(0.42, kSequentialRead, 0);
        std::uint64_t bytesRead = 0;
        const double start = seconds();
        for (std::int64_t k = 0; k < plan_.blocks; ++k) {
            poll();
            const auto got = file_.readAt(buffer_.data(), kBenchmarkBlockBytes, bytesRead);
            if (got == 0) break;
            if (got < 0) failTransfer(got, "sequential read", bytesRead);
            bytesRead += static_cast<std::uint64_t>(got);
            reportBlock(k, 0.42, 0.33, kSequentialRead, static_cast<double>(bytesRead) / kMiB, start);
        }
        return static_cast<double>(bytesRead) / kMiB / std::max(seconds() - start, kFinalFloor);
    }

    // Seconds the random writes took, sync included.
    double randomWrite() {
        report(0.78, kRandomWrite, 0);
        const double start = seconds();
        for (const auto offset : plan_.offsets) {
            poll();
            const auto written = file_.writeAt(plan_.pattern.data(), kBenchmarkPageBytes, offset);
            if (written != static_cast<ssize_t>(kBenchmarkPageBytes)) failTransfer(written, "random write", offset);
        }
        errno = 0;
        flushOrFail(file_.sync(), "flush after the random writes");
        return std::max(seconds() - start, kFinalFloor);
    }

    double randomRead() {
        report(0.9, kRandomRead, 0);
        const double start = seconds();
        for (const auto offset : plan_.offsets) {
            poll();
            const auto got = file_.readAt(buffer_.data(), kBenchmarkPageBytes, offset);
            if (got != static_cast<ssize_t>(kBenchmarkPageBytes)) failTransfer(got, "random read", offset);
        }
        return std::max(seconds() - start, kFinalFloor);
    }

private:
    void poll() const {
        if (cancellation_ != nullptr && cancellation_->isCancelled()) throw vyra::VyraProcessError::cancelled();
    }

    // About twelve reports per pass, and always one for the last block.
    void reportBlock(std::int64_t index, double base, double span, const Phase& phase, double mebibytesDone,
                     double start) const {
        if (index % plan_.progressInterval != 0 && index != plan_.blocks - 1) return;
        const double done = static_cast<double>(index + 1) / static_cast<double>(plan_.blocks);
        report(base + span * done, phase, mebibytesDone / std::max(seconds() - start, kLiveFloor));
    }

    const DiskBenchmarkPlan& plan_;
    DiskBenchmarkFile& file_;
    const host::Clock& clock_;
    const vyra::VyraProcessCancellation* cancellation_;
    const std::function<void(const DiskBenchmarkProgress&)>& onProgress_;
    PageAlignedBytes buffer_ = PageAlignedBytes(kBenchmarkBlockBytes);
};

}  // namespace

DiskBenchmarkEngine::DiskBenchmarkEngine()
    : DiskBenchmarkEngine(std::make_shared<UncachedBenchmarkStorage>(), host::SystemClock::shared()) {}

DiskBenchmarkEngine::DiskBenchmarkEngine(std::shared_ptr<DiskBenchmarkStorage> storage, const host::Clock& clock)
    : storage_(std::move(storage)), clock_(&clock) {}

DiskBenchmarkResult DiskBenchmarkEngine::runBenchmark(
    const std::filesystem::path& targetDirectory, const std::string& volumeName, std::int64_t sampleSizeMB,
    const vyra::VyraProcessCancellation* cancellation,
    const std::function<void(const DiskBenchmarkProgress&)>& onProgress) const {
    const std::int64_t required =
        DiskBenchmarkPlan::clampedBlocks(sampleSizeMB) * 2 * static_cast<std::int64_t>(kBenchmarkBlockBytes);
    // Held once: the test file is made and removed in the folder reached now. What killed runs left behind is gone
    // before the free space is measured.
    const auto target = host::ScratchFolder::open(targetDirectory);
    host::removeStaleScratch(target, kScratchPrefix);
    const auto available = storage_->availableCapacity(target).value_or(0);
    // A volume that reports no free space at all is given the benefit of the doubt.
    if (available >= 1 && available < required)
        throw DiskOperationError(DiskOperationError::InsufficientDiskSpace{required, available});

    const auto name = host::ownedScratchName(kScratchPrefix, host::Uuid::random().uuidString(), ".tmp");
    const auto startTime = clock_->now();
    const auto plan = DiskBenchmarkPlan::make(sampleSizeMB);
    const TemporaryFile file(*storage_, target, name);
    BenchmarkRun run(plan, *file, *clock_, cancellation, onProgress);

    const double sequentialWriteMBps = run.sequentialWrite();
    const double sequentialReadMBps = run.sequentialRead();
    const double transfers = static_cast<double>(plan.offsets.size());
    const double randomMiB = transfers * kBenchmarkPageBytes / kMiB;
    const double writeSeconds = run.randomWrite();
    const double readSeconds = run.randomRead();
    const double elapsed = std::max(std::chrono::duration<double>(clock_->now() - startTime).count(), kLiveFloor);

    run.report(1.0, kComplete, std::max(sequentialReadMBps, 0.0));
    return DiskBenchmarkResult(host::Uuid::random(), volumeName, targetDirectory.string(), plan.blocks,
                               sequentialWriteMBps, sequentialReadMBps, randomMiB / writeSeconds,
                               randomMiB / readSeconds, transfers / writeSeconds, transfers / readSeconds, elapsed,
                               clock_->wallNow());
}

}  // namespace ferrow
