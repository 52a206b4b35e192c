#pragma once
// The reads that candidate resolution makes on a carving scan's source. Bytes that the sweep's
// current window already holds are copied from it rather than read from the disk again; every
// other read goes through RawSourceReader with the source's block size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

class CarveSourceReads {
public:
    CarveSourceReads(int fd, std::int64_t blockSize) : fd_(fd), blockSize_(blockSize) {}

    // The bytes the sweep read last: `length` bytes of the source from `offset`.
    void setWindow(const std::uint8_t* bytes, std::uint64_t offset, std::int64_t length);

    // As RawSourceReader::preadAligned: the bytes delivered, fewer at the end of the source, or a
    // negative value when the read failed.
    std::int64_t read(void* into, std::int64_t count, std::uint64_t offset) const;
    // Empty for a count below 1, nothing when no byte arrives, else the bytes that arrived.
    std::optional<std::vector<std::uint8_t>> readBytes(std::uint64_t offset, std::int64_t count) const;

    // 64 lower-case hexadecimal digits over up to `count` bytes from `offset`, read in pieces; a
    // piece that delivers nothing ends the digest there.
    std::string sha256(std::uint64_t offset, std::int64_t count) const;

private:
    int fd_;
    std::int64_t blockSize_;
    const std::uint8_t* window_ = nullptr;
    std::uint64_t windowOffset_ = 0;
    std::int64_t windowLength_ = 0;
};

}  // namespace pelorin
