/*
 * Returns the first bytes of a recoverable item without writing anything to disk. readPreviewData
 * picks the path: a raw-carved item is read by offset from a source descriptor, borrowed from the
 * caller or opened for this one call, and other items are read as ordinary files from their path.
 * Both paths stop at the caller's byte limit and answer nothing, rather than throw, when the
 * source cannot be opened.
 */
#include <algorithm>
#include <fstream>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Without extents the item is one contiguous run at its byte offset. With them, the preview is
// joined in list order until `wanted` bytes are gathered: for 100 wanted and extents of 60 and 80,
// it takes 60 and then 40.
std::optional<Bytes> previewCarved(const RecoverableFileItem& item, int fd, std::int64_t wanted) {
    const std::int64_t blockSize = RawSourceReader::blockSize(fd);
    if (!item.extents || item.extents->empty()) {
        return RawSourceReader::readBytes(fd, item.byteOffset, wanted, false, blockSize);
    }
    Bytes gathered;
    for (const auto& extent : *item.extents) {
        const auto left = wanted - static_cast<std::int64_t>(gathered.size());
        if (left <= 0) break;
        // A negative extent length counts as zero, so it can neither shrink the buffer nor become
        // a huge size in the cast below.
        const std::int64_t take = std::min(std::max<std::int64_t>(extent.length, 0), left);
        if (extent.isSparse) {
            // Sparse extents have no stored bytes to read, so zeros stand in without touching the
            // source.
            gathered.insert(gathered.end(), static_cast<std::size_t>(take), 0);
        } else if (const auto bytes = RawSourceReader::readBytes(fd, extent.offset, take, false, blockSize)) {
            gathered.insert(gathered.end(), bytes->begin(), bytes->end());
        }
    }
    if (gathered.empty()) return std::nullopt;
    return gathered;
}

std::optional<Bytes> previewWholeFile(const RecoverableFileItem& item, std::int64_t maxBytes) {
    constexpr std::int64_t chunk = 65'536;
    std::ifstream file(item.sourcePath, std::ios::binary);
    if (!file || maxBytes < 1) return std::nullopt;
    Bytes bytes;
    while (static_cast<std::int64_t>(bytes.size()) < maxBytes && file) {
        const std::size_t had = bytes.size();
        // Grows only by what is still allowed: a limit of 100,000 gives steps of 65,536 and
        // 34,464.
        bytes.resize(had + static_cast<std::size_t>(std::min(chunk, maxBytes - static_cast<std::int64_t>(had))));
        file.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(bytes.size() - had));
        // Cuts the buffer back to what really arrived; a short read also sets the stream's fail
        // state, which ends the loop.
        bytes.resize(had + static_cast<std::size_t>(file.gcount()));
    }
    // Reaching the end of the file is normal and does not set bad(), so an empty file yields an
    // empty preview, not a missing one.
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FileCarvingEngine::readPreviewData(const RecoverableFileItem& item,
                                                                            std::optional<std::int32_t> sourceFD,
                                                                            std::int64_t maxBytes) const {
    if (item.sourceKind != RescueSourceKind::rawCarve) return previewWholeFile(item, maxBytes);
    const std::int64_t wanted = std::min(item.byteLength, maxBytes);
    if (wanted <= 0) return std::nullopt;
    // Holds only a descriptor opened here, and is declared outside the branch so that it outlives
    // the read. A caller's descriptor never enters it and stays the caller's to close.
    host::FileDescriptor own;
    int fd = sourceFD && *sourceFD >= 0 ? *sourceFD : -1;
    if (fd < 0) {
        own.reset(openSourceReadOnly(item.sourcePath));
        if (!own.isOpen()) return std::nullopt;
        fd = own.get();
    }
    return previewCarved(item, fd, wanted);
}

}  // namespace pelorin
