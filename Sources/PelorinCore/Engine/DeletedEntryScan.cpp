/*
 * Runs one volume scan per candidate volume of a source and turns what each scan finds into
 * finished items. `scanDeletedFiles` obtains a descriptor, settles the volume offsets and gives
 * the supplied callback a fresh `VolumeScanContext` for each one; the contexts all append to the
 * same item list. Through its context a scan turns volume positions into source offsets, reads
 * bytes and passes each `FoundFile` to `deliver`. The context borrows the descriptor, both
 * callbacks and the list, so it must not outlive the call that made it.
 */
#include "PelorinCore/Engine/DeletedEntryScan.hpp"

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/PartitionTableScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"

namespace pelorin::DeletedEntryScan {
namespace {

// Enough to tell two recovered files apart without reading whole videos.
constexpr std::int64_t hashedBytes = 1'048'576;

}  // namespace

// Block size and source length are taken once here, so all bounds checks of one volume scan use
// the same length.
VolumeScanContext::VolumeScanContext(int fd, std::string sourcePath, std::uint64_t volumeOffset,
                                     const ShouldCancel& shouldCancel, const OnItemFound& onItemFound,
                                     std::vector<RecoverableFileItem>& items)
    : fd_(fd),
      sourcePath_(std::move(sourcePath)),
      volumeOffset_(volumeOffset),
      blockSize_(RawSourceReader::blockSize(fd)),
      totalBytes_(RawSourceReader::measureByteSize(fd)),
      shouldCancel_(shouldCancel),
      onItemFound_(onItemFound),
      items_(items) {}

bool VolumeScanContext::shouldCancel() const { return shouldCancel_ && shouldCancel_(); }

std::optional<std::uint64_t> VolumeScanContext::onSource(std::optional<std::uint64_t> inVolume) const {
    return inVolume ? checkedAdd(volumeOffset_, *inVolume) : std::nullopt;
}

bool VolumeScanContext::holds(std::uint64_t offset, std::uint64_t length) const {
    // A sum that overflows 64 bits counts as outside. An empty range that starts exactly at the
    // end still counts as inside.
    const auto end = checkedAdd(offset, length);
    return end && *end <= totalBytes_;
}

std::optional<std::vector<std::uint8_t>> VolumeScanContext::readExact(std::uint64_t offset, std::int64_t count) const {
    // The sign check must come first: as an unsigned length, -1 would become 2^64 - 1.
    if (count < 0 || !holds(offset, static_cast<std::uint64_t>(count))) return std::nullopt;
    return RawSourceReader::readBytes(fd_, offset, count, true, blockSize_);
}

std::optional<std::vector<std::uint8_t>> VolumeScanContext::readAvailable(std::uint64_t offset,
                                                                         std::int64_t count) const {
    return RawSourceReader::readBytes(fd_, offset, count, false, blockSize_);
}

void VolumeScanContext::deliver(FoundFile file) {
    // The digest is taken while the extents are still in `file`, because the item takes them over
    // below.
    const std::string digest =
        file.extents ? RawSourceReader::computeSHA256(fd_, *file.extents, hashedBytes, blockSize_)
                     : RawSourceReader::computeSHA256(fd_, file.byteOffset, file.byteLength, hashedBytes, blockSize_);
    std::string extension = fileExtension(file.name);
    const RescueFileCategory category = FileSignatureCatalog::category(extension);
    items_.emplace_back(host::Uuid::random(), std::move(file.name), std::move(extension), category,
                        RescueSourceKind::rawCarve, sourcePath_, std::move(file.relativePath), file.byteOffset,
                        file.byteLength, std::move(file.extents), file.integrity, digest, file.modifiedAt,
                        std::move(file.notes));
    // The callback gets a reference into the list, which the next delivery may invalidate by
    // growing the vector; a callback that keeps the item must copy it.
    if (onItemFound_) onItemFound_(items_.back());
}

std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  const ShouldCancel& shouldCancel, const OnItemFound& onItemFound,
                                                  const VolumeScan& scanVolume) {
    const SourceDescriptor source(sourcePath, sourceFD);
    if (source.fd() < 0) return {};

    std::vector<std::uint64_t> offsets;
    if (partitionOffset) {
        offsets.push_back(*partitionOffset);
    } else {
        for (const auto& slice : PartitionTableScanner::discoverPartitionOffsets(source.fd())) {
            offsets.push_back(slice.byteOffset);
        }
    }

    std::vector<RecoverableFileItem> items;
    for (const std::uint64_t offset : offsets) {
        // Stops only between volumes; within a volume the scan itself has to poll its context.
        if (shouldCancel && shouldCancel()) break;
        VolumeScanContext context(source.fd(), sourcePath, offset, shouldCancel, onItemFound, items);
        scanVolume(context);
    }
    return items;
}

std::string childPath(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

std::string fileExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    // A dot counts only past the first character of the last component: in "a.d/b" the component
    // starts at 4 and the dot is at 1, and in ".profile" both are at 0, so neither has an
    // extension.
    if (dot == std::string::npos || dot <= componentStart) return {};
    return host::lowercased(std::string_view(name).substr(dot + 1));
}

}  // namespace pelorin::DeletedEntryScan
