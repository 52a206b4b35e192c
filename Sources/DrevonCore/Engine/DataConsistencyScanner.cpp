#include "DrevonCore/Engine/DataConsistencyScanner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"
#include "DrevonCore/Engine/MemoryBackedVolume.hpp"
#include "DrevonCore/Engine/MemoryReadSpeed.hpp"
#include "DrevonCore/Engine/OverlappedBlockReader.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using Digest = std::array<std::uint8_t, 32>;

constexpr std::uint64_t kMiB = 1'048'576;
constexpr std::size_t kChunkBytes = 262'144;
// Uncached reads go straight into a page-aligned buffer; any other start costs a bounce copy per chunk.
constexpr std::size_t kBufferAlignment = 4096;
constexpr std::uint64_t kPerFileCap = 8 * kMiB;
constexpr off_t kSmallestFile = 4096;
constexpr std::size_t kEntryCap = 40'000;
constexpr std::size_t kRecordedMismatches = 50;
constexpr std::array<std::string_view, 5> kExcludedPrefixes = {"/dev", "/System/Volumes/VM", "/private/var/vm",
                                                               "/.Spotlight-V100", "/.fseventsd"};

Digest sha256(std::span<const std::uint8_t> bytes) {
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string hexPrefix(const Digest& digest) {
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) text += fmt::format("{:02x}", digest[i]);
    return text;
}

bool isExcluded(const std::string& path) {
    return std::any_of(kExcludedPrefixes.begin(), kExcludedPrefixes.end(), [&](std::string_view prefix) {
        return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
    });
}

// Any write, truncation or replacement moves one of these, also one that keeps the size and sets the
// modification time back, or comes within the same second.
bool sameContentStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool changedSince(const fs::path& path, const struct stat& first) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && !sameContentStamp(first, now);
}

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

struct Chunk {
    std::uint64_t offset;
    std::size_t length;
    Digest digest;
};

// What one pass's reads took, tallied on the reader's thread as each read returns.
struct PassTally {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::int64_t> nanoseconds{0};
    std::atomic<std::int64_t> readsAtMemorySpeed{0};

    double seconds() const { return static_cast<double>(nanoseconds) / 1e9; }
};

// The counters of one run and the file-by-file check. Each pass reads a chunk ahead on a reader thread while
// the chunk before it is hashed here, so the medium is not left idle while the processor works.
class ConsistencyRun {
public:
    ConsistencyRun(std::uint64_t budget, const std::function<bool()>& shouldCancel,
                   const std::function<void(const DataConsistencyProgress&)>& onProgress,
                   const DataConsistencyScanner::ReadObserver& observer)
        : budget_(budget), shouldCancel_(shouldCancel), onProgress_(onProgress), observer_(observer),
          memorySpeed_(MemoryReadSpeed::measure(kChunkBytes)), lastReport_(Steady::now()),
          reader_(kChunkBytes, kBufferAlignment, 1, [this](const host::UncachedFile& file, void* buffer,
                                                           std::size_t count, std::uint64_t offset) {
              return timedRead(file, buffer, count, offset);
          }) {}

    bool cancelled = false;
    std::uint64_t bytesVerifiedTwice = 0;
    std::int64_t filesVerified = 0;
    std::int64_t chunksCompared = 0;
    std::int64_t mismatchCount = 0;
    std::int64_t readErrors = 0;
    std::vector<DataConsistencyMismatch> mismatches;
    std::vector<DataConsistencyReadFailure> readFailures;
    // A file on a file system that refused uncached reads, or one whose uncached reads a cache may serve.
    bool anyFileCached = false;

    const PassTally& tally(int pass) const { return passes_[static_cast<std::size_t>(pass - 1)]; }

    // A read the medium failed: counted always, listed while the list is short.
    void noteReadFailure(const fs::path& path, int errorNumber) {
        ++readErrors;
        if (readFailures.size() < kRecordedMismatches) readFailures.push_back({path.string(), errorNumber});
    }

    // Polls cancellation; false when the run must stop before the next entry.
    bool mayContinue() {
        if (isSet(shouldCancel_)) cancelled = true;
        return !cancelled && bytesVerifiedTwice < budget_;
    }

    // A regular file of at least 4096 bytes with its data on the medium, as lstat sees it.
    static std::optional<struct stat> checkable(const fs::path& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || isDatalessPlaceholder(status) ||
            status.st_size < kSmallestFile) {
            return std::nullopt;
        }
        return status;
    }

    void checkFile(const fs::path& path, const struct stat& first) {
        auto file = open(path);
        if (!file) return;
        // A hole holds no bytes of the medium, only zeros the file system makes up: the data before the first one
        // is read, and a file that starts with one is skipped.
        const off_t hole = ::lseek(file->fd(), 0, SEEK_HOLE);
        const std::uint64_t length = std::min({static_cast<std::uint64_t>(hole >= 0 ? hole : first.st_size),
                                               budget_ - bytesVerifiedTwice, kPerFileCap});
        if (length == 0) return;
        if (file->mode() != host::CacheMode::direct || uncachedReadsMayHitACache(file->fd())) {
            anyFileCached = true;
        }
        const auto chunks = readFirstPass(path, std::move(*file), length);
        if (cancelled || chunks.empty()) return;

        if (changedSince(path, first)) return;
        file = open(path);
        if (!file) return;
        compareSecondPass(path, first, std::move(*file), chunks);
        ++filesVerified;
        reportIfDue(path);
    }

    void reportFinal() const {
        if (!onProgress_) return;
        const bool clean = !cancelled && mismatchCount == 0 && readErrors == 0 && chunksCompared > 0;
        onProgress_(DataConsistencyProgress(1.0, clean ? "Verified bit-exact." : "Finished with findings.",
                                            clean ? "Bit-bit doğrulandı." : "Bulgularla tamamlandı.",
                                            bytesVerifiedTwice, std::max<std::uint64_t>(bytesVerifiedTwice, 1),
                                            filesVerified, mismatchCount, readErrors, ""));
    }

private:
    std::optional<host::UncachedFile> open(const fs::path& path) {
        try {
            return host::UncachedFile::open(path, host::UncachedFile::Access::read);
        } catch (const std::system_error& error) {
            const int code = error.code().value();
            if (isMediumReadError(code)) noteReadFailure(path, code);  // permissions are no finding
            return std::nullopt;
        }
    }

    // Runs on the reader's thread, for the pass under way.
    ssize_t timedRead(const host::UncachedFile& file, void* buffer, std::size_t count, std::uint64_t offset) {
        const auto start = Steady::now();
        const ssize_t got = file.read(buffer, count, offset);
        const int error = errno;
        const double seconds = std::max(secondsSince(start), 0.00001);
        PassTally& tally = passes_[static_cast<std::size_t>(currentPass_.load())];
        tally.nanoseconds += static_cast<std::int64_t>(seconds * 1e9);
        if (got > 0) {
            tally.bytes += static_cast<std::uint64_t>(got);
            if (memorySpeed_.reachedBy(static_cast<std::size_t>(got), seconds)) ++tally.readsAtMemorySpeed;
        }
        errno = error;
        return got;
    }

    // The chunks of the file's first `length` bytes with their digests, up to the first failed or short read.
    std::vector<Chunk> readFirstPass(const fs::path& path, host::UncachedFile file, std::uint64_t length) {
        std::vector<Chunk> chunks;
        currentPass_ = 0;
        reader_.readFile(std::move(file), length);
        for (std::uint64_t offset = 0; offset < length;) {
            if (isSet(shouldCancel_)) {
                cancelled = true;
                break;
            }
            const auto want = std::min<std::uint64_t>(length - offset, kChunkBytes);
            const auto block = reader_.next();
            if (block.got < 0) noteReadFailure(path, block.error);
            if (block.got <= 0) break;
            chunks.push_back({offset, block.bytes.size(), digestOf(path, 1, offset, block.bytes)});
            offset += block.bytes.size();
            if (block.bytes.size() < want) break;  // the file ended early
        }
        reader_.dropQueued();
        return chunks;
    }

    void compareSecondPass(const fs::path& path, const struct stat& first, host::UncachedFile file,
                           const std::vector<Chunk>& chunks) {
        currentPass_ = 1;
        reader_.readFile(std::move(file), chunks.back().offset + chunks.back().length);
        for (const auto& chunk : chunks) {
            if (isSet(shouldCancel_)) {
                cancelled = true;
                break;
            }
            const auto block = reader_.next();
            if (block.got != static_cast<ssize_t>(chunk.length)) {
                // A short read of bytes read before is a failure too, unless the file was cut meanwhile.
                if (block.got >= 0 && changedSince(path, first)) break;
                noteReadFailure(path, block.got < 0 ? block.error : EIO);
                break;
            }
            const auto digest = digestOf(path, 2, chunk.offset, block.bytes);
            bytesVerifiedTwice += chunk.length;
            ++chunksCompared;
            if (digest != chunk.digest) compareUnchanged(path, first, chunk, digest);
        }
        reader_.dropQueued();
    }

    Digest digestOf(const fs::path& path, int pass, std::uint64_t offset, std::span<std::uint8_t> bytes) {
        if (observer_) observer_(path, pass, offset, bytes);
        return sha256(bytes);
    }

    // A difference only counts when the file still looks as it did before pass 1.
    void compareUnchanged(const fs::path& path, const struct stat& first, const Chunk& chunk, const Digest& digest) {
        if (changedSince(path, first)) return;
        ++mismatchCount;
        if (mismatches.size() < kRecordedMismatches) {
            mismatches.push_back({host::Uuid::random(), path.string(), chunk.offset, hexPrefix(chunk.digest),
                                  hexPrefix(digest)});
        }
    }

    void reportIfDue(const fs::path& path) {
        if (!onProgress_ || secondsSince(lastReport_) < 0.1) return;
        lastReport_ = Steady::now();
        onProgress_(DataConsistencyProgress(
            std::min(static_cast<double>(bytesVerifiedTwice) / static_cast<double>(budget_), 0.99),
            fmt::format("Double-reading with O_DIRECT + SHA-256 ({} files)\u2026", filesVerified),
            fmt::format("O_DIRECT + SHA-256 çift okuma doğrulaması ({} dosya)\u2026", filesVerified),
            bytesVerifiedTwice, budget_, filesVerified, mismatchCount, readErrors, path.filename().string()));
    }

    std::uint64_t budget_;
    const std::function<bool()>& shouldCancel_;
    const std::function<void(const DataConsistencyProgress&)>& onProgress_;
    const DataConsistencyScanner::ReadObserver& observer_;
    const MemoryReadSpeed memorySpeed_;
    Steady::time_point lastReport_;
    std::array<PassTally, 2> passes_;
    std::atomic<int> currentPass_{0};
    OverlappedBlockReader reader_;  // last: its reader thread goes before what it tallies into
};

}  // namespace

DataConsistencyResult DataConsistencyScanner::verifyReadConsistency(
    const std::string& rootPath, const std::string& targetName, std::int64_t targetMegabytes,
    const std::function<bool()>& shouldCancel,
    const std::function<void(const DataConsistencyProgress&)>& onProgress) const {
    const auto start = Steady::now();
    const std::uint64_t budget = static_cast<std::uint64_t>(std::clamp<std::int64_t>(targetMegabytes, 4, 2048)) * kMiB;
    ConsistencyRun run(budget, shouldCancel, onProgress, observer_);

    struct stat rootStatus {};
    const bool rootExists = ::lstat(rootPath.c_str(), &rootStatus) == 0;
    WalkReport walk;
    if (rootExists && !S_ISDIR(rootStatus.st_mode)) {
        if (run.mayContinue()) {
            if (const auto status = ConsistencyRun::checkable(rootPath)) run.checkFile(rootPath, *status);
        }
    } else {
        std::size_t entries = 0;
        walk = walkVolumeTree(rootPath, WalkOptions{.includeHidden = true}, [&](const fs::path& path) {
            if (!run.mayContinue() || ++entries > kEntryCap) return WalkStep::stop;
            if (isExcluded(path.string())) return WalkStep::skipSubtree;
            if (const auto status = ConsistencyRun::checkable(path)) run.checkFile(path, *status);
            return run.cancelled ? WalkStep::stop : WalkStep::proceed;
        });
    }
    // A folder the medium could not list is a failed read, not a skip.
    for (const auto& folder : walk.failedFolders) run.noteReadFailure(folder.path, folder.errorNumber);
    if (run.filesVerified == 0 && run.readErrors == 0 && !run.cancelled) {
        throw SurfaceScanError::noReadableFilesFound(rootPath);
    }

    DataConsistencyResult result;
    result.id = host::Uuid::random();
    result.targetName = targetName;
    result.targetPath = rootPath;
    result.bytesVerifiedTwice = run.bytesVerifiedTwice;
    result.filesVerified = run.filesVerified;
    result.chunksCompared = run.chunksCompared;
    result.hashMismatchCount = run.mismatchCount;
    result.readErrorCount = run.readErrors;
    result.mismatches = run.mismatches;
    const auto rate = [](std::uint64_t bytes, double seconds) {
        return seconds > 0 ? static_cast<double>(bytes) / static_cast<double>(kMiB) / seconds : 0.0;
    };
    result.pass1MBps = rate(run.tally(1).bytes, run.tally(1).seconds());
    result.pass2MBps = rate(run.tally(2).bytes, run.tally(2).seconds());
    result.pass1ReadsAtMemorySpeed = run.tally(1).readsAtMemorySpeed.load();
    result.pass2ReadsAtMemorySpeed = run.tally(2).readsAtMemorySpeed.load();
    result.elapsedSeconds = std::max(secondsSince(start), 0.01);
    result.wasCancelled = run.cancelled;
    if (walk.unreadableFolders > 0) result.unreadableFolderCount = walk.unreadableFolders;
    if (!run.readFailures.empty()) result.readFailures = run.readFailures;
    result.pageCacheBypassed = !run.anyFileCached;
    result.verifiedAt = std::chrono::system_clock::now();
    run.reportFinal();
    return result;
}

}  // namespace drevon
