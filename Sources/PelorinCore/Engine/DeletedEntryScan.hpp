#pragma once
// What the deleted-entry scanners of every file system share: opening the source, choosing the
// volumes to scan, reading inside a volume's source, hashing found content, filling and delivering
// the items, and honouring cancellation. A scanner supplies only its volume scan.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Models/FileByteExtent.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::DeletedEntryScan {

// True when the scan is to stop. Polled on the scanning thread.
using ShouldCancel = std::function<bool()>;
// Receives every item as soon as it is built, on the scanning thread.
using OnItemFound = std::function<void(const RecoverableFileItem&)>;

// A deleted file as a scanner found it; the frame adds identity, category, hash and the rest.
struct FoundFile {
    std::string name;          // as stored on disk
    std::string relativePath;  // inside the volume, "/"-joined, no leading slash
    std::uint64_t byteOffset = 0;  // absolute, on the source
    std::int64_t byteLength = 0;
    // Absent when the content is the one run at byteOffset.
    std::optional<std::vector<FileByteExtent>> extents;
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
    std::string notes;
    // Lowered when the file system no longer tells where all of the content lies.
    RescueIntegrity integrity = RescueIntegrity::excellent;
};

// One volume scan's view of the source. Reads are positional, so the descriptor's offset never moves.
class VolumeScanContext {
public:
    VolumeScanContext(int fd, std::string sourcePath, std::uint64_t volumeOffset, const ShouldCancel& shouldCancel,
                      const OnItemFound& onItemFound, std::vector<RecoverableFileItem>& items);

    std::uint64_t volumeOffset() const { return volumeOffset_; }
    std::uint64_t totalBytes() const { return totalBytes_; }
    bool shouldCancel() const;

    // The source offset of a place inside the volume; absent when either is absent or the sum
    // does not fit in 64 bits.
    std::optional<std::uint64_t> onSource(std::optional<std::uint64_t> inVolume) const;
    // Whether [offset, offset + length) lies inside the source.
    bool holds(std::uint64_t offset, std::uint64_t length) const;
    // Exactly `count` bytes at `offset`, or nothing when they do not all lie inside the source or
    // do not all arrive.
    std::optional<std::vector<std::uint8_t>> readExact(std::uint64_t offset, std::int64_t count) const;
    // Up to `count` bytes at `offset`, fewer at the end of the source; nothing when none arrive.
    std::optional<std::vector<std::uint8_t>> readAvailable(std::uint64_t offset, std::int64_t count) const;

    // Hashes the file's content, builds its item, keeps it and hands it to the caller.
    void deliver(FoundFile file);

private:
    int fd_;
    std::string sourcePath_;
    std::uint64_t volumeOffset_;
    std::int64_t blockSize_;
    std::uint64_t totalBytes_;
    const ShouldCancel& shouldCancel_;
    const OnItemFound& onItemFound_;
    std::vector<RecoverableFileItem>& items_;
};

using VolumeScan = std::function<void(VolumeScanContext&)>;

// Scans the volume at `partitionOffset`, or, without one, at every slice the partition table scanner
// finds (the whole source first). `sourceFD` is used when present and not negative and is never
// closed; otherwise `sourcePath` is opened read-only, and an open that fails gives no items.
// Returns the items in the order they were delivered; a cancelled scan returns those delivered so far.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  const ShouldCancel& shouldCancel, const OnItemFound& onItemFound,
                                                  const VolumeScan& scanVolume);

// The name alone in the volume's root, else the directory path, "/" and the name.
std::string childPath(const std::string& prefix, const std::string& name);
// The text after the last dot of the name's last path component, lower-cased; empty when there
// is none, and for a hidden-file name whose only dot comes first.
std::string fileExtension(const std::string& name);

}  // namespace pelorin::DeletedEntryScan
