#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/CarveCandidateFinder.hpp"
#include "PelorinCore/Engine/CarveSectorGrid.hpp"
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/CarveWindowReader.hpp"
#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/CarvedItemChecks.hpp"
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
// The most bytes a file begins before its signature: the size of an "ftyp" box in front of it.
constexpr std::int64_t mostLead = 4;
constexpr auto progressInterval = std::chrono::milliseconds(80);
// Bytes copied for items whose checks are under way, at most; a spare buffer larger than the last
// of these is given back rather than kept for the next item.
constexpr std::size_t mostWaitingBytes = 192 * 1'048'576;
constexpr std::size_t largestSpareBuffer = 8 * 1'048'576;
// Bytes every copy is given room for at least: the digest of any item, photo or not, so that the
// buffers passed from item to item seldom need remaking.
constexpr std::size_t leastCopyRoom = 4 * 1'048'576;

std::string phaseText(std::string_view en, std::string_view tr) {
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

// One scan's state, from the open descriptor to the returned items. Each item found waits for its
// digest, and a photo for the check of its picture, which run on other threads; items are kept in
// the order they were found once their checks are done. The sweep reads on meanwhile as if each
// photo's picture held together; where one does not and its length comes out shorter, the sweep
// goes back to where that photo's signature was found, as if it had waited.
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
          started_(clock.now()),
          checks_(CarvedItemChecks::defaultWorkers()),
          mostWaiting_(2 * CarvedItemChecks::defaultWorkers() + 2) {}

    bool finished() const { return position_ >= end_ && waiting_.empty(); }

    // Reads and examines the next window; where not even its first block can be read, that block
    // is marked and stepped over. Past the end, waits for the items still being checked.
    void sweepWindow(const FileCarvingEngine::OnItemFound& onItemFound,
                     const FileCarvingEngine::OnProgress& onProgress) {
        onItemFound_ = &onItemFound;
        if (position_ >= end_) {
            settle(true);
            report(onProgress, phaseText("Signature carving", "İmza tabanlı ham tarama"));
            return;
        }
        const std::int64_t got = readWindow();
        if (got <= 0) {
            // The grid shows a found item under a bad sector as the bad sector: the items before it are kept first.
            if (!settle(true)) return;
            grid_.mark(position_ - start_, SectorCellState::badSector);
            position_ += static_cast<std::uint64_t>(badStep());
            return;
        }
        const bool last = position_ + static_cast<std::uint64_t>(got) >= end_;
        const std::int64_t step = last ? got : std::min(got, windowStep);
        const std::int64_t seen = got + std::exchange(beyondCut_, 0);
        if (!last) windows_.readAhead(position_ + static_cast<std::uint64_t>(step));
        const std::uint8_t* window = windows_.data();
        grid_.markSwept(position_ - start_, static_cast<std::uint64_t>(step),
                        CarveSectorGrid::hasNonZeroByte(window, step));
        reads_.setWindow(window, position_, seen);
        if (!examine(window, seen, step, std::exchange(resumeAt_, 0))) return;
        position_ += static_cast<std::uint64_t>(step);
        highestPosition_ = std::max(highestPosition_, position_);
        if (!settle(false)) return;

        const auto now = clock_.now();
        if (!lastReport_ || now - *lastReport_ >= progressInterval || finished()) {
            report(onProgress, phaseText("Signature carving", "İmza tabanlı ham tarama"));
        }
    }

    // Keeps the items still being checked, as far as their checks bear out the sweep.
    void settleAll(const FileCarvingEngine::OnItemFound& onItemFound) {
        onItemFound_ = &onItemFound;
        settle(true);
    }

    void report(const FileCarvingEngine::OnProgress& onProgress, const std::string& phase) {
        const auto now = clock_.now();
        lastReport_ = now;
        if (!onProgress) return;
        const double elapsed = std::max(std::chrono::duration<double>(now - started_).count(), 0.001);
        const std::uint64_t scanned = std::min(end_ - start_, highestPosition_ - start_);
        onProgress(CarveScanProgress{scanned, end_ - start_, static_cast<std::int64_t>(items_.size()),
                                     static_cast<double>(scanned) / elapsed, elapsed, grid_.cells(), phase});
    }

    std::vector<RecoverableFileItem> takeItems() { return std::move(items_); }

private:
    // An item found, with its checks under way and what it takes to go back to where it was found.
    struct Waiting {
        RecoverableFileItem item;
        CarvedItemChecks::Ticket checks;
        bool pictureUnchecked = false;
        const FileSignatureSpec* spec = nullptr;
        std::uint64_t windowPosition = 0;
        std::int64_t hitIndex = 0;  // in the window
        std::uint64_t nextAllowedBefore = 0;
        bool unreadableBefore = false;
    };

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
            const bool cutShort = got <= 0;
            const auto whole =
                static_cast<std::int64_t>(std::min<std::uint64_t>(end_ - position_, CarveWindowReader::windowBytes));
            for (std::int64_t count = whole / 2 / block * block; got <= 0 && count >= block;
                 count = count / 2 / block * block) {
                got = windows_.readPrefix(position_, count);
            }
            // A file may begin in the last bytes of a window cut short and have its signature in the
            // next one's first, where the bytes in front of it are not at hand: the window is given
            // the block behind its end too, where that can be read.
            if (cutShort && got > 0) beyondCut_ = windows_.extend(got, block);
        }
        inUnreadableRegion_ = got <= 0;
        return got;
    }

    // Looks for files that begin in the first `step` bytes of the window, from `from` on; the
    // signatures may look on up to `got` bytes. Bytes inside a file whose length was confirmed are
    // never examined again. False when the sweep went back to an earlier window.
    bool examine(const std::uint8_t* window, std::int64_t got, std::int64_t step, std::int64_t from) {
        const auto& finder = CarveCandidateFinder::shared();
        // A file that begins in the last bytes of the step may have its signature past it, where
        // the next window could not look at the bytes in front of it.
        const std::int64_t to = std::min(got, step + mostLead);
        for (std::int64_t i = from; i < to;) {
            if (const std::uint64_t at = position_ + static_cast<std::uint64_t>(i); at < nextAllowed_) {
                i += jumpTowardsNextAllowed(at, to - i);
                continue;
            }
            // Bytes the last search for a next file went through are leapt over to where it let the
            // finder stop.
            const std::uint64_t leap = footers_.searched().nextCandidate(position_ + static_cast<std::uint64_t>(i));
            i = finder.next(window, std::min(static_cast<std::int64_t>(leap - position_), to), to, got);
            if (i >= to) break;
            const auto hit = CarveSignatureMatcher::match(window, i, got, active_);
            if (!hit || i - hit->lead >= step) {
                ++i;
                continue;
            }
            const std::uint64_t at = position_ + static_cast<std::uint64_t>(i);
            const std::uint64_t candidateStart = at - static_cast<std::uint64_t>(hit->lead);
            if (insideOwnPart(candidateStart)) {
                ++i;
                continue;
            }
            auto carved = CarvedCandidateResolution::resolveCarvedCandidate(
                reads_, footers_,
                {*hit->spec, candidateStart, end_, sourcePath_, 0, enabled_,
                 CarvedCandidateResolution::PictureCheck::byCaller});
            if (!carved) {
                ++i;
                continue;
            }
            const Waiting found{{}, {}, carved->pictureUnchecked, hit->spec, position_, i, nextAllowed_,
                                inUnreadableRegion_};
            // Only the bytes the file's own structure vouches for are hidden from the sweep: a
            // guessed or stated length may cover other files, as when a file was cut.
            nextAllowed_ = std::max(nextAllowed_, candidateStart + static_cast<std::uint64_t>(
                                                                       CarvedCandidateResolution::hiddenLength(
                                                                           *carved, *hit->spec)));
            keepOwnParts(candidateStart, carved->ownParts);
            startChecks(std::move(carved->item), found);
            if (!makeRoom()) return false;
            i += jumpTowardsNextAllowed(at, to - i);
        }
        return true;
    }

    // Parts of a file past the bytes it hides (a raw photo's previews behind its sensor data) that
    // its structure accounts for: no file of their own begins in them.
    void keepOwnParts(std::uint64_t fileStart, const std::vector<CarvedStreamWalks::OwnPart>& parts) {
        // Those no step back of the sweep reaches again are let go.
        const std::uint64_t earliest = waiting_.empty() ? position_ : waiting_.front().windowPosition;
        std::erase_if(ownParts_, [&](const auto& part) { return part.second <= earliest; });
        for (const auto& part : parts) {
            auto& to = ownParts_[fileStart + static_cast<std::uint64_t>(part.from)];
            to = std::max(to, fileStart + static_cast<std::uint64_t>(part.to));
        }
    }

    bool insideOwnPart(std::uint64_t at) const {
        auto after = ownParts_.upper_bound(at);
        return after != ownParts_.begin() && std::prev(after)->second > at;
    }

    std::int64_t jumpTowardsNextAllowed(std::uint64_t at, std::int64_t leftInStep) const {
        const std::uint64_t distance = nextAllowed_ > at ? nextAllowed_ - at : 0;
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min<std::uint64_t>(distance, leftInStep)));
    }

    // Copies what the item's checks read (a photo whole, any other item as far as its digest goes)
    // and sets them going.
    void startChecks(RecoverableFileItem item, Waiting found) {
        auto job = std::make_shared<CarvedItemChecks::Job>();
        job->digestLength = CarvedCandidateResolution::digestLength(item.byteLength);
        job->checkPicture = found.pictureUnchecked;
        job->wanted = found.pictureUnchecked ? item.byteLength : job->digestLength;
        const std::size_t room = std::max(static_cast<std::size_t>(job->wanted), leastCopyRoom);
        job->bytes = takeSpareBuffer(room);
        job->delivered = reads_.copy(item.byteOffset, job->wanted, job->bytes.holding(room));
        waitingBytes_ += job->bytes.capacity();
        checks_.start(job);
        found.item = std::move(item);
        found.checks = std::move(job);
        waiting_.push_back(std::move(found));
    }

    // The smallest spare buffer that holds `count` bytes, or else the smallest, to be remade: the
    // larger ones are kept for the larger items.
    GrowingLargePageBuffer takeSpareBuffer(std::size_t count) {
        if (spareBuffers_.empty()) return {};
        // Those that hold it first, then the smaller.
        const auto rank = [&](const GrowingLargePageBuffer& b) {
            return std::pair(b.capacity() < count, b.capacity());
        };
        const auto taken = std::ranges::min_element(spareBuffers_, {}, rank);
        GrowingLargePageBuffer buffer = std::move(*taken);
        spareBuffers_.erase(taken);
        return buffer;
    }

    // Waits for the first items while too many are waiting. False when the sweep went back.
    bool makeRoom() {
        while (waiting_.size() > mostWaiting_ || waitingBytes_ > mostWaitingBytes) {
            if (!settleFirst()) return false;
        }
        return true;
    }

    // Keeps the waiting items whose checks are done, in order, or with `all` every waiting item.
    // False when the sweep went back.
    bool settle(bool all) {
        while (!waiting_.empty()) {
            if (!all && !checks_.done(waiting_.front().checks)) return true;
            if (!settleFirst()) return false;
        }
        return true;
    }

    bool settleFirst() {
        Waiting first = std::move(waiting_.front());
        waiting_.pop_front();
        checks_.finish(first.checks);
        waitingBytes_ -= first.checks->bytes.capacity();
        if (!first.pictureUnchecked || first.checks->holdsTogether) {
            first.item.sha256 = first.checks->sha256;
            keep(std::move(first.item));
            recycle(*first.checks);
            return true;
        }
        return settleBrokenPhoto(std::move(first));
    }

    // A photo whose picture does not hold together is resolved again, as the sweep would have had
    // it waited, from the bytes its check read. Where that gives it another length, everything
    // found after it is dropped and the sweep goes back to right after its signature.
    bool settleBrokenPhoto(Waiting photo) {
        const std::uint64_t start = photo.item.byteOffset;
        reads_.setCopy(photo.checks->bytes.data(), start, photo.checks->delivered);
        auto again = CarvedCandidateResolution::resolveCarvedCandidate(
            reads_, footers_,
            {*photo.spec, start, end_, sourcePath_, 0, enabled_, CarvedCandidateResolution::PictureCheck::failed});
        reads_.setCopy(nullptr, 0, 0);
        recycle(*photo.checks);
        const bool confirmed = again && !again->lengthIsGuess;
        const std::int64_t length = again ? again->item.byteLength : 0;
        const std::uint64_t hidden =
            again ? start + static_cast<std::uint64_t>(CarvedCandidateResolution::hiddenLength(*again, *photo.spec))
                  : photo.nextAllowedBefore;
        if (again) keep(std::move(again->item));
        if (confirmed && length == photo.item.byteLength) return true;

        for (const Waiting& later : waiting_) checks_.drop(later.checks);
        waiting_.clear();
        waitingBytes_ = 0;
        nextAllowed_ = std::max(hidden, photo.nextAllowedBefore);
        position_ = photo.windowPosition;
        resumeAt_ = photo.hitIndex + 1;
        inUnreadableRegion_ = photo.unreadableBefore;
        return false;
    }

    void recycle(CarvedItemChecks::Job& job) {
        if (job.bytes.capacity() <= largestSpareBuffer && spareBuffers_.size() <= mostWaiting_) {
            spareBuffers_.push_back(std::move(job.bytes));
        }
    }

    // A duplicate is dropped without a trace: no index, no callback, no mark on the grid.
    void keep(RecoverableFileItem item) {
        if (deduplicate_ && item.sha256 && !digests_.insert(*item.sha256).second) return;
        item.displayName =
            CarvedCandidateResolution::itemName(static_cast<std::int64_t>(items_.size()) + 1, item.fileExtension);
        items_.push_back(std::move(item));
        const RecoverableFileItem& kept = items_.back();
        grid_.mark(kept.byteOffset - start_, SectorCellState::hitFound);
        if (*onItemFound_) (*onItemFound_)(kept);
    }

    std::int64_t blockSize_;
    bool inUnreadableRegion_ = false;
    std::int64_t beyondCut_ = 0;  // bytes read behind the end of a window cut short
    std::uint64_t start_;
    std::uint64_t end_;
    std::uint64_t position_;
    std::uint64_t highestPosition_ = position_;  // the progress shown, which a step back does not undo
    std::int64_t resumeAt_ = 0;                  // where in the window at `position_` to go on
    std::uint64_t nextAllowed_;
    // Parts of files found, from their first byte to past their last.
    std::map<std::uint64_t, std::uint64_t> ownParts_;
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
    const FileCarvingEngine::OnItemFound* onItemFound_ = nullptr;
    std::deque<Waiting> waiting_;
    std::size_t waitingBytes_ = 0;
    std::vector<GrowingLargePageBuffer> spareBuffers_;
    CarvedItemChecks checks_;
    std::size_t mostWaiting_;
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
            sweep.settleAll(onItemFound);
            sweep.report(onProgress, phaseText("Scan stopped (results kept)", "Tarama durduruldu (bulgular korundu)"));
            break;
        }
        sweep.sweepWindow(onItemFound, onProgress);
    }
    return sweep.takeItems();
}

}  // namespace pelorin
