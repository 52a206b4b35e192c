#pragma once
// Reading a file system's own records, each byte of the volume at most once. The numbers a boot sector or a
// folder entry states (a table's length, a chain's next cluster, a file's size) come from the medium, and a
// crafted medium states whatever it likes: every read is cut to the volume's end, a region is read through only
// where it was not read before, and a chain of clusters ends at a cluster it has already passed.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

namespace host {

// a × b, or the largest value where that does not fit.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b);

// The little-endian number of `width` bytes at `at`; 0 where the bytes end before it does.
std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width);

struct Region {
    std::string name;  // "the allocation bitmap"
    DeviceByteRange range;
};

class Records {
public:
    explicit Records(const RecordDevice& device) : device_(device), end_(device.size) {}

    // The volume ends where the file system says it does, when that comes before the device's end.
    void endAt(std::uint64_t statedEnd);
    std::uint64_t end() const { return end_; }

    // The bytes of `range` of the record `name` that lie on the volume; none when they could not be had
    // (`result()` says why).
    std::optional<std::string> bytes(const std::string& name, DeviceByteRange range);

    // Reads the part of the region that lies on the volume, and was not read before, for its first failure.
    void readThrough(const Region& region);

    void notLocated() { located_ = false; }
    // What the volume's records name that is left unread, for the result of a read that found no failure.
    void leftUnread(std::string what) { result_.notRead.push_back(std::move(what)); }
    void counted(FolderCount count) { result_.count = count; }
    bool failed() const { return result_.outcome == RecordReads::Outcome::failed; }
    bool stop() const { return failed() || !located_; }
    RecordReads result() const;

private:
    DeviceByteRange onVolume(DeviceByteRange range) const;
    void fail(const std::string& name, const std::string& failure);

    const RecordDevice& device_;
    std::uint64_t end_;
    std::map<std::uint64_t, std::uint64_t> readThrough_;  // offset → end of the stretches read so far, apart
    RecordReads result_{RecordReads::Outcome::allRead, ""};
    bool located_ = true;
};

// A table of cluster entries (exFAT's and FAT32's of 32 bits, FAT16's of 16, FAT12's of 12) and the clusters it
// maps.
struct ClusterTable {
    std::uint64_t tableAt = 0;
    std::uint64_t heapAt = 0;
    std::uint64_t clusterBytes = 0;
    std::uint64_t clusterCount = 0;
    std::uint32_t mask = 0xffffffff;
    unsigned entryBits = 32;

    // Keeps the clusters the table has entries for (`tableBytes` of them) and that lie on the volume.
    void fitTo(std::uint64_t tableBytes, std::uint64_t volumeEnd);

    bool onVolume(std::uint64_t cluster) const { return cluster >= 2 && cluster < clusterCount + 2; }
    DeviceByteRange clusterRange(std::uint64_t cluster) const {
        return {heapAt + (cluster - 2) * clusterBytes, clusterBytes};
    }
    // How many clusters `length` bytes take.
    std::uint64_t clustersOf(std::uint64_t length) const;
    // Where the entry of `cluster` starts, from the table's start; the bytes it is read from (a 12-bit entry shares
    // a byte with its neighbour); and where the entries of the volume's clusters end.
    std::uint64_t entryOffset(std::uint64_t cluster) const { return cluster * entryBits / 8; }
    std::uint64_t entryWidth() const { return entryBits == 32 ? 4 : 2; }
    std::uint64_t entriesBytes() const { return entryOffset(clusterCount + 1) + entryWidth(); }
    // The entry of `cluster` among `bytes`, the table's from `bytesAt` (an offset from its start) on.
    std::uint64_t entryIn(std::string_view bytes, std::uint64_t bytesAt, std::uint64_t cluster) const;

    // The clusters (at most `longest`) of the chain that starts at `first`, as ranges of the device: it ends
    // where the table ends it, points off the volume, or comes to a cluster in `passed` (which it adds its own to).
    std::vector<DeviceByteRange> chain(Records& records, const std::string& name, std::uint64_t first,
                                       std::uint64_t longest, std::unordered_set<std::uint64_t>& passed) const;
    // The same, ending only where the chain comes back on itself.
    std::vector<DeviceByteRange> chain(Records& records, const std::string& name, std::uint64_t first,
                                       std::uint64_t longest) const;
};

// Reads the ranges of the record `name` in turn, handing the bytes of each to `add`; false where one could not be
// had (or the reading had stopped before).
bool readEach(Records& records, const std::string& name, const std::vector<DeviceByteRange>& ranges,
              const std::function<void(std::string_view)>& add);

// Reads the first `length` bytes of the chain from `first` through.
void readChain(Records& records, const ClusterTable& table, const std::string& name, std::uint64_t first,
               std::uint64_t length);

}  // namespace host
