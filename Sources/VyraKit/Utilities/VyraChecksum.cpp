#include "VyraKit/Utilities/VyraChecksum.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vyra::VyraChecksum {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t defaultChunkSize = 1'048'576;
// A caller may ask for any chunk or sample size; the buffer stays bounded because the digest does
// not depend on how the bytes are split.
constexpr std::int64_t maxBufferSize = 16 * defaultChunkSize;

[[noreturn]] void fail(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

// Read-only descriptor, closed on every way out; a failure to close is of no interest to a reader.
class InputFile {
public:
    explicit InputFile(const fs::path& file) : file_(file), fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) fail("cannot open file", file_, errno);
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Feeds up to `limit` bytes (all that is left when absent) to the digest; stops early only at
    // the end of the file.
    void feed(VyraSha256Stream& digest, std::optional<std::int64_t> limit, std::int64_t bufferSize,
              const std::function<void(std::int64_t)>& onChunk = {}) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(
            limit ? std::min(*limit, bufferSize) : bufferSize, 1, maxBufferSize)));
        std::int64_t remaining = limit.value_or(0);
        std::int64_t digested = 0;
        while (!limit || remaining > 0) {
            const auto want = limit ? std::min<std::int64_t>(remaining, static_cast<std::int64_t>(buffer.size()))
                                    : static_cast<std::int64_t>(buffer.size());
            const ssize_t got = ::read(fd_, buffer.data(), static_cast<std::size_t>(want));
            if (got < 0) {
                if (errno == EINTR) continue;
                fail("cannot read file", file_, errno);
            }
            if (got == 0) return;
            digest.update(buffer.data(), static_cast<std::size_t>(got));
            remaining -= got;
            digested += got;
            if (onChunk) onChunk(digested);
        }
    }

    void seek(std::int64_t offset) {
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail("cannot seek in file", file_, errno);
    }

private:
    fs::path file_;
    int fd_;
};

}  // namespace

std::string sha256(const fs::path& file, std::int64_t chunkSize, const std::function<void(std::int64_t)>& onChunk) {
    InputFile input(file);
    VyraSha256Stream digest;
    input.feed(digest, std::nullopt, chunkSize < 1 ? defaultChunkSize : chunkSize, onChunk);
    return digest.hexDigest();
}

std::string partialFingerprint(const fs::path& file, std::int64_t sampleBytes) {
    struct stat attributes {};
    if (::stat(file.c_str(), &attributes) != 0) fail("cannot read file attributes", file, errno);
    const std::int64_t size = attributes.st_size;
    const std::int64_t sample = std::max<std::int64_t>(sampleBytes, 0);

    InputFile input(file);
    VyraSha256Stream digest;
    std::array<unsigned char, 8> sizeBytes{};
    for (std::size_t i = 0; i < sizeBytes.size(); ++i) {
        sizeBytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(size) >> (8 * i));
    }
    digest.update(sizeBytes.data(), sizeBytes.size());
    input.feed(digest, sample, sample);
    if (sample < size) {
        input.seek(std::max<std::int64_t>(size - sample, 0));
        input.feed(digest, sample, sample);
    }
    return digest.hexDigest();
}

}  // namespace vyra::VyraChecksum
