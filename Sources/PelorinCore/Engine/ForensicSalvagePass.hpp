#pragma once
// The second look at what a forensic copy could not read: every unreadable range is read again in
// small pieces, so that one bad sector no longer costs a whole chunk. Pieces that read well go into
// the image; the others stay zeros there and are listed, piece by piece and never merged. Used
// after the fast pass of a copy and for every resume from a map.

#include <cstdint>
#include <functional>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/ForensicImageFile.hpp"
#include "PelorinCore/Models/ForensicCloneProgress.hpp"
#include "PelorinCore/Models/ForensicImageMap.hpp"

namespace pelorin {

struct ForensicSalvageRun {
    int sourceFD = -1;
    std::int64_t blockSize = 0;  // of the source, as RawSourceReader found it
    std::uint64_t pieceSize = 0;
    std::uint64_t totalBytes = 0;
    host::Clock::MonotonicTime rateStart;  // the reported rate counts from here
    const host::Clock* clock = nullptr;
    const ForensicImageFile* image = nullptr;
    std::function<bool()> shouldCancel;
    std::function<void(const ForensicCloneProgress&)> onProgress;
};

struct ForensicSalvageOutcome {
    std::uint64_t rescuedBytes = 0;  // the count handed in plus what this pass rescued
    std::vector<ForensicBadBlockRange> stillBad;
};

// The piece size for a wished-for retry size: never below the source's block size or 512 bytes.
std::uint64_t forensicSalvagePieceSize(std::int64_t retryBlockSize, std::int64_t blockSize);

// Throws FileCarvingError.cancelled when the cancellation closure answers true before a piece, and
// the image's write errors.
ForensicSalvageOutcome salvageBadRanges(const ForensicSalvageRun& run, const std::vector<ForensicBadBlockRange>& ranges,
                                        std::uint64_t rescuedBefore);

}  // namespace pelorin
