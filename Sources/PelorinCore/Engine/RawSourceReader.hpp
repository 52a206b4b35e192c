#pragma once
// Every raw read of the system: block-size and byte-size probes, positioned reads that honour the
// alignment raw disks demand, bounds-checked integer loads, SHA-256 digests over ranges or extents,
// and a classic hex dump. Stateless and reentrant; descriptors belong to the caller. Reads and
// probes go through the installed RawReadSeam.
//
// Wherever a block size is optional, an absent value probes blockSize(fd) first and a value of 0
// or less means the block size is unknown.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Models/FileByteExtent.hpp"

namespace pelorin::RawSourceReader {

// A power of two from 512 to 65,536 as the device reports it; 4096 for any other device; 0 for
// regular files and when nothing can be learned.
std::int64_t blockSize(int fd);
// 0 when unknown.
std::uint64_t measureByteSize(int fd);
bool isDevice(int fd);

// Reads `count` bytes at `offset` into `into`, bouncing through an aligned buffer when the offset,
// the count or (on uncached descriptors) the memory is not block-aligned. Returns the bytes
// delivered, which may be short at the end of a source, or a negative value with errno set.
std::int64_t preadAligned(int fd, void* into, std::int64_t count, std::uint64_t offset,
                          std::optional<std::int64_t> blockSize = std::nullopt);

// As preadAligned on a descriptor the file cache was turned off for: one that stayed buffered
// (`mode` dropAfterUse) has the pages around the read dropped before and after, so the read
// reaches the medium rather than memory.
std::int64_t preadUncached(int fd, host::CacheMode mode, void* into, std::int64_t count, std::uint64_t offset,
                           std::optional<std::int64_t> blockSize = std::nullopt);

// Absent on a read error, on nothing read, and with `exact` on a short read; empty for count < 1.
std::optional<std::vector<std::uint8_t>> readBytes(int fd, std::uint64_t offset, std::int64_t count, bool exact,
                                                   std::optional<std::int64_t> blockSize = std::nullopt);

// Byte-by-byte loads, independent of the host's byte order. A load that would reach outside the
// bytes gives 0.
std::uint16_t readUInt16LE(std::span<const std::uint8_t> bytes, std::int64_t at);
std::uint16_t readUInt16BE(std::span<const std::uint8_t> bytes, std::int64_t at);
std::uint32_t readUInt32LE(std::span<const std::uint8_t> bytes, std::int64_t at);
std::uint32_t readUInt32BE(std::span<const std::uint8_t> bytes, std::int64_t at);
std::uint64_t readUInt64LE(std::span<const std::uint8_t> bytes, std::int64_t at);
std::uint64_t readUInt64BE(std::span<const std::uint8_t> bytes, std::int64_t at);

// 64 lower-case hexadecimal characters. A read that fails or ends early gives the digest of the
// bytes read so far, never an error.
std::string computeSHA256(int fd, std::uint64_t offset, std::int64_t length, std::int64_t maxBytes,
                          std::optional<std::int64_t> blockSize = std::nullopt);
// The extents in order, sparse ones as zeros; a failing extent ends there and the next follows.
std::string computeSHA256(int fd, const std::vector<FileByteExtent>& extents, std::int64_t maxBytes,
                          std::optional<std::int64_t> blockSize = std::nullopt);

// Rows of 16 bytes: address, two groups of eight hexadecimal cells, and the printable characters.
// A limit below 1 gives the empty text.
std::string formatHexDump(std::span<const std::uint8_t> bytes, std::uint64_t baseOffset, std::int64_t maxBytes);

}  // namespace pelorin::RawSourceReader
