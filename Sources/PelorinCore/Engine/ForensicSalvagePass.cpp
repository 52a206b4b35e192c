/*
 * Walks the given ranges piece by piece, reading from the source descriptor and writing what it
 * gets to the same offset in the image. Pieces that fail are collected in the outcome, which also
 * carries the running count of rescued bytes. Progress reports are built from that outcome and two
 * local counters, so they show the state after the latest piece.
 */
#include "PelorinCore/Engine/ForensicSalvagePass.hpp"

#include <algorithm>
#include <chrono>

#include "HostPlatform/SaturatingMath.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/ProgressThrottle.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

std::string passLabel() {
    return vyra::vyraText("Pass 2: Fine 4 KiB Bad-Sector Salvage", "2. Geçiş: 4 KiB Bozuk Sektör Kurtarma",
                          std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace

std::uint64_t forensicSalvagePieceSize(std::int64_t retryBlockSize, std::int64_t blockSize) {
    // A retry size of 4096 on 512-byte blocks stays 4096; zero or a negative size rises to the
    // block size or 512, so the cast never sees a negative value.
    return static_cast<std::uint64_t>(std::max<std::int64_t>({retryBlockSize, blockSize, 512}));
}

ForensicSalvageOutcome salvageBadRanges(const ForensicSalvageRun& run, const std::vector<ForensicBadBlockRange>& ranges,
                                        std::uint64_t rescuedBefore) {
    ForensicSalvageOutcome outcome{rescuedBefore, {}};
    std::uint64_t badBytes = 0;
    // Rescued and failed bytes of this pass alone; the rate would be too high if it included
    // rescuedBefore.
    std::uint64_t tried = 0;
    ProgressThrottle throttle(*run.clock);
    const auto alignment = static_cast<std::size_t>(std::max<std::int64_t>(run.blockSize, 4096));
    AlignedBuffer buffer(run.pieceSize, alignment);

    // Captures by reference, so each call sees the current counters. The floor of 0.001 seconds
    // keeps the rate finite right after the start.
    const auto report = [&] {
        const std::chrono::duration<double> elapsed = run.clock->now() - run.rateStart;
        run.onProgress(ForensicCloneProgress{
            .bytesProcessed = std::min(host::saturatingAdd(outcome.rescuedBytes, badBytes), run.totalBytes),
            .totalBytes = run.totalBytes,
            .rescuedBytes = outcome.rescuedBytes,
            .badBytes = badBytes,
            .badBlockCount = static_cast<std::int64_t>(outcome.stillBad.size()),
            .throughputBytesPerSec = static_cast<double>(tried) / std::max(elapsed.count(), 0.001),
            .passLabel = passLabel(),
        });
    };

    for (const auto& range : ranges) {
        // Relies on offset + length not overflowing; ForensicMapFile::read refuses maps where it
        // would.
        const std::uint64_t end = range.offset + range.length;
        for (std::uint64_t position = range.offset; position < end;) {
            if (run.shouldCancel && run.shouldCancel()) throw FileCarvingError(FileCarvingError::Cancelled{});
            // The last piece shrinks to fit: 10000 bytes in pieces of 4096 give 4096, 4096 and
            // 1808.
            const std::uint64_t count = std::min(run.pieceSize, end - position);
            const std::int64_t n = RawSourceReader::preadAligned(
                run.sourceFD, buffer.data(), static_cast<std::int64_t>(count), position, run.blockSize);
            if (n > 0) {
                // The zeros of the first pass stay where the piece could still not be read.
                run.image->write(buffer.data(), static_cast<std::size_t>(n), position);
                outcome.rescuedBytes = host::saturatingAdd(outcome.rescuedBytes, static_cast<std::uint64_t>(n));
                // A short read advances only by what arrived, so the remainder is tried again as
                // the start of the next piece.
                position += static_cast<std::uint64_t>(n);
                tried += static_cast<std::uint64_t>(n);
            } else {
                // An error and a read of 0 bytes count alike. Skipping the whole piece keeps the
                // loop moving.
                outcome.stillBad.push_back({position, count});
                badBytes += count;
                position += count;
                tried += count;
            }
            if (run.onProgress && throttle.due(position >= end)) report();
        }
    }
    return outcome;
}

}  // namespace pelorin
