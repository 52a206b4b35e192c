#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "HostPlatform/DiskUtility/RecordReaders.hpp"
#include "HostPlatform/DiskUtility/RecordRegions.hpp"

namespace host {
namespace {

constexpr std::uint64_t kSuperblockAt = 1024;
constexpr std::uint64_t kMetaGroups = 0x10;          // incompatible: descriptors spread over the meta groups
constexpr std::uint64_t k64Bit = 0x80;               // incompatible
constexpr std::uint64_t kSparseSuper = 0x1;          // read-only compatible: backups in groups 0, 1 and powers of 3, 5, 7
constexpr std::uint64_t kGroupChecksums = 0x10;      // read-only compatible: unused inodes are counted per group
constexpr std::uint64_t kMetadataChecksums = 0x400;  // read-only compatible: the same
constexpr std::uint64_t kSparseSuper2 = 0x200;       // compatible: backups only in the two groups it names
constexpr std::uint64_t kInodesUninitialised = 0x1;  // a group's flag: its inode table is not in use at all
constexpr std::uint64_t kFewestBlocksPerGroup = 256;
// The descriptors are read this many bytes at a time.
constexpr std::uint64_t kDescriptorChunk = 1 << 20;

struct Layout {
    std::uint64_t block = 0;
    std::uint64_t firstBlock = 0;
    std::uint64_t blocksPerGroup = 0;
    std::uint64_t groups = 0;
    std::uint64_t descriptorBytes = 32;
    std::uint64_t descriptorBlocks = 0;
    // With meta groups, the descriptor blocks from this one on lie each in the first group of its meta group (the
    // groups one block of descriptors describes), with backups in its second and last; those before it lie after
    // the superblock, as without.
    std::uint64_t flatDescriptorBlocks = 0;

    std::uint64_t groupStart(std::uint64_t group) const {
        return saturatingProduct(firstBlock + saturatingProduct(group, blocksPerGroup), block);
    }
    std::uint64_t descriptorsPerBlock() const { return block / descriptorBytes; }
};

bool isPowerOf(std::uint64_t value, std::uint64_t base) {
    while (value > 1 && value % base == 0) value /= base;
    return value == 1;
}

// The groups that keep a backup of the superblock and the descriptors.
std::vector<std::uint64_t> backupGroups(const std::string& super, const Layout& layout) {
    std::vector<std::uint64_t> groups;
    if ((littleEndian(super, 92, 4) & kSparseSuper2) != 0) {
        for (const auto at : {0x24c, 0x250}) {
            const auto group = littleEndian(super, at, 4);
            if (group != 0 && group < layout.groups) groups.push_back(group);
        }
        return groups;
    }
    const bool sparse = (littleEndian(super, 100, 4) & kSparseSuper) != 0;
    for (std::uint64_t group = 1; group < layout.groups; ++group) {
        if (!sparse || group == 1 || isPowerOf(group, 3) || isPowerOf(group, 5) || isPowerOf(group, 7)) {
            groups.push_back(group);
        }
    }
    return groups;
}

// Joins the ranges that touch or overlap, in order of their offsets.
std::vector<DeviceByteRange> joined(std::vector<DeviceByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const DeviceByteRange& a, const DeviceByteRange& b) { return a.offset < b.offset; });
    std::vector<DeviceByteRange> runs;
    for (const auto& range : ranges) {
        if (!runs.empty() && range.offset <= runs.back().offset + runs.back().length) {
            runs.back().length = std::max(runs.back().length, range.offset + range.length - runs.back().offset);
        } else {
            runs.push_back(range);
        }
    }
    return runs;
}

bool keepsSuperblock(std::uint64_t group, const std::vector<std::uint64_t>& backups) {
    return group == 0 || std::find(backups.begin(), backups.end(), group) != backups.end();
}

// Where the descriptor block of a meta group lies in `group`: its first block, or the one after its superblock.
DeviceByteRange metaDescriptorIn(const Layout& layout, const std::vector<std::uint64_t>& backups, std::uint64_t group) {
    const auto at = layout.groupStart(group) + (keepsSuperblock(group, backups) ? layout.block : 0);
    return {at, layout.block};
}

// The descriptors the volume is read by, in the groups' order: those after the superblock, then one block in each
// meta group's first group, as far as the volume's groups need.
std::vector<Region> primaryDescriptors(const Layout& layout, const std::vector<std::uint64_t>& backups) {
    const auto descriptorsBytes = saturatingProduct(layout.groups, layout.descriptorBytes);
    const auto flatBytes = std::min(descriptorsBytes, saturatingProduct(layout.flatDescriptorBlocks, layout.block));
    std::vector<Region> regions{{"the group descriptors", {(layout.firstBlock + 1) * layout.block, flatBytes}}};
    const auto perBlock = layout.descriptorsPerBlock();
    for (auto block = layout.flatDescriptorBlocks; block < layout.descriptorBlocks; ++block) {
        const auto group = block * perBlock;
        auto range = metaDescriptorIn(layout, backups, group);
        range.length = std::min(layout.block, (layout.groups - group) * layout.descriptorBytes);
        regions.push_back({fmt::format("the group descriptors of group {}", group), range});
    }
    return regions;
}

// The backups of each meta group's descriptor block, in its second and last groups.
std::vector<Region> metaGroupBackups(const Layout& layout, const std::vector<std::uint64_t>& backups) {
    std::vector<Region> regions;
    const auto perBlock = layout.descriptorsPerBlock();
    for (auto block = layout.flatDescriptorBlocks; block < layout.descriptorBlocks; ++block) {
        for (const auto group : {block * perBlock + 1, block * perBlock + perBlock - 1}) {
            if (group >= layout.groups) continue;
            regions.push_back({fmt::format("the backup group descriptors of group {}", group),
                               metaDescriptorIn(layout, backups, group)});
        }
    }
    return regions;
}

// The bitmaps each descriptor in `descriptors` (the primary copies, in the groups' order) names, read; and the
// inodes past those in use in each group, whose part of the inode table neither e2fsck nor this read looks at,
// counted.
void readBitmaps(Records& records, const std::string& super, const Layout& layout,
                 const std::vector<Region>& descriptors) {
    const bool wide = layout.descriptorBytes >= 64;
    const bool unusedCounted = (littleEndian(super, 100, 4) & (kGroupChecksums | kMetadataChecksums)) != 0;
    const auto inodesPerGroup = littleEndian(super, 40, 4);
    const auto inodeBytes = std::max<std::uint64_t>(littleEndian(super, 88, 2), 128);
    std::vector<DeviceByteRange> blockBitmaps;
    std::vector<DeviceByteRange> inodeBitmaps;
    std::uint64_t unusedInodes = 0;
    for (const auto& region : descriptors) {
        for (std::uint64_t chunk = 0; chunk < region.range.length; chunk += kDescriptorChunk) {
            const auto bytes = records.bytes(region.name, {region.range.offset + chunk,
                                                           std::min(kDescriptorChunk, region.range.length - chunk)});
            if (!bytes) return;
            for (std::size_t at = 0; at + layout.descriptorBytes <= bytes->size(); at += layout.descriptorBytes) {
                const auto high = [&](std::size_t offset) {
                    return wide ? littleEndian(*bytes, at + offset, 4) << 32 : 0;
                };
                blockBitmaps.push_back(
                    {saturatingProduct(littleEndian(*bytes, at, 4) | high(32), layout.block), layout.block});
                inodeBitmaps.push_back(
                    {saturatingProduct(littleEndian(*bytes, at + 4, 4) | high(36), layout.block), layout.block});
                const bool uninitialised = (littleEndian(*bytes, at + 18, 2) & kInodesUninitialised) != 0;
                const auto unused =
                    littleEndian(*bytes, at + 28, 2) | (wide ? littleEndian(*bytes, at + 50, 2) << 16 : 0);
                if (unusedCounted) unusedInodes += uninitialised ? inodesPerGroup : std::min(unused, inodesPerGroup);
            }
        }
    }
    for (const auto& run : joined(std::move(blockBitmaps))) records.readThrough({"the block bitmaps", run});
    for (const auto& run : joined(std::move(inodeBitmaps))) records.readThrough({"the inode bitmaps", run});
    if (unusedInodes != 0) {
        const auto kib = (saturatingProduct(unusedInodes, inodeBytes) + 1023) / 1024;
        records.leftUnread(fmt::format("the inode tables past the inodes in use ({} inodes, {} KiB)", unusedInodes, kib));
    }
}

}  // namespace

// The superblock names the groups; the descriptors after it (and their backups with the superblock's in the groups
// that keep them) name each group's bitmaps.
RecordReads readExtRecords(const RecordDevice& device) {
    Records records(device);
    const auto super = records.bytes("the superblock", {kSuperblockAt, 1024});
    if (!super) return records.result();
    const auto logBlock = littleEndian(*super, 24, 4);
    Layout layout;
    layout.blocksPerGroup = littleEndian(*super, 32, 4);
    // (mke2fs makes no group of fewer blocks; fewer would make more groups than the volume could describe.)
    if (littleEndian(*super, 56, 2) != 0xef53 || logBlock > 6 || layout.blocksPerGroup < kFewestBlocksPerGroup) {
        records.notLocated();
        return records.result();
    }
    layout.block = 1024ULL << logBlock;
    const auto incompat = littleEndian(*super, 96, 4);
    auto blocks = littleEndian(*super, 4, 4);
    if ((incompat & k64Bit) != 0) {
        blocks |= littleEndian(*super, 336, 4) << 32;
        layout.descriptorBytes = std::max<std::uint64_t>(littleEndian(*super, 254, 2), 32);
    }
    // (A block holds whole descriptors: mke2fs makes them of 32 to 1024 bytes, a power of two.)
    if (blocks == 0 || layout.block % layout.descriptorBytes != 0) {
        records.notLocated();
        return records.result();
    }
    records.endAt(saturatingProduct(blocks, layout.block));
    layout.firstBlock = littleEndian(*super, 20, 4);
    // Groups past the device's end are no reads of it, however many the superblock states.
    const auto volumeBlocks = std::min(blocks, records.end() / layout.block);
    const auto groupedBlocks = volumeBlocks > layout.firstBlock ? volumeBlocks - layout.firstBlock : 0;
    layout.groups = groupedBlocks / layout.blocksPerGroup + (groupedBlocks % layout.blocksPerGroup != 0 ? 1 : 0);
    const auto descriptorsBytes = saturatingProduct(layout.groups, layout.descriptorBytes);
    layout.descriptorBlocks = descriptorsBytes / layout.block + (descriptorsBytes % layout.block != 0 ? 1 : 0);
    layout.flatDescriptorBlocks = (incompat & kMetaGroups) != 0
                                      ? std::min(layout.descriptorBlocks, littleEndian(*super, 0x104, 4))
                                      : layout.descriptorBlocks;
    const auto backups = backupGroups(*super, layout);
    const auto descriptors = primaryDescriptors(layout, backups);
    for (const auto& region : descriptors) records.readThrough(region);
    for (const auto group : backups) {
        if (records.stop()) return records.result();
        const auto at = layout.groupStart(group);
        records.readThrough({fmt::format("the backup superblock of group {}", group), {at, layout.block}});
        records.readThrough({fmt::format("the backup group descriptors of group {}", group),
                             {at + layout.block, saturatingProduct(layout.flatDescriptorBlocks, layout.block)}});
    }
    for (const auto& region : metaGroupBackups(layout, backups)) records.readThrough(region);
    if (!records.stop()) readBitmaps(records, *super, layout, descriptors);
    return records.result();
}

}  // namespace host
