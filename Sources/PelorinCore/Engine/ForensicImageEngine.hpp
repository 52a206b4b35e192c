#pragma once
// Copies a raw disk or a disk image byte for byte into an image file although parts of it cannot
// be read: a fast pass in large chunks fills unreadable chunks with zeros, a salvage pass re-reads
// just those chunks in small pieces, and a map beside the image (ForensicMapFile) records what stayed
// unreadable, so a later resume can try those ranges again. The source is only ever read.
//
// Synchronous and without state: the caller runs it on a thread of its own; the cancellation
// closure is polled before every read and the progress closure is called on the same thread, at
// most every 0.08 seconds and at the end of each pass or range.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Models/ForensicCloneProgress.hpp"
#include "PelorinCore/Models/ForensicImageMap.hpp"

namespace pelorin {

class ForensicImageEngine {
public:
    struct DigestCheck {
        bool matches = false;
        std::optional<std::string> actual;  // absent when the image could not be hashed
    };

    ForensicImageEngine();
    // Times progress, rates and the map's dates on `clock`.
    explicit ForensicImageEngine(const host::Clock& clock);

    // `sourceFD` is used (and left open) when present and not negative; otherwise the source path is
    // opened read-only. The chunk is at least the source's block size and 4096 bytes, the salvage
    // piece at least the block size and 512 bytes. Throws RecoverySafetyError (destination refused,
    // image not openable or the source itself), FileCarvingError (source not openable, empty,
    // cancelled), ForensicCloneError.writeFailed and the file system's error for an image folder that
    // cannot be made. A cancelled or failed copy leaves the image as far as it got and writes no map.
    ForensicImageMap cloneImage(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                const std::string& outputImagePath, std::int64_t fastBlockSize,
                                std::int64_t retryBlockSize, bool enforceSameVolumeGuard,
                                const std::function<bool()>& shouldCancel,
                                const std::function<void(const ForensicCloneProgress&)>& onProgress) const;

    // Retries the bad ranges of a map in place and writes the new map beside the image. A map without
    // bad ranges comes back unchanged and nothing is opened. Before anything is written the image's
    // folder must pass the destination guard and the image must be the regular file of the map's
    // size. Throws ForensicCloneError.invalidMapFile for a map that cannot be read, decoded or
    // trusted, and the errors of a copy.
    ForensicImageMap resumeBadBlocks(const std::string& fromMapPath, std::optional<std::int32_t> sourceFD,
                                     std::int64_t retryBlockSize, const std::function<bool()>& shouldCancel,
                                     const std::function<void(const ForensicCloneProgress&)>& onProgress) const;

    // The image's SHA-256 against an expected digest, compared without regard to case; an empty
    // expectation never matches.
    static DigestCheck verifyImageDigest(const std::string& imagePath, const std::string& expectedSHA256);

private:
    const host::Clock* clock_;
};

}  // namespace pelorin
