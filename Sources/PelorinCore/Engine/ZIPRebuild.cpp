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
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t dataDescriptorSize = 16;
constexpr std::size_t longestName = 512;
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::uint16_t storedMethod = 0;
constexpr std::uint16_t versionMadeBy = 20;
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

// Where a member's data ends when its header does not say: at the next ZIP structure, or the end.
std::size_t nextStructure(const Bytes& input, std::size_t from) {
    std::size_t end = input.size();
    for (const auto& signature : {zipLocalHeaderSignature, centralHeaderSignature, endRecordSignature}) {
        if (const auto found = findSequence(signature, input, from)) end = std::min(end, *found);
    }
    return end;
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

void appendEndRecord(Bytes& out, std::size_t entries, std::uint32_t directorySize, std::uint32_t directoryStart) {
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
    std::size_t scan = *first;
    while (input.size() - scan >= localHeaderSize) {
        const auto found = findSequence(zipLocalHeaderSignature, input, scan);
        if (!found || input.size() - *found < localHeaderSize) break;
        const std::size_t p = *found;
        scan = p + 4;  // a rejected header is stepped over
        const auto at = [p](std::size_t offset) { return static_cast<std::int64_t>(p + offset); };
        SalvagedEntry entry{0,
                            readUInt16LE(input, at(4)),
                            static_cast<std::uint16_t>(readUInt16LE(input, at(6)) & ~dataDescriptorFlag),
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

        std::size_t dataEnd = 0;
        if (entry.compSize != 0 && input.size() - dataStart >= entry.compSize) {
            dataEnd = dataStart + entry.compSize;
        } else {
            dataEnd = nextStructure(input, dataStart);
            const auto descriptor = findSequence(dataDescriptorSignature, input, dataStart);
            const bool usesDescriptor = (readUInt16LE(input, at(6)) & dataDescriptorFlag) != 0;
            if (usesDescriptor && descriptor && *descriptor + dataDescriptorSize <= dataEnd) {
                dataEnd = *descriptor;
                entry.crc32 = readUInt32LE(input, static_cast<std::int64_t>(*descriptor + 4));
                entry.compSize = readUInt32LE(input, static_cast<std::int64_t>(*descriptor + 8));
                entry.uncompSize = readUInt32LE(input, static_cast<std::int64_t>(*descriptor + 12));
            } else {
                entry.compSize = limit.fit(dataEnd - dataStart);
                if (entry.uncompSize == 0 && entry.compression == storedMethod) entry.uncompSize = entry.compSize;
            }
        }
        const auto data = std::span(input).subspan(dataStart, dataEnd - dataStart);
        switch (checkMember({entry.flags, entry.compression, entry.crc32, entry.uncompSize}, data)) {
            case MemberCheck::intact: ++intact; break;
            case MemberCheck::damaged: damaged.push_back(nameOf(entry)); break;
            case MemberCheck::unchecked: unchecked.push_back(nameOf(entry)); break;
        }
        entry.localOffset = limit.fit(out.size());
        appendLocalHeader(out, entry);
        appendBytes(out, data);
        entries.push_back(entry);
        scan = std::max(scan, dataEnd);
    }
    // Members whose data are not theirs stay in the archive, for what they still hold, but only
    // those that check out count as salvaged.
    std::vector<std::string> notes;
    for (const auto& name : damaged) notes.push_back(fmt::format("Damaged member (its CRC-32 does not match): {}", name));
    for (const auto& name : unchecked) {
        notes.push_back(fmt::format("Member not checked (encrypted or of an unknown compression): {}", name));
    }
    if (intact == 0) return {ZIPRebuild::Outcome::noSalvageableMember, std::nullopt, std::move(notes)};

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

    const std::size_t lost = damaged.size() + unchecked.size();
    const std::string restEN = lost == 0 ? "" : fmt::format(", {} damaged or unchecked", lost);
    const std::string restTR = lost == 0 ? "" : fmt::format(", {} hasarlı ya da denetlenemedi", lost);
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
