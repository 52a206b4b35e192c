#include "PelorinCore/Engine/CarveSourceReads.hpp"

#include <algorithm>
#include <cstring>

#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t digestPiece = 131'072;

}  // namespace

void CarveSourceReads::setWindow(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length) {
    window_ = bytes;
    windowOffset_ = offset;
    windowLength_ = length;
}

std::int64_t CarveSourceReads::read(void* into, std::int64_t count, std::uint64_t offset) const {
    if (count < 1) return 0;
    const auto windowEnd = windowOffset_ + static_cast<std::uint64_t>(windowLength_);
    if (window_ != nullptr && offset >= windowOffset_ && offset < windowEnd &&
        static_cast<std::uint64_t>(count) <= windowEnd - offset) {
        std::memcpy(into, window_ + (offset - windowOffset_), static_cast<std::size_t>(count));
        return count;
    }
    return RawSourceReader::preadAligned(fd_, into, count, offset, blockSize_);
}

std::optional<std::vector<std::uint8_t>> CarveSourceReads::readBytes(std::uint64_t offset, std::int64_t count) const {
    if (count < 1) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    const std::int64_t n = read(bytes.data(), count, offset);
    if (n < 1) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::string CarveSourceReads::sha256(std::uint64_t offset, std::int64_t count) const {
    vyra::VyraSha256Stream digest;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(std::max<std::int64_t>(count, 0), digestPiece)));
    for (std::int64_t fed = 0; fed < count;) {
        const std::int64_t n = read(piece.data(), std::min(count - fed, digestPiece), offset);
        if (n < 1) break;
        digest.update(piece.data(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        fed += n;
    }
    return digest.hexDigest();
}

}  // namespace pelorin
