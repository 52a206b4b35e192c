/*
 * Builds the list of possible volume starts by asking each table format in turn. The slice for the
 * whole source goes in first, then the GPT is tried at each plausible sector size, and the MBR is
 * read only when no GPT entry array was found. All paths end in the same removal of repeated start
 * offsets, where order decides which slice stays.
 */
#include "PelorinCore/Engine/PartitionTableScanner.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "PelorinCore/Engine/GPTPartitionArray.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::PartitionTableScanner {
namespace {

using Slices = std::vector<DiscoveredPartitionSlice>;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t mbrSectorSize = 512;
constexpr std::uint8_t protectiveMBRType = 0xEE;

// The partitions of a primary GPT whose header lies at `sectorSize`; absent when no entry array
// could be read there, so that the caller tries elsewhere.
std::optional<Slices> gptSlices(int fd, std::uint64_t total, std::int64_t blockSize, std::uint64_t sectorSize) {
    const auto entries = GPTPartitionArray::readEntries(fd, total, blockSize, sectorSize, sectorSize);
    if (!entries) return std::nullopt;
    Slices slices;
    for (const auto& entry : *entries) {
        // Indexes count from 0 and shown names from 1, so an unnamed entry 0 is "GPT Partition 1"
        // with the id "gpt-0".
        std::string name = entry.name.empty() ? fmt::format("GPT Partition {}", entry.index + 1) : entry.name;
        slices.push_back({fmt::format("gpt-{}", entry.index), "GPT", std::move(name), entry.byteOffset,
                          entry.byteLength});
    }
    return slices;
}

// MBR sectors are 512 bytes whatever the device's block size.
Slices mbrSlices(int fd, std::uint64_t total, std::int64_t blockSize) {
    const auto sector = RawSourceReader::readBytes(fd, 0, mbrSectorSize, true, blockSize);
    if (!sector || (*sector)[510] != 0x55 || (*sector)[511] != 0xAA) return {};
    Slices slices;
    for (int i = 0; i < 4; ++i) {
        // The four entries of 16 bytes start at 446, 462, 478 and 494 and end right before the
        // signature at 510.
        const Bytes entry = Bytes(*sector).subspan(446 + 16 * i, 16);
        const std::uint8_t type = entry[4];
        const std::uint32_t firstLBA = RawSourceReader::readUInt32LE(entry, 8);
        const std::uint32_t sectorCount = RawSourceReader::readUInt32LE(entry, 12);
        // Type 0xEE only marks a disk as belonging to a GPT, so it is no volume. Skipped entries
        // keep their number: the second entry is "mbr-1" even when the first is empty.
        if (type == 0 || type == protectiveMBRType || firstLBA == 0 || sectorCount == 0) continue;
        // Widened before multiplying, since a 32-bit sector number times 512 can exceed 32 bits.
        // Sector 2048 gives 1,048,576.
        const std::uint64_t start = std::uint64_t{firstLBA} * mbrSectorSize;
        // Dropping starts at or past the end also keeps the subtraction below from wrapping. A
        // partition that runs past the end is shortened to fit.
        if (start >= total) continue;
        slices.push_back({fmt::format("mbr-{}", i), "MBR", fmt::sprintf("MBR Partition %d (0x%02X)", i + 1, type),
                          start, std::min(total - start, std::uint64_t{sectorCount} * mbrSectorSize)});
    }
    return slices;
}

}  // namespace

std::vector<DiscoveredPartitionSlice> discoverPartitionOffsets(const std::string& sourcePath,
                                                               std::optional<std::int32_t> sourceFD) {
    const SourceDescriptor source(sourcePath, sourceFD);
    if (source.fd() < 0) return {};
    return discoverPartitionOffsets(source.fd());
}

std::vector<DiscoveredPartitionSlice> discoverPartitionOffsets(int fd) {
    const std::uint64_t total = RawSourceReader::measureByteSize(fd);
    if (total < mbrSectorSize) return {};
    const std::int64_t blockSize = RawSourceReader::blockSize(fd);

    Slices slices{{"raw-0", "Superfloppy", "Offset 0", 0, total}};
    // The header sits in the second sector, so its place depends on the sector size. 512 is tried
    // even on a device with larger blocks, because the table may have been written with 512-byte
    // sectors.
    std::vector<std::uint64_t> sectorSizes{mbrSectorSize};
    if (blockSize > static_cast<std::int64_t>(mbrSectorSize)) {
        sectorSizes.push_back(static_cast<std::uint64_t>(blockSize));
    }
    for (const std::uint64_t sectorSize : sectorSizes) {
        // Once an entry array has been read, the table has spoken, even when it names no partition.
        if (auto gpt = gptSlices(fd, total, blockSize, sectorSize)) {
            slices.insert(slices.end(), gpt->begin(), gpt->end());
            return deduplicated(slices);
        }
    }
    const Slices mbr = mbrSlices(fd, total, blockSize);
    slices.insert(slices.end(), mbr.begin(), mbr.end());
    return deduplicated(slices);
}

std::string decodeUTF16LEName(std::span<const std::uint8_t> bytes) {
    std::u16string units;
    // A last odd byte is ignored, and a name that fills the whole field needs no zero at its end.
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        const auto unit = static_cast<char16_t>(RawSourceReader::readUInt16LE(bytes, static_cast<std::int64_t>(at)));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return utf8FromUTF16(units);
}

std::vector<DiscoveredPartitionSlice> deduplicated(const std::vector<DiscoveredPartitionSlice>& slices) {
    std::set<std::uint64_t> seen;
    std::vector<DiscoveredPartitionSlice> kept;
    for (const auto& slice : slices) {
        // The set only answers whether a start was seen; the vector keeps the order. Of two slices
        // with one start but different lengths, the earlier stays, so a partition at offset 0
        // gives way to the whole source.
        if (seen.insert(slice.byteOffset).second) kept.push_back(slice);
    }
    return kept;
}

}  // namespace pelorin::PartitionTableScanner
