/*
 * Reads a GPT header at an offset the caller chooses and turns its entry array into byte ranges on
 * the source. The numbers found there are bounded before they are used: entry size and count
 * first, then the array's place, then each entry's sectors in usedEntry. A bad header or
 * unreadable array gives no result at all, while a bad entry is merely left out, so an empty list
 * means a table without usable entries.
 */
#include "PelorinCore/Engine/GPTPartitionArray.hpp"

#include <algorithm>
#include <span>

#include "PelorinCore/Engine/ASCIIMarker.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/PartitionTableScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::GPTPartitionArray {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::int64_t headerLength = 92;
// A GPT needs the protective MBR, its header and a 32-sector entry array.
constexpr std::uint64_t smallestSectorCount = 34;
// With the largest entry size this limits the array read to 128 * 512 = 65536 bytes.
constexpr std::uint32_t mostEntriesExamined = 128;
constexpr std::uint32_t smallestEntrySize = 128;
constexpr std::uint32_t largestEntrySize = 512;

bool isAllZero(Bytes bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0; });
}

// Needs at least 128 bytes of entry, since the name field ends at 56 + 72; smallestEntrySize
// guarantees that.
std::optional<Entry> usedEntry(Bytes entry, std::uint32_t index, std::uint64_t sectorSize, std::uint64_t total) {
    if (isAllZero(entry.first(16))) return std::nullopt;  // an unused entry
    const std::uint64_t firstLBA = RawSourceReader::readUInt64LE(entry, 32);
    const std::uint64_t lastLBA = RawSourceReader::readUInt64LE(entry, 40);
    // Refusing a reversed range here keeps the subtraction below from wrapping.
    if (firstLBA < 1 || firstLBA > lastLBA) return std::nullopt;
    const auto start = checkedMultiply(firstLBA, sectorSize);
    // The last sector is included: 2048 to 4095 is 2048 sectors, or 1048576 bytes at 512 each.
    const auto sectors = checkedAdd<std::uint64_t>(lastLBA - firstLBA, 1);
    const auto length = sectors ? checkedMultiply(*sectors, sectorSize) : std::nullopt;
    if (!start || !length || *start >= total) return std::nullopt;
    // The index is the slot in the array, not the place in the result, so gaps remain visible. A
    // partition running past the end of the source is cut there.
    return Entry{index, PartitionTableScanner::decodeUTF16LEName(entry.subspan(56, 72)), *start,
                 std::min(total - *start, *length)};
}

}  // namespace

std::optional<std::vector<Entry>> readEntries(int fd, std::uint64_t total, std::int64_t blockSize,
                                              std::uint64_t headerOffset, std::uint64_t sectorSize) {
    // With 512-byte sectors the limit is 34 * 512 = 17408 bytes.
    if (total < smallestSectorCount * sectorSize) return std::nullopt;
    const auto header = RawSourceReader::readBytes(fd, headerOffset, headerLength, true, blockSize);
    if (!header || !holdsASCII(*header, 0, "EFI PART")) return std::nullopt;
    const std::uint64_t entryArrayLBA = RawSourceReader::readUInt64LE(*header, 72);
    const std::uint32_t entryCount = RawSourceReader::readUInt32LE(*header, 80);
    const std::uint32_t entrySize = RawSourceReader::readUInt32LE(*header, 84);
    if (entrySize < smallestEntrySize || entrySize > largestEntrySize || entryCount == 0) return std::nullopt;

    const std::uint32_t entries = std::min(entryCount, mostEntriesExamined);
    // Widened before multiplying, so the product is formed in 64 bits.
    const std::uint64_t arrayBytes = std::uint64_t{entries} * entrySize;
    const auto arrayOffset = checkedMultiply(entryArrayLBA, sectorSize);
    const auto arrayEnd = arrayOffset ? checkedAdd(*arrayOffset, arrayBytes) : std::nullopt;
    // The array must lie wholly inside the source; an overflow in either step also ends here, as
    // an empty arrayEnd.
    if (!arrayEnd || *arrayEnd > total) return std::nullopt;
    const auto array =
        RawSourceReader::readBytes(fd, *arrayOffset, static_cast<std::int64_t>(arrayBytes), true, blockSize);
    if (!array) return std::nullopt;

    std::vector<Entry> used;
    for (std::uint32_t k = 0; k < entries; ++k) {
        if (auto entry =
                usedEntry(Bytes(*array).subspan(std::size_t{k} * entrySize, entrySize), k, sectorSize, total)) {
            used.push_back(std::move(*entry));
        }
    }
    return used;
}

}  // namespace pelorin::GPTPartitionArray
