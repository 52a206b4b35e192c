/*
 * Turns the raw bytes of one file record into flags, a name and the places on the source where its
 * unnamed data lies. The record is first repaired in the caller's buffer, then its attributes are
 * walked in order, and the name and data helpers are given one attribute at a time. A helper
 * answers with nothing when its attribute does not hold together, and the walk goes on to the
 * next. Resident data is located inside the record itself, non-resident data through its run list,
 * and both end up as absolute extents.
 */
#include "PelorinCore/Engine/NTFSMFTRecord.hpp"

#include <algorithm>
#include <numeric>

#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::NTFSDeletedEntryScanner {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Neither the update sequence array nor the first attribute may start below this offset.
constexpr std::size_t smallestHeader = 42;
constexpr std::uint32_t fileNameType = 0x30;
constexpr std::uint32_t dataType = 0x80;
constexpr std::uint32_t endMarker = 0xFFFFFFFF;
constexpr std::size_t attributeHeaderLength = 16;
constexpr std::size_t fileNameFixedLength = 66;
constexpr std::uint8_t dosNameSpace = 2;
constexpr std::uint16_t inUseFlag = 0x01;
constexpr std::uint16_t directoryFlag = 0x02;
constexpr std::size_t smallestNonResidentHeader = 64;
// A longer run list is cut here, and the reported length then counts only the extents kept.
constexpr std::size_t mostExtents = 512;
// The upper 16 bits of a file reference are a sequence number, not part of the record index.
constexpr std::uint64_t referenceIndexMask = 0x0000'FFFF'FFFF'FFFF;
// FILETIME counts 100-nanosecond units from 1601; these are the units up to 1970.
constexpr std::uint64_t unixEpochFileTime = 116'444'736'000'000'000;
constexpr double fileTimeUnitsPerSecond = 10'000'000.0;
constexpr double startOf2100 = 4'102'444'800.0;

// A view into the record's buffer, so it must not outlive it. The offset is kept because resident
// data needs its absolute position.
struct Attribute {
    std::size_t offset;  // inside the record
    Bytes bytes;
};

// Times up to 1970 or from 2100 on count as absent. The first test also keeps the unsigned
// subtraction from wrapping. The upper bound keeps the cast in range where the system clock counts
// nanoseconds in 64 bits: 2100 is about 4.1e18, below the limit of about 9.2e18.
std::optional<std::chrono::system_clock::time_point> fileTimeDate(std::uint64_t fileTime) {
    if (fileTime <= unixEpochFileTime) return std::nullopt;
    const double seconds = static_cast<double>(fileTime - unixEpochFileTime) / fileTimeUnitsPerSecond;
    if (!(seconds > 0 && seconds < startOf2100)) return std::nullopt;
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds))};
}

// Reads the fixed 66 bytes of the value first, then the name behind them. Byte 64 gives the length
// in UTF-16 units, not bytes: a name of 5 units needs 66 + 10 = 76 bytes between the value's start
// and the attribute's end, or the whole name is refused.
std::optional<ParsedMFTFileName> fileNameOf(Bytes attribute) {
    if (attribute[8] != 0) return std::nullopt;  // only resident names are read
    const std::uint32_t valueLength = RawSourceReader::readUInt32LE(attribute, 16);
    const std::size_t valueOffset = RawSourceReader::readUInt16LE(attribute, 20);
    if (valueLength < fileNameFixedLength || valueOffset + fileNameFixedLength > attribute.size()) return std::nullopt;
    const Bytes value = attribute.subspan(valueOffset);
    const std::size_t nameLength = value[64];
    if (nameLength < 1 || fileNameFixedLength + 2 * nameLength > value.size()) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i < nameLength; ++i) {
        units.push_back(static_cast<char16_t>(
            RawSourceReader::readUInt16LE(value, static_cast<std::int64_t>(fileNameFixedLength + 2 * i))));
    }
    return ParsedMFTFileName{utf8FromUTF16(units), RawSourceReader::readUInt64LE(value, 0) & referenceIndexMask,
                             value[65], fileTimeDate(RawSourceReader::readUInt64LE(value, 16))};
}

// The little-endian value of `width` bytes, sign-extended from its top bit.
std::int64_t signedField(Bytes bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    // One byte 0xF0 becomes -16. At width 8 there is nothing to extend, and a shift by 64 would be
    // undefined.
    if (width < 8 && (bytes[width - 1] & 0x80)) value |= ~std::uint64_t{0} << (8 * width);
    return static_cast<std::int64_t>(value);
}

std::uint64_t unsignedField(Bytes bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// The runs in order, up to the first that makes no sense; each is cut to what is left of the
// real size.
std::vector<FileByteExtent> decodeRuns(Bytes runs, std::int64_t realSize, const MFTRecordPlacement& placement) {
    const auto clusterSize = static_cast<std::uint64_t>(placement.clusterSize);
    std::vector<FileByteExtent> extents;
    std::int64_t remaining = realSize;
    std::int64_t cluster = 0;
    std::size_t at = 0;
    while (at < runs.size() && remaining > 0 && extents.size() < mostExtents) {
        const std::uint8_t header = runs[at];
        const std::size_t lengthWidth = header & 0x0F;
        const std::size_t offsetWidth = header >> 4;
        // A zero header ends the list. Above 0x8F the step would be wider than 8 bytes, more than
        // the field readers can hold.
        if (header == 0 || header > 0x8F || lengthWidth == 0 || lengthWidth > 8) break;
        if (at + 1 + lengthWidth + offsetWidth > runs.size()) break;
        const std::uint64_t clusters = unsignedField(runs.subspan(at + 1), lengthWidth);
        const auto runBytes = checkedMultiply(clusters, clusterSize);
        if (clusters == 0 || !runBytes) break;
        // The last run usually reaches past the end of the file: 3 clusters of 4096 with 10,000
        // bytes left give a piece of 10,000. The minimum also makes the cast back to signed exact.
        const std::int64_t piece =
            static_cast<std::int64_t>(std::min(*runBytes, static_cast<std::uint64_t>(remaining)));

        // A run without a step is a hole with no clusters on disk. It uses up file length but
        // leaves the current cluster alone, so the next step counts from the last run that had a
        // place.
        if (offsetWidth == 0) {
            extents.emplace_back(0, piece, true);
        } else {
            const std::int64_t delta = signedField(runs.subspan(at + 1 + lengthWidth), offsetWidth);
            // Steps may be negative, so the sum is checked both for overflow and for falling below
            // cluster 1.
            if (__builtin_add_overflow(cluster, delta, &cluster) || cluster < 1) break;
            const auto start = checkedMultiply(static_cast<std::uint64_t>(cluster), clusterSize);
            const auto offset = start ? checkedAdd(placement.volumeOffset, *start) : std::nullopt;
            const auto end = offset ? checkedAdd(*offset, static_cast<std::uint64_t>(piece)) : std::nullopt;
            // Only the piece that is kept must fit on the source, not the whole run.
            if (!end || *end > placement.totalSize) break;
            extents.emplace_back(*offset, piece, false);
        }
        remaining -= piece;
        at += 1 + lengthWidth + offsetWidth;
    }
    return extents;
}

// The returned length is the sum of the decoded extents, so it falls below the recorded size when
// the run list broke off early.
std::optional<ParsedMFTData> nonResidentData(Bytes attribute, const MFTRecordPlacement& placement) {
    if (attribute.size() < smallestNonResidentHeader) return std::nullopt;
    const std::uint64_t realSize = RawSourceReader::readUInt64LE(attribute, 48);
    const std::size_t runsOffset = RawSourceReader::readUInt16LE(attribute, 32);
    // The shift refuses sizes that would turn negative as a signed 64-bit value. The runs must
    // start behind the fixed header and inside the attribute.
    if (realSize < 1 || realSize >> 63 || runsOffset < smallestNonResidentHeader || runsOffset >= attribute.size()) {
        return std::nullopt;
    }
    std::vector<FileByteExtent> extents =
        decodeRuns(attribute.subspan(runsOffset), static_cast<std::int64_t>(realSize), placement);
    const std::int64_t length =
        std::accumulate(extents.begin(), extents.end(), std::int64_t{0},
                        [](std::int64_t sum, const FileByteExtent& e) { return sum + e.length; });
    if (extents.empty() || length < 1) return std::nullopt;
    // A leading hole has offset 0, which is no place to read from, so the first real extent gives
    // the offset. Only when all extents are holes does 0 remain.
    const auto firstRead = std::ranges::find(extents, false, &FileByteExtent::isSparse);
    const std::uint64_t offset = firstRead != extents.end() ? firstRead->offset : extents.front().offset;
    return ParsedMFTData{false, offset, length, std::move(extents), false};
}

// Whether [begin, end) of the record covers the last two bytes of a sector the update sequence
// protects.
bool coversProtectedBytes(Bytes record, std::size_t begin, std::size_t end, std::int64_t bytesPerSector) {
    const std::size_t arrayOffset = RawSourceReader::readUInt16LE(record, 4);
    const std::size_t count = RawSourceReader::readUInt16LE(record, 6);
    if (arrayOffset < smallestHeader || count < 2 || arrayOffset + 2 * count > record.size()) return false;
    const auto sector = static_cast<std::size_t>(bytesPerSector);
    for (std::size_t i = 1; i < count && i * sector <= record.size(); ++i) {
        if (begin < i * sector && end > i * sector - 2) return true;
    }
    return false;
}

// The value lies in the record, so its place on the source is record offset plus attribute offset
// plus value offset, and it forms a single extent.
std::optional<ParsedMFTData> residentData(Bytes record, const Attribute& attribute,
                                          const MFTRecordPlacement& placement) {
    const std::uint32_t valueLength = RawSourceReader::readUInt32LE(attribute.bytes, 16);
    const std::size_t valueOffset = RawSourceReader::readUInt16LE(attribute.bytes, 20);
    if (valueLength < 1 || valueOffset + valueLength > attribute.bytes.size()) return std::nullopt;
    const std::size_t inRecord = attribute.offset + valueOffset;
    const std::uint64_t offset = placement.recordOffset + inRecord;
    return ParsedMFTData{true,
                         offset,
                         valueLength,
                         {FileByteExtent(offset, valueLength, false)},
                         coversProtectedBytes(record, inRecord, inRecord + valueLength, placement.bytesPerSector)};
}

}  // namespace

std::optional<ParsedMFTRecord> parseMFTRecord(std::span<std::uint8_t> record, const MFTRecordPlacement& placement) {
    // This must come first: an attribute may span a sector's end, where its two bytes are wrong
    // until restored. The caller's buffer is changed.
    applyUSAFixup(record, placement.bytesPerSector);
    const Bytes bytes = record;
    std::size_t at = RawSourceReader::readUInt16LE(bytes, 20);
    if (at < smallestHeader || at >= bytes.size()) return std::nullopt;

    const std::uint16_t flags = RawSourceReader::readUInt16LE(bytes, 22);
    ParsedMFTRecord parsed{(flags & inUseFlag) != 0, (flags & directoryFlag) != 0, std::nullopt, std::nullopt};
    // The walk stops at the first attribute that is an end mark or does not fit, and what was
    // found before it is still returned. Lengths of at least 16 guarantee progress, and the loop
    // condition keeps the subtraction in the length check from wrapping.
    while (at + attributeHeaderLength <= bytes.size()) {
        const std::uint32_t type = RawSourceReader::readUInt32LE(bytes, static_cast<std::int64_t>(at));
        const std::uint32_t length = RawSourceReader::readUInt32LE(bytes, static_cast<std::int64_t>(at) + 4);
        if (type == 0 || type == endMarker || length < attributeHeaderLength || length > bytes.size() - at) break;
        const Attribute attribute{at, bytes.subspan(at, length)};
        if (type == fileNameType) {
            // A DOS short name gives way to the record's next long name.
            const bool keepLooking = !parsed.fileName || parsed.fileName->nameSpace == dosNameSpace;
            if (keepLooking) {
                auto name = fileNameOf(attribute.bytes);
                // An unreadable name or a second DOS name leaves the stored one in place.
                if (name && (!parsed.fileName || name->nameSpace != dosNameSpace)) parsed.fileName = std::move(name);
            }
        } else if (type == dataType && attribute.bytes[9] == 0 && !parsed.inUse && !parsed.isDirectory) {
            auto data = attribute.bytes[8] == 0 ? residentData(bytes, attribute, placement)
                                                : nonResidentData(attribute.bytes, placement);
            // A later unnamed attribute that can be read replaces an earlier one; one that cannot
            // does not erase it.
            if (data) parsed.data = std::move(data);
        }
        at += length;
    }
    return parsed;
}

// Entry 0 of the array is the check value written at each sector's end, and entry i holds the
// bytes that belong at the end of sector i. A 1024-byte record with 512-byte sectors has 3 entries
// and is patched at 510 and 1022. An array that does not fit leaves the record untouched.
void applyUSAFixup(std::span<std::uint8_t> record, std::int64_t bytesPerSector) {
    const std::size_t arrayOffset = RawSourceReader::readUInt16LE(record, 4);
    const std::size_t count = RawSourceReader::readUInt16LE(record, 6);
    if (arrayOffset < smallestHeader || count < 2 || arrayOffset + 2 * count > record.size() || bytesPerSector <= 0) {
        return;
    }
    const auto sector = static_cast<std::size_t>(bytesPerSector);
    for (std::size_t i = 1; i < count && i * sector <= record.size(); ++i) {
        const std::size_t end = i * sector;
        // A mismatch marks a torn write; the record is still read as it stands.
        if (record[end - 2] == record[arrayOffset] && record[end - 1] == record[arrayOffset + 1]) {
            record[end - 2] = record[arrayOffset + 2 * i];
            record[end - 1] = record[arrayOffset + 2 * i + 1];
        }
    }
}

}  // namespace pelorin::NTFSDeletedEntryScanner
