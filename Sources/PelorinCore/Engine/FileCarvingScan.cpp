#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <unordered_set>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/CarveCandidateFinder.hpp"
#include "PelorinCore/Engine/CarveSectorGrid.hpp"
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/CarveWindowReader.hpp"
#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t windowStep = CarveWindowReader::windowStep;
constexpr std::int64_t smallestBadStep = 4096;
constexpr auto progressInterval = std::chrono::milliseconds(80);

std::string phaseText(std::string_view en, std::string_view tr) {
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

// One scan's state, from the open descriptor to the returned items.
class Sweep {
public:
    Sweep(int fd, std::int64_t blockSize, std::uint64_t start, std::uint64_t end, const std::string& sourcePath,
          const std::set<RescueFileCategory>& enabled, bool deduplicate, std::int64_t gridCells,
          const host::Clock& clock)
        : blockSize_(blockSize),
          start_(start),
          end_(end),
          position_(start),
          nextAllowed_(start),
          sourcePath_(sourcePath),
          enabled_(enabled),
          deduplicate_(deduplicate),
          active_(FileSignatureCatalog::allSignatures(), enabled),
          grid_(gridCells, end - start),
          windows_(fd, blockSize, end),
          reads_(fd, blockSize, &windows_),
          footers_(reads_),
          clock_(clock),
          started_(clock.now()) {}

    bool finished() const { return position_ >= end_; }

    // Reads and examines the next window; where not even its first block can be read, that block
    // is marked and stepped over.
    void sweepWindow(const FileCarvingEngine::OnItemFound& onItemFound,
                     const FileCarvingEngine::OnProgress& onProgress) {
        const std::int64_t got = readWindow();
        if (got <= 0) {
            grid_.mark(position_ - start_, SectorCellState::badSector);
            position_ += static_cast<std::uint64_t>(badStep());
            return;
        }
        const bool last = position_ + static_cast<std::uint64_t>(got) >= end_;
        const std::int64_t step = last ? got : std::min(got, windowStep);
        if (!last) windows_.readAhead(position_ + static_cast<std::uint64_t>(step));
        const std::uint8_t* window = windows_.data();
        grid_.markSwept(position_ - start_, static_cast<std::uint64_t>(step),
                        CarveSectorGrid::hasNonZeroByte(window, step));
        reads_.setWindow(window, position_, got);
        examine(window, got, step, onItemFound);
        position_ += static_cast<std::uint64_t>(step);

        const auto now = clock_.now();
        if (!lastReport_ || now - *lastReport_ >= progressInterval || finished()) {
            report(onProgress, phaseText("Signature carving", "İmza tabanlı ham tarama"));
        }
    }

    void report(const FileCarvingEngine::OnProgress& onProgress, const std::string& phase) {
        const auto now = clock_.now();
        lastReport_ = now;
        if (!onProgress) return;
        const double elapsed = std::max(std::chrono::duration<double>(now - started_).count(), 0.001);
        const std::uint64_t scanned = std::min(end_ - start_, position_ - start_);
        onProgress(CarveScanProgress{scanned, end_ - start_, static_cast<std::int64_t>(items_.size()),
                                     static_cast<double>(scanned) / elapsed, elapsed, grid_.cells(), phase});
    }

    std::vector<RecoverableFileItem> takeItems() { return std::move(items_); }

private:
    std::int64_t badStep() const { return std::max(blockSize_, smallestBadStep); }

    // A window that cannot be read whole is read again in halves, down to one block, so that the
    // bytes in front of an unreadable block are still examined rather than skipped with it. Inside
    // an unreadable region each block is tried once, on its own, as a failing disk may take long
    // over every attempt.
    std::int64_t readWindow() {
        const std::int64_t block = badStep();
        std::int64_t got = 0;
        if (inUnreadableRegion_) {
            got = windows_.readPrefix(position_, block);
        } else {
            got = windows_.read(position_);
            const auto whole =
                static_cast<std::int64_t>(std::min<std::uint64_t>(end_ - position_, CarveWindowReader::windowBytes));
            for (std::int64_t count = whole / 2 / block * block; got <= 0 && count >= block;
                 count = count / 2 / block * block) {
                got = windows_.readPrefix(position_, count);
            }
        }
        inUnreadableRegion_ = got <= 0;
        return got;
    }

    // Looks for files that begin in the first `step` bytes of the window; the signatures may look
    // on up to `got` bytes. Bytes inside a file whose length was confirmed are never examined again.
    void examine(const std::uint8_t* window, std::int64_t got, std::int64_t step,
                 const FileCarvingEngine::OnItemFound& onItemFound) {
        const auto& finder = CarveCandidateFinder::shared();
        for (std::int64_t i = 0; i < step;) {
            if (const std::uint64_t at = position_ + static_cast<std::uint64_t>(i); at < nextAllowed_) {
                i += jumpTowardsNextAllowed(at, step - i);
                continue;
            }
            i = finder.next(window, i, step, got);
            if (i >= step) break;
            const auto hit = CarveSignatureMatcher::match(window, i, got, active_);
            if (!hit) {
                ++i;
                continue;
            }
            const std::uint64_t at = position_ + static_cast<std::uint64_t>(i);
            const std::uint64_t candidateStart = at - static_cast<std::uint64_t>(hit->lead);
            const auto index = static_cast<std::int64_t>(items_.size()) + 1;
            auto carved = CarvedCandidateResolution::resolveCarvedCandidate(
                reads_, footers_, {*hit->spec, candidateStart, end_, sourcePath_, index, enabled_});
            if (!carved) {
                ++i;
                continue;
            }
            // Only a length the file's own structure confirmed hides its bytes from the sweep: a
            // guessed one may cover other files, as when stray signature bytes precede a real file.
            if (carved->lengthIsGuess) {
                keep(std::move(carved->item), onItemFound);
                ++i;
                continue;
            }
            nextAllowed_ =
                candidateStart + static_cast<std::uint64_t>(std::max(carved->item.byteLength, hit->spec->minBytes));
            keep(std::move(carved->item), onItemFound);
            i += jumpTowardsNextAllowed(at, step - i);
        }
    }

    std::int64_t jumpTowardsNextAllowed(std::uint64_t at, std::int64_t leftInStep) const {
        const std::uint64_t distance = nextAllowed_ > at ? nextAllowed_ - at : 0;
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min<std::uint64_t>(distance, leftInStep)));
    }

    // A duplicate is dropped without a trace: no index, no callback, no mark on the grid.
    void keep(RecoverableFileItem item, const FileCarvingEngine::OnItemFound& onItemFound) {
        if (deduplicate_ && item.sha256 && !digests_.insert(*item.sha256).second) return;
        items_.push_back(std::move(item));
        const RecoverableFileItem& kept = items_.back();
        grid_.mark(kept.byteOffset - start_, SectorCellState::hitFound);
        if (onItemFound) onItemFound(kept);
    }

    std::int64_t blockSize_;
    bool inUnreadableRegion_ = false;
    std::uint64_t start_;
    std::uint64_t end_;
    std::uint64_t position_;
    std::uint64_t nextAllowed_;
    const std::string& sourcePath_;
    const std::set<RescueFileCategory>& enabled_;
    bool deduplicate_;
    CarveSignatureMatcher::ActiveSignatures active_;
    CarveSectorGrid grid_;
    CarveWindowReader windows_;
    CarveSourceReads reads_;
    CarvedFooterSearch footers_;
    std::vector<RecoverableFileItem> items_;
    std::unordered_set<std::string> digests_;
    const host::Clock& clock_;
    host::Clock::MonotonicTime started_;
    std::optional<host::Clock::MonotonicTime> lastReport_;
};

std::uint64_t rangeEnd(std::uint64_t start, std::optional<std::uint64_t> maxLength, std::uint64_t size) {
    if (maxLength && *maxLength > 0 && *maxLength <= std::numeric_limits<std::uint64_t>::max() - start &&
        start + *maxLength < size) {
        return start + *maxLength;
    }
    return size;
}

}  // namespace

FileCarvingEngine::FileCarvingEngine() : clock_(&host::SystemClock::shared()) {}

FileCarvingEngine::FileCarvingEngine(const host::Clock& clock) : clock_(&clock) {}

std::vector<RecoverableFileItem> FileCarvingEngine::scan(
    const std::string& sourcePath, std::optional<std::int32_t> sourceFD, std::uint64_t startOffset,
    std::optional<std::uint64_t> maxLength, const std::set<RescueFileCategory>& enabledCategories,
    bool deduplicateBySHA256, std::int64_t sectorGridCount, bool preservePartialOnCancel,
    const ShouldCancel& shouldCancel, const OnItemFound& onItemFound, const OnProgress& onProgress) const {
    host::FileDescriptor ownDescriptor;
    int fd = sourceFD && *sourceFD >= 0 ? *sourceFD : -1;
    if (fd < 0) {
        const int opened = openSourceReadOnly(sourcePath);
        if (opened < 0) throw FileCarvingError(FileCarvingError::CannotOpenSource{sourcePath, errno});
        ownDescriptor.reset(opened);
        fd = ownDescriptor.get();
    }
    const host::UncachedScope uncached(fd);
    const std::int64_t blockSize = RawSourceReader::blockSize(fd);
    const std::uint64_t size = RawSourceReader::measureByteSize(fd);
    if (size == 0 || startOffset >= size) throw FileCarvingError(FileCarvingError::EmptySource{sourcePath});

    Sweep sweep(fd, blockSize, startOffset, rangeEnd(startOffset, maxLength, size), sourcePath, enabledCategories,
                deduplicateBySHA256, sectorGridCount, *clock_);
    while (!sweep.finished()) {
        if (shouldCancel && shouldCancel()) {
            if (!preservePartialOnCancel) throw FileCarvingError(FileCarvingError::Cancelled{});
            sweep.report(onProgress, phaseText("Scan stopped (results kept)", "Tarama durduruldu (bulgular korundu)"));
            break;
        }
        sweep.sweepWindow(onItemFound, onProgress);
    }
    return sweep.takeItems();
}

}  // namespace pelorin
