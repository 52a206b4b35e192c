#include "HostPlatform/Linux/ProbeReads.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace host {
namespace {

// The probes running in this process, by descriptor. Most reads of a process are no probe's: they are
// told so by one atomic load.
std::atomic<int> runningProbes{0};
std::mutex probesMutex;
std::vector<std::pair<int, ProbeReads*>>& probesByDescriptor() {
    static std::vector<std::pair<int, ProbeReads*>> probes;
    return probes;
}

// When the read of the disks under way began (steady clock ticks), 0 when none is. Probes are one to a
// process where it is asked, so one read at a time.
std::atomic<std::int64_t> ownReadClock{0};
std::atomic<std::atomic<std::int64_t>*> readUnderWaySince{&ownReadClock};

struct AlignedFree {
    void operator()(void* data) const { std::free(data); }
};

// A descriptor of the same disk that bypasses the page cache: a read that fails is then asked of the disk
// once, without the kernel's retry of a failed buffered read, and what the probe reads evicts nothing.
// Files that refuse direct reads (tmpfs) are read through `fd` itself.
int directDescriptor(int fd) {
    const auto path = "/proc/self/fd/" + std::to_string(fd);
    return ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
}

ssize_t readFully(int fd, void* out, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const auto n = ::pread(fd, static_cast<char*>(out) + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ProbeReadBounds ProbeReadBounds::forPartitions(std::size_t partitions) const {
    // A table may declare thousands of entries: the bounds stop growing where a failing disk would keep a
    // probe going for longer than anyone waits.
    constexpr std::size_t kMostCounted = 128;
    const auto counted = static_cast<int>(std::min(partitions, kMostCounted));
    auto scaled = *this;
    scaled.slowReads += slowReadsPerPartition * counted;
    scaled.time += timePerPartition * counted;
    return scaled;
}

ProbeReads::ProbeReads(int fd, std::uint64_t diskBytes, ProbeReadBounds bounds, std::function<bool()> giveWay)
    : fd_(fd),
      direct_(directDescriptor(fd)),
      diskBytes_(diskBytes),
      base_(bounds),
      bounds_(bounds),
      started_(std::chrono::steady_clock::now()),
      giveWay_(std::move(giveWay)) {
    const std::lock_guard lock(probesMutex);
    probesByDescriptor().emplace_back(fd, this);
    ++runningProbes;
}

ProbeReads::~ProbeReads() {
    {
        const std::lock_guard lock(probesMutex);
        std::erase_if(probesByDescriptor(), [&](const auto& entry) { return entry.second == this; });
        --runningProbes;
    }
    if (direct_ >= 0) ::close(direct_);
}

ProbeReads* ProbeReads::of(int fd) {
    if (runningProbes.load(std::memory_order_acquire) == 0) return nullptr;
    const std::lock_guard lock(probesMutex);
    for (const auto& [probeFd, reads] : probesByDescriptor()) {
        if (probeFd == fd) return reads;
    }
    return nullptr;
}

void ProbeReads::allowFor(std::size_t partitions) { bounds_ = base_.forPartitions(partitions); }

void ProbeReads::noteReadsIn(std::atomic<std::int64_t>* clock) { readUnderWaySince = clock; }

std::optional<std::chrono::steady_clock::duration> ProbeReads::readUnderWayFor() {
    const auto since = readUnderWaySince.load()->load();
    if (since == 0) return std::nullopt;
    return std::chrono::steady_clock::now() -
           std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
}

bool ProbeReads::withinBounds() const {
    return slowReads_ < bounds_.slowReads && std::chrono::steady_clock::now() - started_ < bounds_.time;
}

// Whether the disk may be read now: within the bounds, and not given way to another probe (once given, for good).
bool ProbeReads::mayRead() {
    gaveWay_ = gaveWay_ || (giveWay_ && giveWay_());
    return !gaveWay_ && withinBounds();
}

bool ProbeReads::readBlocks(std::uint64_t firstBlock, std::uint64_t blocks) {
    if (!mayRead()) {
        anyFailed_ = true;
        ++refusedReads_;
        return false;
    }
    const auto offset = firstBlock * kBlock;
    const auto length = static_cast<std::size_t>(std::min(blocks * kBlock, diskBytes_ - offset));
    const std::unique_ptr<void, AlignedFree> buffer(std::aligned_alloc(kBlock, blocks * kBlock));
    const auto asked = std::chrono::steady_clock::now();
    const auto askedAt = std::chrono::system_clock::now();
    readUnderWaySince.load()->store(asked.time_since_epoch().count());
    auto n = readFully(direct_ >= 0 ? direct_ : fd_, buffer.get(), length, offset);
    // Direct reads of the disk's last, partial block may be refused; that block is read through the cache.
    if (n < 0 && errno == EINVAL && direct_ >= 0) n = readFully(fd_, buffer.get(), length, offset);
    readUnderWaySince.load()->store(0);
    if (n < 0 || std::chrono::steady_clock::now() - asked >= bounds_.crawling) {
        ++slowReads_;
        troubled_.push_back({"", offset / 512, (blocks * kBlock + 511) / 512, askedAt, std::chrono::system_clock::now()});
    }
    if (n < 0) {
        diskFailed_ = true;
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer.get());
    for (std::uint64_t i = 0; i < blocks && i * kBlock < static_cast<std::uint64_t>(n); ++i) {
        const auto size = std::min<std::uint64_t>(kBlock, static_cast<std::uint64_t>(n) - i * kBlock);
        blocks_[firstBlock + i].assign(bytes + i * kBlock, bytes + i * kBlock + size);
    }
    return true;
}

bool ProbeReads::isUnread(std::uint64_t block) const {
    return block * kBlock < diskBytes_ && !blocks_.contains(block) && !failed_.contains(block);
}

// Reads the blocks [first, end), none of them read before. A slow disk takes as long for a few blocks as
// for one, so the unread blocks around them up to a window of kWindow bytes come along; when that read
// fails, the blocks asked for are read on their own, and when that fails too, each alone, so a failing
// block is known by itself and the good ones beside it are kept.
bool ProbeReads::fetch(std::uint64_t first, std::uint64_t end) {
    constexpr auto windowBlocks = kWindow / kBlock;
    auto from = first, to = end;
    while (from % windowBlocks != 0 && isUnread(from - 1)) --from;
    while (to % windowBlocks != 0 && isUnread(to)) ++to;
    if ((from != first || to != end) && readBlocks(from, to - from)) return true;
    if (readBlocks(first, end - first)) return true;
    bool all = true;
    for (auto block = first; block < end; ++block) {
        if (end - first > 1 && readBlocks(block, 1)) continue;
        if (!gaveWay_ && withinBounds()) failed_.insert(block);
        anyFailed_ = true;
        all = false;
    }
    return all;
}

ssize_t ProbeReads::readAt(std::uint64_t offset, void* out, std::size_t length) {
    if (offset >= diskBytes_ || length == 0) return 0;
    const auto end = std::min<std::uint64_t>(offset + length, diskBytes_);
    const auto first = offset / kBlock, last = (end - 1) / kBlock;
    for (auto block = first; block <= last; ++block) {
        if (failed_.contains(block)) {
            errno = EIO;
            return -1;
        }
    }
    for (auto block = first; block <= last;) {
        if (!isUnread(block)) {
            ++block;
            continue;
        }
        auto runEnd = block;
        while (runEnd <= last && isUnread(runEnd)) ++runEnd;
        if (!fetch(block, runEnd)) {
            errno = EIO;
            return -1;
        }
        block = runEnd;
    }
    std::size_t copied = 0;
    for (auto at = offset; at < end;) {
        const auto& bytes = blocks_.at(at / kBlock);
        const auto within = at % kBlock;
        if (within >= bytes.size()) break;  // a disk that ended early
        const auto size = std::min<std::uint64_t>(bytes.size() - within, end - at);
        std::memcpy(static_cast<char*>(out) + copied, bytes.data() + within, size);
        copied += size;
        at += size;
    }
    return static_cast<ssize_t>(copied);
}

}  // namespace host

// libblkid reads the disk with lseek(2) and read(2) and offers no hook for its reads: the read(2) of a
// program that probes disks serves a running probe's descriptor from that probe's reads, at the offset
// lseek left, and hands every other read to the C library's.
extern "C" ssize_t read(int fd, void* buffer, size_t length) {
    if (auto* reads = host::ProbeReads::of(fd)) {
        const auto at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) return -1;
        const auto n = reads->readAt(static_cast<std::uint64_t>(at), buffer, length);
        if (n > 0) ::lseek(fd, at + n, SEEK_SET);
        return n;
    }
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto next = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    return next(fd, buffer, length);
}
