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

class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    void write(const std::uint8_t* bytes, std::int64_t count) {
        digest_.update(bytes, static_cast<std::size_t>(count));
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

}  // namespace

Copied extractExtents(int sourceFD, std::int64_t blockSize, const std::vector<FileByteExtent>& extents, int target) {
    Writer writer(target);
    std::vector<UnreadableRun> unreadable;
    AlignedBuffer piece(static_cast<std::size_t>(readPiece), pieceAlignment);
    for (const auto& extent : extents) {
        if (extent.length <= 0) continue;
        if (extent.isSparse) {
            writer.writeZeros(extent.length);
            continue;
        }
        for (std::int64_t done = 0; done < extent.length;) {
            const std::uint64_t offset = extent.offset + static_cast<std::uint64_t>(done);
            const std::int64_t n = RawSourceReader::preadAligned(
                sourceFD, piece.data(), std::min(extent.length - done, readPiece), offset, blockSize);
            if (n < 1) {
                unreadable.push_back({offset, extent.length - done});
                writer.writeZeros(extent.length - done);
                break;
            }
            writer.write(piece.data(), n);
            done += n;
        }
    }
    return writer.finish(std::move(unreadable));
}

}  // namespace pelorin::CarvedExtentCopy
