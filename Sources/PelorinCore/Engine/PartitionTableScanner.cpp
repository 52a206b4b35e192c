#include "PelorinCore/Engine/PartitionTableScanner.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::PartitionTableScanner {
namespace {

using Slices = std::vector<DiscoveredPartitionSlice>;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t mbrSectorSize = 512;
constexpr std::int64_t gptHeaderLength = 92;
// A GPT needs the protective MBR, its header and a 32-sector entry array.
constexpr std::uint64_t smallestGPTSectorCount = 34;
constexpr std::uint32_t mostEntriesExamined = 128;
constexpr std::uint32_t smallestEntrySize = 128;
constexpr std::uint32_t largestEntrySize = 512;
constexpr std::string_view gptSignature = "EFI PART";
constexpr std::uint8_t protectiveMBRType = 0xEE;

bool isAllZero(Bytes bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0; });
}

std::optional<DiscoveredPartitionSlice> gptEntrySlice(Bytes entry, std::uint32_t index, std::uint64_t sectorSize,
                                                      std::uint64_t total) {
    if (isAllZero(entry.first(16))) return std::nullopt;  // an unused entry
    const std::uint64_t firstLBA = RawSourceReader::readUInt64LE(entry, 32);
    const std::uint64_t lastLBA = RawSourceReader::readUInt64LE(entry, 40);
    if (firstLBA < 1 || firstLBA > lastLBA) return std::nullopt;
    const auto start = checkedMultiply(firstLBA, sectorSize);
    const auto sectors = checkedAdd<std::uint64_t>(lastLBA - firstLBA, 1);
    const auto length = sectors ? checkedMultiply(*sectors, sectorSize) : std::nullopt;
    if (!start || !length || *start >= total) return std::nullopt;

    std::string name = decodeUTF16LEName(entry.subspan(56, 72));
    if (name.empty()) name = fmt::format("GPT Partition {}", index + 1);
    return DiscoveredPartitionSlice{fmt::format("gpt-{}", index), "GPT", std::move(name), *start,
                                    std::min(total - *start, *length)};
}

// The partitions of a primary GPT whose header lies at `sectorSize`; absent when no entry array
// could be read there, so that the caller tries elsewhere.
std::optional<Slices> gptSlices(int fd, std::uint64_t total, std::int64_t blockSize, std::uint64_t sectorSize) {
    if (total < smallestGPTSectorCount * sectorSize) return std::nullopt;
    const auto header = RawSourceReader::readBytes(fd, sectorSize, gptHeaderLength, true, blockSize);
    if (!header || !std::ranges::equal(Bytes(*header).first(gptSignature.size()), gptSignature, {}, {},
                                       [](char c) { return static_cast<std::uint8_t>(c); })) {
        return std::nullopt;
    }
    const std::uint64_t entryArrayLBA = RawSourceReader::readUInt64LE(*header, 72);
    const std::uint32_t entryCount = RawSourceReader::readUInt32LE(*header, 80);
    const std::uint32_t entrySize = RawSourceReader::readUInt32LE(*header, 84);
    if (entrySize < smallestEntrySize || entrySize > largestEntrySize || entryCount == 0) return std::nullopt;

    const std::uint32_t entries = std::min(entryCount, mostEntriesExamined);
    const std::uint64_t arrayBytes = std::uint64_t{entries} * entrySize;
    const auto arrayOffset = checkedMultiply(entryArrayLBA, sectorSize);
    const auto arrayEnd = arrayOffset ? checkedAdd(*arrayOffset, arrayBytes) : std::nullopt;
    if (!arrayEnd || *arrayEnd > total) return std::nullopt;
    const auto array =
        RawSourceReader::readBytes(fd, *arrayOffset, static_cast<std::int64_t>(arrayBytes), true, blockSize);
    if (!array) return std::nullopt;

    Slices slices;
    for (std::uint32_t k = 0; k < entries; ++k) {
        if (auto slice = gptEntrySlice(Bytes(*array).subspan(std::size_t{k} * entrySize, entrySize), k, sectorSize,
                                       total)) {
            slices.push_back(std::move(*slice));
        }
    }
    return slices;
}

// MBR sectors are 512 bytes whatever the device's block size.
Slices mbrSlices(int fd, std::uint64_t total, std::int64_t blockSize) {
    const auto sector = RawSourceReader::readBytes(fd, 0, mbrSectorSize, true, blockSize);
    if (!sector || (*sector)[510] != 0x55 || (*sector)[511] != 0xAA) return {};
    Slices slices;
    for (int i = 0; i < 4; ++i) {
        const Bytes entry = Bytes(*sector).subspan(446 + 16 * i, 16);
        const std::uint8_t type = entry[4];
        const std::uint32_t firstLBA = RawSourceReader::readUInt32LE(entry, 8);
        const std::uint32_t sectorCount = RawSourceReader::readUInt32LE(entry, 12);
        if (type == 0 || type == protectiveMBRType || firstLBA == 0 || sectorCount == 0) continue;
        const std::uint64_t start = std::uint64_t{firstLBA} * mbrSectorSize;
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
        if (seen.insert(slice.byteOffset).second) kept.push_back(slice);
    }
    return kept;
}

}  // namespace pelorin::PartitionTableScanner
