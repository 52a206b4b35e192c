/*
 * Serves byte ranges of the source from the cheapest place that has them. A request is tried
 * against the current window, then the earlier copy, then the windows read ahead, then two
 * adjoining windows joined, then the read-on piece, and at last the source itself. The higher
 * calls for views, digests, copies and checksums are built on that path, and what they deliver is
 * added to one running total. The methods are const yet change mutable scratch buffers and read
 * positions, so calls on one object must not overlap.
 */
#include "PelorinCore/Engine/CarveSourceReads.hpp"

#include <algorithm>
#include <cstring>

#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t digestPiece = 131'072;
constexpr std::int64_t readOnPiece = 262'144;

// Gives a pointer only when the whole range lies in the window. The count is compared with the
// room left after `offset`, since adding it to `offset` could wrap around; a negative count
// becomes a huge unsigned number and is turned down too.
const std::uint8_t* within(const CarveWindowReader::Window& window, std::uint64_t offset, std::int64_t count) {
    const auto end = window.offset + static_cast<std::uint64_t>(window.length);
    if (window.bytes == nullptr || offset < window.offset || offset >= end ||
        static_cast<std::uint64_t>(count) > end - offset) {
        return nullptr;
    }
    return window.bytes + (offset - window.offset);
}

}  // namespace

void CarveSourceReads::setWindow(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length) {
    window_ = {bytes, offset, length};
    chains_.forgetBefore(offset);
}

void CarveSourceReads::setCopy(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length) {
    copy_ = {bytes, offset, length};
}

// The order matters for cost: the first two tests only look at memory, while the last can start a
// disk read and wait for it.
const std::uint8_t* CarveSourceReads::held(std::uint64_t offset, std::int64_t count) const {
    if (const std::uint8_t* bytes = within(window_, offset, count)) return bytes;
    if (const std::uint8_t* bytes = within(copy_, offset, count)) return bytes;
    // Beyond the current window lie the ones being read ahead; waiting for them costs no extra read.
    if (const auto ahead = aheadWindowHolding(offset)) return within(*ahead, offset, count);
    return nullptr;
}

// Offsets behind the current window are turned away here, because the window reader may still have
// older windows in its slots.
std::optional<CarveWindowReader::Window> CarveSourceReads::aheadWindowHolding(std::uint64_t offset) const {
    if (windows_ == nullptr || window_.bytes == nullptr || offset < window_.offset) return std::nullopt;
    return windows_->aheadWindowHolding(offset);
}

// A failed read returns its negative value but adds nothing to the total.
std::int64_t CarveSourceReads::read(void* into, std::int64_t count, std::uint64_t offset) const {
    const std::int64_t n = readUncounted(into, count, offset);
    bytesRead_ += std::max<std::int64_t>(n, 0);
    return n;
}

std::int64_t CarveSourceReads::readUncounted(void* into, std::int64_t count, std::uint64_t offset) const {
    if (count < 1) return 0;
    if (const std::uint8_t* bytes = held(offset, count)) {
        std::memcpy(into, bytes, static_cast<std::size_t>(count));
        return count;
    }
    // A read that runs from one window into the next is put together from both.
    const auto first = within(window_, offset, 1) != nullptr ? std::optional(window_) : aheadWindowHolding(offset);
    // Joins two windows at most. With the current window at 0, ending at 4,198,400, a read of
    // 6,000 bytes at 4,194,000 takes 4,400 bytes from it and 1,600 from the window at 4,194,304.
    // Both parts are found before anything is copied, so a missing tail leaves `into` untouched
    // and the read goes on below.
    if (const std::uint8_t* head = first ? within(*first, offset, 1) : nullptr) {
        const std::uint64_t windowEnd = first->offset + static_cast<std::uint64_t>(first->length);
        if (const auto ahead = aheadWindowHolding(windowEnd)) {
            const auto headLength = static_cast<std::int64_t>(windowEnd - offset);
            if (const std::uint8_t* tail = within(*ahead, windowEnd, count - headLength)) {
                std::memcpy(into, head, static_cast<std::size_t>(headLength));
                std::memcpy(static_cast<std::uint8_t*>(into) + headLength, tail,
                            static_cast<std::size_t>(count - headLength));
                return count;
            }
        }
    }
    // Any answer of 0 or more is final; -1 only means that the piece could not serve the read, not
    // that the source failed.
    if (const std::int64_t n = readOn(into, count, offset); n >= 0) return n;
    const std::int64_t n = RawSourceReader::preadAligned(fd_, into, count, offset, blockSize_);
    lastReadEnd_ = offset + static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0));
    return n >= 0 ? n : readablePrefix(into, count, offset, n);
}

std::int64_t CarveSourceReads::readOn(void* into, std::int64_t count, std::uint64_t offset) const {
    const auto inPiece = [&] {
        return offset >= readOnAt_ && offset - readOnAt_ + static_cast<std::uint64_t>(count) <= readOnPiece_.size();
    };
    // Near means within 262,144 bytes on either side. An end of 0 stands for no earlier read, so
    // the first read at the start of the source does not fetch a whole piece.
    const auto near = [&](std::uint64_t end) {
        const std::uint64_t distance = offset > end ? offset - end : end - offset;
        return end > 0 && distance <= static_cast<std::uint64_t>(readOnPiece);
    };
    if (!inPiece()) {
        // Larger reads, above 65,536 bytes, go straight to the source. A smaller one fits in the
        // piece even after its start is rounded down, by at most 4,095 bytes.
        if (count > readOnPiece / 4 || !(near(lastReadEnd_) || near(readOnAt_ + readOnPiece_.size()))) return -1;
        readOnPiece_.resize(static_cast<std::size_t>(readOnPiece));
        readOnAt_ = offset / 4096 * 4096;
        const std::int64_t n = RawSourceReader::preadAligned(fd_, readOnPiece_.data(), readOnPiece, readOnAt_, blockSize_);
        readOnPiece_.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        // The piece came back short, at the end of the source or before a bad block, so the caller
        // reads exactly what it wants instead.
        if (!inPiece()) return -1;
    }
    std::memcpy(into, readOnPiece_.data() + (offset - readOnAt_), static_cast<std::size_t>(count));
    // Records the end of what was asked for, not of the piece, so nearness follows the walk
    // itself.
    lastReadEnd_ = offset + static_cast<std::uint64_t>(count);
    return count;
}

std::int64_t CarveSourceReads::readablePrefix(void* into, std::int64_t count, std::uint64_t offset,
                                              std::int64_t failure) const {
    const auto block = static_cast<std::uint64_t>(std::max<std::int64_t>(blockSize_, 4096));
    std::int64_t delivered = 0;
    while (delivered < count) {
        const std::uint64_t at = offset + static_cast<std::uint64_t>(delivered);
        // The first step runs only to the next block boundary: with blocks of 4,096, an offset of
        // 5,000 asks for 3,192 bytes. Later steps are then whole blocks, and a bad block costs
        // none of the bytes before it.
        const auto wanted = std::min(count - delivered, static_cast<std::int64_t>(block - at % block));
        const std::int64_t n = RawSourceReader::preadAligned(
            fd_, static_cast<std::uint8_t*>(into) + delivered, wanted, at, blockSize_);
        if (n > 0) delivered += n;
        if (n < wanted) break;
    }
    return delivered > 0 ? delivered : failure;
}

std::optional<std::vector<std::uint8_t>> CarveSourceReads::readBytes(std::uint64_t offset, std::int64_t count) const {
    if (count < 1) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    const std::int64_t n = read(bytes.data(), count, offset);
    // The end of the source and a failed read look the same to the caller here.
    if (n < 1) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::span<const std::uint8_t> CarveSourceReads::view(std::uint64_t offset, std::int64_t count,
                                                     std::vector<std::uint8_t>& scratch) const {
    if (count < 1) return {};
    if (const std::uint8_t* bytes = held(offset, count)) {
        // Bytes taken straight from memory do not pass through `read`, so they are counted here.
        bytesRead_ += count;
        return {bytes, static_cast<std::size_t>(count)};
    }
    // The scratch only grows, so its size says nothing about this read; the length of the returned
    // span does.
    if (scratch.size() < static_cast<std::size_t>(count)) scratch.resize(static_cast<std::size_t>(count));
    const std::int64_t n = read(scratch.data(), count, offset);
    if (n < 1) return {};
    return {scratch.data(), static_cast<std::size_t>(n)};
}

std::span<const std::uint8_t> CarveSourceReads::view(std::uint64_t offset, std::int64_t count) const {
    return view(offset, count, fileScratch_);
}

std::string CarveSourceReads::sha256(std::uint64_t offset, std::int64_t count) const {
    vyra::VyraSha256Stream digest;
    for (std::int64_t fed = 0; fed < count;) {
        // Uses a scratch buffer of its own, so a span from the two-argument `view` outlives a
        // digest. A count of 300,000 is fed as 131,072, 131,072 and 37,856 bytes.
        const auto piece = view(offset, std::min(count - fed, digestPiece), digestScratch_);
        if (piece.empty()) break;
        digest.update(piece.data(), piece.size());
        offset += piece.size();
        fed += static_cast<std::int64_t>(piece.size());
    }
    return digest.hexDigest();
}

std::int64_t CarveSourceReads::copy(std::uint64_t offset, std::int64_t count, std::uint8_t* into) const {
    if (count < 1) return 0;
    if (const std::uint8_t* bytes = held(offset, count)) {
        std::memcpy(into, bytes, static_cast<std::size_t>(count));
        bytesRead_ += count;
        return count;
    }
    std::int64_t copied = 0;
    while (copied < count) {
        // `read` does the counting on this path. A short piece does not end the copy: the next one
        // starts where it stopped, and only a piece with no bytes does.
        const std::int64_t n = read(into + copied, std::min(count - copied, digestPiece), offset);
        if (n < 1) break;
        offset += static_cast<std::uint64_t>(n);
        copied += n;
    }
    return copied;
}

std::optional<std::uint32_t> CarveSourceReads::crc32(std::uint64_t offset, std::int64_t count) const {
    // The memo calls back for the bytes it needs, which may come out of a window or go into the
    // scratch kept for checksums alone.
    return checksums_.crc32(offset, count, [this](std::uint64_t at, std::int64_t wanted) {
        return view(at, wanted, checksumScratch_);
    });
}

}  // namespace pelorin
