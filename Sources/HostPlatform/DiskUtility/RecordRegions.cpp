/*
 * Reads a file system's records through one Records object, which cuts ranges to the volume,
 * remembers the stretches read through and holds the outcome. ClusterTable turns a first cluster
 * into device ranges by following table entries, and readEach and readChain feed such ranges back
 * to Records. A failed read or a device that could not be opened makes stop() true, which ends the
 * work of these helpers. A caller sets endAt and fitTo before reading, since both only shrink what
 * later calls may reach.
 */
#include "HostPlatform/DiskUtility/RecordRegions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace host {

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

// The room left is compared with `width` because `at + width` could wrap. Bytes 34 12 give 0x12
// first and then 0x1234, as the loop runs from the last byte down.
std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    if (at > bytes.size() || width > bytes.size() - at) return 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void Records::endAt(std::uint64_t statedEnd) { end_ = std::min(end_, statedEnd); }

// A range starting at or past the end becomes empty. Subtracting from `end_` avoids `offset +
// length`, which a stated number could make wrap.
DeviceByteRange Records::onVolume(DeviceByteRange range) const {
    if (range.offset >= end_) return {range.offset, 0};
    return {range.offset, std::min(range.length, end_ - range.offset)};
}

// The result may be shorter than asked, cut by the volume's end or the device's, so callers check
// its size. It does not look at stop() itself, and what it reads is not noted in `readThrough_`.
std::optional<std::string> Records::bytes(const std::string& name, DeviceByteRange range) {
    range = onVolume(range);
    // The device gives a few MiB a read: a longer record (an exFAT cluster of 32 MiB) is read on to its end.
    std::string kept;
    while (kept.size() < range.length) {
        const auto read = device_.bytesOf({range.offset + kept.size(), range.length - kept.size()});
        if (!read) {
            located_ = false;
            return std::nullopt;
        }
        if (read->failure) {
            fail(name, *read->failure);
            return std::nullopt;
        }
        // Without this the loop would never end, as `kept` would no longer grow.
        if (read->bytes.empty()) break;  // the device ends before the volume does
        kept += read->bytes;
    }
    return kept;
}

void Records::readThrough(const Region& region) {
    const auto range = onVolume(region.range);
    if (stop() || range.length == 0) return;
    auto start = range.offset;
    auto stopAt = range.offset + range.length;
    // The stretches of the range not read before, each read once.
    auto at = start;
    // The stretch that begins at or before `at` may already cover it. With 0–100 and 200–300 read,
    // a region of 50–250 moves on to 100, reads 100–200, then jumps to 300 and is done.
    if (auto after = readThrough_.upper_bound(at); after != readThrough_.begin()) {
        at = std::max(at, std::prev(after)->second);
    }
    while (at < stopAt) {
        const auto next = readThrough_.lower_bound(at);
        const auto gapEnd = next == readThrough_.end() ? stopAt : std::min(stopAt, next->first);
        if (gapEnd > at) {
            const auto failure = device_.firstFailedRead({at, gapEnd - at});
            // The outer optional is empty when the device could not be opened, the inner one when
            // the range read without failure. Both early returns leave the range out of
            // `readThrough_`.
            if (!failure) {
                located_ = false;
                return;
            }
            if (*failure) {
                fail(region.name, **failure);
                return;
            }
        }
        if (next == readThrough_.end() || next->first >= stopAt) break;
        at = next->second;
    }
    // Kept as stretches apart: one that touches or overlaps another is joined to it.
    auto it = readThrough_.upper_bound(start);
    // In the example above, 50–250 takes in 0–100 and then 200–300, leaving the single stretch
    // 0–300. The lookups here depend on stretches never overlapping.
    if (it != readThrough_.begin() && std::prev(it)->second >= start) {
        it = std::prev(it);
        start = it->first;
        stopAt = std::max(stopAt, it->second);
        it = readThrough_.erase(it);
    }
    while (it != readThrough_.end() && it->first <= stopAt) {
        stopAt = std::max(stopAt, it->second);
        it = readThrough_.erase(it);
    }
    readThrough_.emplace(start, stopAt);
}

RecordReads Records::result() const {
    // A failure is reported even if the records were also found not located; otherwise not located
    // gives a default result without the notes gathered so far.
    if (failed() || located_) return result_;
    return {};
}

// Replaces the whole result, so what leftUnread and counted had stored is dropped.
void Records::fail(const std::string& name, const std::string& failure) {
    result_ = {RecordReads::Outcome::failed, fmt::format("reading {} failed at {}", name, failure), {}, {}};
}

// Entries 0 and 1 map no cluster, hence the two taken off: 512 bytes of 12-bit entries hold 341,
// enough for 339 clusters. The heap then limits the count to whole clusters before `volumeEnd`,
// and a cluster size of 0 leaves none.
void ClusterTable::fitTo(std::uint64_t tableBytes, std::uint64_t volumeEnd) {
    const auto entries = saturatingProduct(tableBytes, 8) / entryBits;
    clusterCount = std::min(clusterCount, entries > 2 ? entries - 2 : 0);
    const auto heapBytes = volumeEnd > heapAt ? volumeEnd - heapAt : 0;
    clusterCount = std::min(clusterCount, clusterBytes == 0 ? 0 : heapBytes / clusterBytes);
}

// Rounds up without adding to `length`, which could overflow: 10000 bytes in clusters of 4096 take
// 3.
std::uint64_t ClusterTable::clustersOf(std::uint64_t length) const {
    if (clusterBytes == 0) return 0;
    return length / clusterBytes + (length % clusterBytes != 0 ? 1 : 0);
}

// `bytesAt` must not lie past the entry's offset, or the subtraction wraps. With 12 bits, cluster
// 3 starts at byte 4 and is shifted down, while cluster 2 starts at byte 3 and relies on `mask` to
// drop its neighbour's bits.
std::uint64_t ClusterTable::entryIn(std::string_view bytes, std::uint64_t bytesAt, std::uint64_t cluster) const {
    const auto entry = littleEndian(bytes, entryOffset(cluster) - bytesAt, entryWidth());
    // FAT12's odd clusters take the high 12 bits of their two bytes.
    return (entryBits == 12 && cluster % 2 != 0 ? entry >> 4 : entry) & mask;
}

std::vector<DeviceByteRange> ClusterTable::chain(Records& records, const std::string& name, std::uint64_t first,
                                                 std::uint64_t longest) const {
    std::unordered_set<std::uint64_t> passed;
    return chain(records, name, first, longest, passed);
}

std::vector<DeviceByteRange> ClusterTable::chain(Records& records, const std::string& name, std::uint64_t first,
                                                 std::uint64_t longest,
                                                 std::unordered_set<std::uint64_t>& passed) const {
    // The table is read a stretch at a time, not an entry: a chain that runs through every cluster asks the
    // device for each stretch once, in order.
    constexpr std::uint64_t kTableStretch = 64 * 1024;
    std::vector<DeviceByteRange> ranges;
    std::optional<std::string> stretch;
    std::uint64_t stretchAt = 0;
    // The insert comes last, so a cluster refused for `longest` is not marked as passed. An entry
    // of 0, or one above the last cluster, fails onVolume and ends the chain.
    for (auto cluster = first; onVolume(cluster) && ranges.size() < longest && passed.insert(cluster).second;) {
        ranges.push_back(clusterRange(cluster));
        const auto entryAt = entryOffset(cluster);
        // With 32-bit entries, cluster 20000 has its entry at 80000, so the stretch from 65536 is
        // loaded and serves the clusters after it too.
        if (!stretch || entryAt < stretchAt || entryAt + entryWidth() > stretchAt + stretch->size()) {
            // (Within the table's entries for the volume's clusters, so that no failure of another region is its.)
            stretchAt = entryAt / kTableStretch * kTableStretch;
            stretch = records.bytes(name + "'s allocation table entry",
                                    {tableAt + stretchAt, std::min(stretchAt + kTableStretch, entriesBytes()) - stretchAt});
            // The ranges found so far are still returned, so a caller learns of the failure from
            // `records.stop()`.
            if (!stretch) break;
        }
        // The device may end inside the stretch; littleEndian would then give 0 for an entry that
        // was never read.
        if (entryAt + entryWidth() > stretchAt + stretch->size()) break;
        cluster = entryIn(*stretch, stretchAt, cluster);
    }
    return ranges;
}

bool readEach(Records& records, const std::string& name, const std::vector<DeviceByteRange>& ranges,
              const std::function<void(std::string_view)>& add) {
    for (const auto& range : ranges) {
        if (records.stop()) return false;
        const auto bytes = records.bytes(name, range);
        if (!bytes) return false;
        add(*bytes);
    }
    // Checked again because `add` may itself have read through `records` and failed, and because
    // an empty list never enters the loop.
    return !records.stop();
}

void readChain(Records& records, const ClusterTable& table, const std::string& name, std::uint64_t first,
               std::uint64_t length) {
    // Clusters that follow each other on the device are read as one stretch.
    std::vector<DeviceByteRange> stretches;
    std::uint64_t left = length;
    // The whole chain is walked before its data is read. For 10000 bytes in clusters 5, 6 and 9 of
    // 4096 bytes, the first two join into a stretch of 8192 and the last gives 1808.
    for (const auto& range : table.chain(records, name, first, table.clustersOf(length))) {
        const auto taken = std::min(range.length, left);
        if (taken == 0) break;
        left -= taken;
        if (!stretches.empty() && stretches.back().offset + stretches.back().length == range.offset) {
            stretches.back().length += taken;
        } else {
            stretches.push_back({range.offset, taken});
        }
    }
    for (const auto& stretch : stretches) {
        // Also catches a failure met while walking the table, so that no data is read after it.
        if (records.stop()) return;
        records.readThrough({name, stretch});
    }
}

}  // namespace host
