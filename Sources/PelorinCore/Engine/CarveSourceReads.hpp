#pragma once
// The reads that candidate resolution makes on a carving scan's source. Bytes that the sweep's
// current window or the windows it reads ahead hold are taken from there (a window ahead that was
// not read yet is read, for the sweep to find it there) rather than read from the disk again; every other read goes through RawSourceReader with the source's block
// size. A read that goes on near where the last such read ended (walks over a long chain beyond the
// windows, each going on from where the one before stopped) reads a larger piece, kept for the reads
// after it: on a raw disk every read is uncached, and a few KiB at a time would cost a disk round
// trip each.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarveChecksumMemo.hpp"
#include "PelorinCore/Engine/CarveScanDataMemo.hpp"
#include "PelorinCore/Engine/CarveWindowReader.hpp"

namespace pelorin {

class CarveSourceReads {
public:
    // Without a window reader every read goes to the source.
    CarveSourceReads(int fd, std::int64_t blockSize, CarveWindowReader* windows = nullptr)
        : fd_(fd), blockSize_(blockSize), windows_(windows) {}

    // The window the sweep examines: `length` bytes of the source from `offset`.
    void setWindow(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length);
    // A copy of `length` bytes of the source from `offset`, made earlier, that reads take bytes
    // from too, until it is set again (to nothing with a null `bytes`).
    void setCopy(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length);

    // As RawSourceReader::preadAligned: the bytes delivered, fewer at the end of the source or
    // before the first block that cannot be read, or a negative value when not even the first one
    // can.
    std::int64_t read(void* into, std::int64_t count, std::uint64_t offset) const;
    // Empty for a count below 1, nothing when no byte arrives, else the bytes that arrived.
    std::optional<std::vector<std::uint8_t>> readBytes(std::uint64_t offset, std::int64_t count) const;
    // The bytes that a read of `count` bytes at `offset` delivers, taken straight out of a window
    // that holds them all, or else read into `scratch`; empty when nothing arrives.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::int64_t count,
                                       std::vector<std::uint8_t>& scratch) const;
    // As above, read where needed into a buffer this reader keeps for whole files: the bytes stay
    // valid until its next call. Kept, so that file after file is not a fresh allocation to fault in.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::int64_t count) const;

    // 64 lower-case hexadecimal digits over up to `count` bytes from `offset`, read in pieces; a
    // piece that delivers nothing ends the digest there.
    std::string sha256(std::uint64_t offset, std::int64_t count) const;
    // Up to `count` bytes from `offset` into `into`, read in the pieces sha256 reads: the digest of
    // the first n bytes copied is sha256(offset, n). Returns how many arrived.
    std::int64_t copy(std::uint64_t offset, std::int64_t count, std::uint8_t* into) const;
    // The CRC-32 of `count` bytes from `offset`, nothing when they cannot all be read; stretches
    // that earlier checks covered are not hashed again.
    std::optional<std::uint32_t> crc32(std::uint64_t offset, std::int64_t count) const;
    // The stretches of JPEG scan data that walks over this source have read so far.
    CarveScanDataMemo& scanData() const { return scanData_; }
    // Where the chains of blocks that walks over this source followed led.
    CarveChainMemo& chains() const { return chains_; }

    // How many bytes all reads so far delivered, from the windows or the source: the work the
    // walks did, which a crafted medium must not make grow faster than its size.
    std::int64_t bytesRead() const { return bytesRead_; }

private:
    // `read` without counting the bytes.
    std::int64_t readUncounted(void* into, std::int64_t count, std::uint64_t offset) const;
    // After a read of `count` bytes failed with `failure`: the bytes up to the first block that
    // cannot be read, read block by block; `failure` when that is the first.
    std::int64_t readablePrefix(void* into, std::int64_t count, std::uint64_t offset, std::int64_t failure) const;
    // The bytes [offset, offset + count) where a window holds all of them; null otherwise.
    const std::uint8_t* held(std::uint64_t offset, std::int64_t count) const;
    // The window ahead that holds `offset`, for offsets at or past the current window's start: read
    // now, for the sweep to find it there, where it lies within reach of the read-ahead.
    std::optional<CarveWindowReader::Window> aheadWindowHolding(std::uint64_t offset) const;
    // A read of the source near the last one, out of the piece read on from there; -1 where it is
    // not near, or the piece does not hold all of it.
    std::int64_t readOn(void* into, std::int64_t count, std::uint64_t offset) const;

    int fd_;
    std::int64_t blockSize_;
    CarveWindowReader* windows_;
    CarveWindowReader::Window window_{nullptr, 0, 0};
    CarveWindowReader::Window copy_{nullptr, 0, 0};
    mutable std::vector<std::uint8_t> fileScratch_;
    mutable std::vector<std::uint8_t> digestScratch_;
    mutable std::vector<std::uint8_t> checksumScratch_;
    mutable std::vector<std::uint8_t> readOnPiece_;
    mutable std::uint64_t readOnAt_ = 0;  // where the piece begins
    mutable std::uint64_t lastReadEnd_ = 0;
    mutable CarveChecksumMemo checksums_;
    mutable CarveScanDataMemo scanData_;
    mutable CarveChainMemo chains_;
    mutable std::int64_t bytesRead_ = 0;
};

}  // namespace pelorin
