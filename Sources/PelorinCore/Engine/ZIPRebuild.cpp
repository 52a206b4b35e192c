#include "PelorinCore/Engine/ZIPRebuild.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/ZIPMemberCheck.hpp"

namespace pelorin::mediarepair {

namespace {

using LittleEndianWriter::append;
using RawSourceReader::readUInt16LE;
using RawSourceReader::readUInt32LE;

constexpr std::array<std::uint8_t, 4> centralHeaderSignature{0x50, 0x4B, 0x01, 0x02};
constexpr std::array<std::uint8_t, 4> endRecordSignature{0x50, 0x4B, 0x05, 0x06};
constexpr std::array<std::uint8_t, 4> dataDescriptorSignature{0x50, 0x4B, 0x07, 0x08};
constexpr std::array<std::uint8_t, 4> zip64EndRecordSignature{0x50, 0x4B, 0x06, 0x06};
constexpr std::array<std::uint8_t, 4> zip64LocatorSignature{0x50, 0x4B, 0x06, 0x07};
constexpr std::size_t endRecordLength = 22;
constexpr std::size_t endRecordCommentLengthAt = 20;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t dataDescriptorSize = 16;
constexpr std::size_t longestName = 512;
constexpr std::size_t wideDescriptorSize = 24;
constexpr std::uint16_t encryptedFlag = 1;
constexpr std::size_t encryptionHeader = 12;
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::uint16_t storedMethod = 0;
constexpr std::uint16_t versionMadeBy = 20;
// The end record's counts are 16-bit; 0xFFFF says the Zip64 end record holds them.
constexpr std::size_t mostEntries = 65'535;

struct SalvagedEntry {
    std::uint32_t localOffset = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t compression = 0;
    std::uint16_t modTime = 0;
    std::uint16_t modDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compSize = 0;
    std::uint32_t uncompSize = 0;
    std::span<const std::uint8_t> nameBytes;
};

// The first occurrence of a signature at or after a position. What a search found (or that there
// was none) answers every later question about a position up to it, so a walk whose positions
// grow reads every byte about once per signature, however many members lack their sizes.
class NextSignature {
public:
    NextSignature(const Bytes& input, std::span<const std::uint8_t> signature)
        : input_(input), signature_(signature) {}

    std::optional<std::size_t> from(std::size_t position) {
        if (!searchedFrom_ || position < *searchedFrom_ || (found_ && position > *found_)) {
            found_ = findSequence(signature_, input_, position);
            searchedFrom_ = position;
        }
        return found_;
    }

private:
    const Bytes& input_;
    std::span<const std::uint8_t> signature_;
    std::optional<std::size_t> searchedFrom_;
    std::optional<std::size_t> found_;
};

struct Signatures {
    explicit Signatures(const Bytes& input)
        : localHeader(input, zipLocalHeaderSignature),
          centralHeader(input, centralHeaderSignature),
          endRecord(input, endRecordSignature),
          descriptor(input, dataDescriptorSignature) {}

    NextSignature localHeader;
    NextSignature centralHeader;
    NextSignature endRecord;
    NextSignature descriptor;
};

// Whether the archive ends at `at`, or another of its structures begins there.
bool structureFollows(const Bytes& input, std::size_t at) {
    if (at == input.size()) return true;
    return std::ranges::any_of(
        std::array{zipLocalHeaderSignature, centralHeaderSignature, endRecordSignature, dataDescriptorSignature},
        [&](const auto& signature) {
            return input.size() - at >= signature.size() &&
                   std::equal(signature.begin(), signature.end(), input.begin() + static_cast<std::ptrdiff_t>(at));
        });
}

// Where a member's data ends when its header does not say: at the next ZIP structure, or the end.
std::size_t nextStructure(const Bytes& input, Signatures& signatures, std::size_t from) {
    std::size_t end = input.size();
    for (NextSignature* signature : {&signatures.localHeader, &signatures.centralHeader, &signatures.endRecord}) {
        if (const auto found = signature->from(from)) end = std::min(end, *found);
    }
    return end;
}

// A member without sizes in its header whose flags say they follow its data: its data end at its
// descriptor, which gives the CRC-32 and uncompressed size (as 32-bit fields, or as 64-bit ones
// where an archive streamed with Zip64 wrote them so). `dataEnd` comes in as the next ZIP structure.
void takeDescriptor(const Bytes& input, Signatures& signatures, std::size_t dataStart, std::size_t& dataEnd,
                    std::uint16_t flags, SalvagedEntry& entry) {
    const auto descriptor = signatures.descriptor.from(dataStart);
    if ((flags & dataDescriptorFlag) != 0 && descriptor && *descriptor + dataDescriptorSize <= dataEnd) {
        const auto field = [&](std::size_t offset) { return static_cast<std::int64_t>(*descriptor + offset); };
        // The next member, or the directory, follows right after the descriptor.
        const bool wide = *descriptor + wideDescriptorSize == dataEnd;
        dataEnd = *descriptor;
        entry.crc32 = readUInt32LE(input, field(4));
        const std::uint64_t uncompressed =
            wide ? RawSourceReader::readUInt64LE(input, field(16)) : readUInt32LE(input, field(12));
        entry.uncompSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(uncompressed, 0xFFFFFFFF));
        return;
    }
    if (entry.uncompSize == 0 && entry.compression == storedMethod) {
        entry.uncompSize = static_cast<std::uint32_t>(std::min<std::size_t>(dataEnd - dataStart, 0xFFFFFFFF));
    }
}

// A member whose data are themselves an archive (a ZIP stored in the ZIP) and lost bytes: its data
// run to the end record of that archive, where the next member's header or the directory stands,
// not to the first header inside it. Nothing where that is not so.
std::optional<std::size_t> storedArchiveEnd(const Bytes& input, Signatures& signatures, std::size_t dataStart,
                                            std::size_t statedEnd) {
    const auto record = signatures.endRecord.from(dataStart);
    if (!record || input.size() - *record < endRecordLength) return std::nullopt;
    const std::size_t end =
        *record + endRecordLength + readUInt16LE(input, static_cast<std::int64_t>(*record + endRecordCommentLengthAt));
    if (end >= statedEnd || end > input.size() || !structureFollows(input, end)) {
        return std::nullopt;
    }
    return end;
}

void appendDescriptor(Bytes& out, const SalvagedEntry& entry) {
    out.insert(out.end(), dataDescriptorSignature.begin(), dataDescriptorSignature.end());
    append(out, entry.crc32);
    append(out, entry.compSize);
    append(out, entry.uncompSize);
}

// Tracks whether any value has outgrown the archive's 32-bit fields.
class FieldLimit {
public:
    explicit FieldLimit(std::uint64_t largest) : largest_(largest) {}
    std::uint32_t fit(std::uint64_t value) {
        if (value > largest_) exceeded_ = true;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    }
    bool exceeded() const { return exceeded_; }

private:
    std::uint64_t largest_;
    bool exceeded_ = false;
};

void appendBytes(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::string nameOf(const SalvagedEntry& entry) { return {entry.nameBytes.begin(), entry.nameBytes.end()}; }

// The run both headers share, from the version needed to the name's length.
void appendEntryFields(Bytes& out, const SalvagedEntry& entry) {
    append(out, entry.versionNeeded);
    append(out, entry.flags);
    append(out, entry.compression);
    append(out, entry.modTime);
    append(out, entry.modDate);
    append(out, entry.crc32);
    append(out, entry.compSize);
    append(out, entry.uncompSize);
    append(out, static_cast<std::uint16_t>(entry.nameBytes.size()));
}

void appendLocalHeader(Bytes& out, const SalvagedEntry& entry) {
    appendBytes(out, zipLocalHeaderSignature);
    appendEntryFields(out, entry);
    append(out, std::uint16_t{0});  // the extra field is dropped
    appendBytes(out, entry.nameBytes);
}

void appendCentralHeader(Bytes& out, const SalvagedEntry& entry) {
    appendBytes(out, centralHeaderSignature);
    append(out, versionMadeBy);
    appendEntryFields(out, entry);
    append(out, std::uint16_t{0});  // extra field length
    append(out, std::uint16_t{0});  // comment length
    append(out, std::uint16_t{0});  // disk number start
    append(out, std::uint16_t{0});  // internal attributes
    append(out, std::uint32_t{0});  // external attributes
    append(out, entry.localOffset);
    appendBytes(out, entry.nameBytes);
}

// More members than the end record's 16-bit counts hold are counted in a Zip64 end record, which
// a locator right before the end record points to; the end record's counts then say so.
void appendZip64EndRecord(Bytes& out, std::size_t entries, std::uint32_t directorySize, std::uint32_t directoryStart) {
    constexpr std::uint64_t recordLength = 44;  // after its signature and this length
    constexpr std::uint16_t zip64Version = 45;
    const auto recordAt = static_cast<std::uint64_t>(out.size());
    appendBytes(out, zip64EndRecordSignature);
    append(out, recordLength);
    append(out, zip64Version);  // made by
    append(out, zip64Version);  // needed
    append(out, std::uint32_t{0});  // this disk
    append(out, std::uint32_t{0});  // disk where the directory starts
    append(out, static_cast<std::uint64_t>(entries));
    append(out, static_cast<std::uint64_t>(entries));
    append(out, std::uint64_t{directorySize});
    append(out, std::uint64_t{directoryStart});
    appendBytes(out, zip64LocatorSignature);
    append(out, std::uint32_t{0});  // disk of the Zip64 end record
    append(out, recordAt);
    append(out, std::uint32_t{1});  // disks
}

void appendEndRecord(Bytes& out, std::size_t entries, std::uint32_t directorySize, std::uint32_t directoryStart) {
    if (entries > mostEntries) appendZip64EndRecord(out, entries, directorySize, directoryStart);
    const auto count = static_cast<std::uint16_t>(std::min(entries, mostEntries));
    appendBytes(out, endRecordSignature);
    append(out, std::uint16_t{0});  // this disk
    append(out, std::uint16_t{0});  // disk where the directory starts
    append(out, count);
    append(out, count);
    append(out, directorySize);
    append(out, directoryStart);
    append(out, std::uint16_t{0});  // comment length
}

}  // namespace

ZIPRebuild rebuildZIPArchive(const Bytes& input, std::uint64_t largestField) {
    const auto first = findSequence(zipLocalHeaderSignature, input);
    if (!first) return {ZIPRebuild::Outcome::noLocalHeader, std::nullopt, {}};

    std::vector<std::string> fixes;
    if (*first > 0) fixes.push_back(fmt::format("Stripped {} leading corrupted bytes before first ZIP entry.", *first));
    FieldLimit limit(largestField);
    Bytes out;
    std::vector<SalvagedEntry> entries;
    std::size_t intact = 0;
    std::vector<std::string> damaged;
    std::vector<std::string> unchecked;
    Signatures signatures(input);
    std::size_t scan = *first;
    while (input.size() - scan >= localHeaderSize) {
        const auto found = signatures.localHeader.from(scan);
        if (!found || input.size() - *found < localHeaderSize) break;
        const std::size_t p = *found;
        scan = p + 4;  // a rejected header is stepped over
        const auto at = [p](std::size_t offset) { return static_cast<std::int64_t>(p + offset); };
        const std::uint16_t flags = readUInt16LE(input, at(6));
        SalvagedEntry entry{0,
                            readUInt16LE(input, at(4)),
                            flags,
                            readUInt16LE(input, at(8)),
                            readUInt16LE(input, at(10)),
                            readUInt16LE(input, at(12)),
                            readUInt32LE(input, at(14)),
                            readUInt32LE(input, at(18)),
                            readUInt32LE(input, at(22)),
                            {}};
        const std::size_t nameLength = readUInt16LE(input, at(26));
        const std::size_t dataStart = p + localHeaderSize + nameLength + readUInt16LE(input, at(28));
        if (nameLength == 0 || nameLength > longestName || dataStart > input.size()) continue;
        entry.nameBytes = std::span(input).subspan(p + localHeaderSize, nameLength);

        const bool sized = entry.compSize != 0 && input.size() - dataStart >= entry.compSize;
        std::size_t dataEnd = sized ? dataStart + entry.compSize : nextStructure(input, signatures, dataStart);
        // Its size runs past the input: bytes were cut out. Data that are an archive of their own
        // open with a local header, which is not where they end.
        if (!sized && dataEnd == dataStart && entry.compSize > 0) {
            dataEnd = storedArchiveEnd(input, signatures, dataStart, dataStart + entry.compSize).value_or(dataEnd);
        }
        if (!sized) {
            takeDescriptor(input, signatures, dataStart, dataEnd, flags, entry);
        } else if ((flags & dataDescriptorFlag) != 0 && input.size() - dataEnd >= dataDescriptorSize &&
                   std::equal(dataDescriptorSignature.begin(), dataDescriptorSignature.end(),
                              input.begin() + static_cast<std::ptrdiff_t>(dataEnd))) {
            // Sizes in the header, the CRC-32 in the descriptor right behind the data.
            entry.crc32 = readUInt32LE(input, static_cast<std::int64_t>(dataEnd + 4));
        }
        auto check = checkMember({entry.flags, entry.compression, entry.crc32, entry.uncompSize},
                                 std::span(input).subspan(dataStart, dataEnd - dataStart));
        // Damage that took bytes out of a member leaves its size running over the next member:
        // data that do not check out end at the next local header. Not where the next structure
        // stands right where its size says: then the member was damaged in place, and a header
        // inside it is its own (an archive stored in the archive).
        if (check != MemberCheck::intact && !structureFollows(input, dataEnd)) {
            if (const auto next = signatures.localHeader.from(dataStart); next && *next < dataEnd) {
                dataEnd = *next == dataStart ? storedArchiveEnd(input, signatures, dataStart, dataEnd).value_or(*next)
                                             : *next;
                check = checkMember({entry.flags, entry.compression, entry.crc32, entry.uncompSize},
                                    std::span(input).subspan(dataStart, dataEnd - dataStart));
            }
        }
        // The directory gives the bytes copied, whatever a header or a descriptor said; a stored
        // member holds as many bytes as it is long (after the header of its encryption).
        entry.compSize = limit.fit(dataEnd - dataStart);
        if (entry.compression == storedMethod && check != MemberCheck::intact) {
            const std::size_t encryption = (flags & encryptedFlag) != 0 ? encryptionHeader : 0;
            entry.uncompSize = limit.fit(dataEnd - dataStart - std::min(encryption, dataEnd - dataStart));
        }
        switch (check) {
            case MemberCheck::intact: ++intact; break;
            case MemberCheck::damaged: damaged.push_back(nameOf(entry)); break;
            case MemberCheck::unchecked: unchecked.push_back(nameOf(entry)); break;
        }
        // An encrypted member whose sizes followed its data keeps them there: its password check
        // byte is then taken from its time, not its CRC-32.
        const bool keepsDescriptor = (flags & encryptedFlag) != 0 && (flags & dataDescriptorFlag) != 0;
        if (!keepsDescriptor) entry.flags = static_cast<std::uint16_t>(flags & ~dataDescriptorFlag);
        entry.localOffset = limit.fit(out.size());
        appendLocalHeader(out, entry);
        appendBytes(out, std::span(input).subspan(dataStart, dataEnd - dataStart));
        if (keepsDescriptor) appendDescriptor(out, entry);
        entries.push_back(entry);
        scan = std::max(scan, dataEnd);
    }
    // Members whose data are not theirs stay in the archive, for what they still hold, and so do
    // those this rebuild cannot check; only those that check out count as salvaged.
    std::vector<std::string> notes;
    for (const auto& name : damaged) notes.push_back(fmt::format("Damaged member (its CRC-32 does not match): {}", name));
    for (const auto& name : unchecked) {
        notes.push_back(fmt::format("Member copied but not verified (encrypted or of another compression): {}", name));
    }
    if (intact == 0 && unchecked.empty()) return {ZIPRebuild::Outcome::noSalvageableMember, std::nullopt, std::move(notes)};

    const std::size_t directoryOffset = out.size();
    const auto directoryStart = limit.fit(directoryOffset);
    for (const auto& entry : entries) appendCentralHeader(out, entry);
    const auto directorySize = limit.fit(out.size() - directoryOffset);
    if (limit.exceeded()) return {ZIPRebuild::Outcome::needsZip64, std::nullopt, {}};
    appendEndRecord(out, entries.size(), directorySize, directoryStart);
    fixes.push_back(notes.empty() ? fmt::format("Rebuilt Central Directory & EOCD for {} salvaged member file(s).", intact)
                                  : fmt::format("Rebuilt Central Directory & EOCD for {} member file(s), {} of them "
                                                "salvaged.",
                                                entries.size(), intact));
    fixes.insert(fixes.end(), notes.begin(), notes.end());

    std::string restEN;
    std::string restTR;
    if (!damaged.empty()) {
        restEN += fmt::format(", {} damaged", damaged.size());
        restTR += fmt::format(", {} hasarlı", damaged.size());
    }
    if (!unchecked.empty()) {
        restEN += fmt::format(", {} copied but not verified", unchecked.size());
        restTR += fmt::format(", {} kopyalandı ama doğrulanamadı", unchecked.size());
    }
    return {ZIPRebuild::Outcome::rebuilt,
            RepairedContent{
                std::move(out),
                fmt::format("Rebuilt ZIP/Office archive directory ({} member file(s) salvaged{}).", intact, restEN),
                fmt::format("ZIP/Office arşivi Central Directory & EOCD yeniden kuruldu ({} dosya kurtarıldı{}).",
                            intact, restTR),
                std::move(fixes)},
            {}};
}

}  // namespace pelorin::mediarepair
