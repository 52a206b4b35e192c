/*
 * Rebuilds a file from its extents, in order, into one output descriptor. `extractExtents` sends
 * sparse extents to the `Writer` as zeros and the others through `RunCopy`, which reads the source
 * and falls back to single sectors when a piece fails. Both paths end in `Writer::write`, so the
 * digest and the byte count cover zeros and data alike. One `RunCopy` serves the whole file, and
 * its list of gaps is handed over once the last extent is done.
 */
#include "PelorinCore/Engine/CarvedExtentCopy.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin::CarvedExtentCopy {
namespace {

constexpr std::int64_t readPiece = 262'144;
constexpr std::int64_t zeroPiece = 65'536;
constexpr std::size_t pieceAlignment = 65'536;
constexpr std::int64_t smallestSector = 512;

// Writes at the descriptor's current position and does not close it; the descriptor stays the
// caller's.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    void write(const std::uint8_t* bytes, std::int64_t count) {
        digest_.update(bytes, static_cast<std::size_t>(count));
        // A write may take fewer bytes than asked or be interrupted by a signal, so it goes on
        // from what was really put.
        for (std::int64_t done = 0; done < count;) {
            const ssize_t put = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) throw std::system_error(errno, std::generic_category(), "write");
            done += put;
        }
        written_ += count;
    }

    void writeZeros(std::int64_t count) {
        static const std::array<std::uint8_t, zeroPiece> zeros{};
        for (std::int64_t done = 0; done < count;) {
            const std::int64_t piece = std::min(count - done, zeroPiece);
            write(zeros.data(), piece);
            done += piece;
        }
    }

    Copied finish(std::vector<UnreadableRun> unreadable) {
        return {written_, digest_.hexDigest(), std::move(unreadable)};
    }

private:
    int fd_;
    std::int64_t written_ = 0;
    vyra::VyraSha256Stream digest_;
};

// Copies one data run in order, keeping the list of what could not be read.
class RunCopy {
public:
    // The sector is at least 512 even for a smaller block size, which also keeps the modulo in
    // `copyBySectors` from dividing by zero. `writer` is held by reference and has to outlive this
    // object.
    RunCopy(int sourceFD, std::int64_t blockSize, Writer& writer)
        : sourceFD_(sourceFD),
          blockSize_(blockSize),
          sector_(std::max<std::int64_t>(blockSize, smallestSector)),
          writer_(writer),
          piece_(static_cast<std::size_t>(readPiece), pieceAlignment) {}

    void copy(std::uint64_t offset, std::int64_t length) {
        for (std::int64_t done = 0; done < length;) {
            const std::uint64_t at = offset + static_cast<std::uint64_t>(done);
            const std::int64_t wanted = std::min(length - done, readPiece);
            const std::int64_t n = read(at, wanted);
            if (n > 0) {
                // A short read is no failure: the next round goes on right behind the bytes that
                // came.
                writer_.write(piece_.data(), n);
                done += n;
            } else if (n == 0) {
                zeroFill(at, length - done);  // past the end of the source: nothing more to try
                return;
            } else {
                copyBySectors(at, wanted);
                // `copyBySectors` has put out exactly `wanted` bytes, read or zero, so later data
                // keeps its place.
                done += wanted;
            }
        }
    }

    std::vector<UnreadableRun> takeUnreadable() { return std::move(unreadable_); }

private:
    // Each read overwrites `piece_`, so its bytes must be written out before the next one.
    std::int64_t read(std::uint64_t offset, std::int64_t count) {
        return RawSourceReader::preadAligned(sourceFD_, piece_.data(), count, offset, blockSize_);
    }

    // Each sector on its own, aligned on the source, so only those that still fail become zeros.
    void copyBySectors(std::uint64_t offset, std::int64_t length) {
        const auto sector = static_cast<std::uint64_t>(sector_);
        for (std::int64_t done = 0; done < length;) {
            const std::uint64_t at = offset + static_cast<std::uint64_t>(done);
            // The first step may be shorter, to reach a boundary: from offset 1000 with 512-byte
            // sectors it takes 24 bytes, up to 1024, and whole sectors follow.
            const auto toBoundary = static_cast<std::int64_t>(sector - at % sector);
            const std::int64_t wanted = std::min(length - done, toBoundary);
            const std::int64_t n = read(at, wanted);
            const std::int64_t good = std::max<std::int64_t>(n, 0);
            if (good > 0) writer_.write(piece_.data(), good);
            // Covers a failed read, where `good` is 0, and the missing tail of a short one.
            if (good < wanted) zeroFill(at + static_cast<std::uint64_t>(good), wanted - good);
            done += wanted;
        }
    }

    void zeroFill(std::uint64_t sourceOffset, std::int64_t count) {
        writer_.writeZeros(count);
        if (!unreadable_.empty()) {
            auto& last = unreadable_.back();
            // A gap that begins where the last one ended on the source extends it: failures at
            // 4096 and 4608 of 512 bytes each become one run of 1024 at 4096.
            if (last.sourceOffset + static_cast<std::uint64_t>(last.zeroFilledBytes) == sourceOffset) {
                last.zeroFilledBytes += count;
                return;
            }
        }
        unreadable_.push_back({sourceOffset, count});
    }

    int sourceFD_;
    std::int64_t blockSize_;
    std::int64_t sector_;
    Writer& writer_;
    AlignedBuffer piece_;
    std::vector<UnreadableRun> unreadable_;
};

}  // namespace

// Zeros written for sparse extents are not in this sum, as they never pass through `zeroFill`.
std::int64_t Copied::unreadableBytes() const {
    std::int64_t sum = 0;
    for (const auto& run : unreadable) sum += run.zeroFilledBytes;
    return sum;
}

Copied extractExtents(int sourceFD, std::int64_t blockSize, const std::vector<FileByteExtent>& extents, int target) {
    Writer writer(target);
    RunCopy data(sourceFD, blockSize, writer);
    for (const auto& extent : extents) {
        // An empty or negative length adds nothing to the output.
        if (extent.length <= 0) continue;
        if (extent.isSparse) {
            writer.writeZeros(extent.length);
        } else {
            data.copy(extent.offset, extent.length);
        }
    }
    // Comes last, since the digest and the list of gaps are complete only after the final extent.
    return writer.finish(data.takeUnreadable());
}

}  // namespace pelorin::CarvedExtentCopy
