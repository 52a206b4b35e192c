#pragma once
// File digests for rescued files and disk images: a streamed SHA-256 of a whole file, and a cheap
// fingerprint from a file's size, head and tail. Both render 64 lower-case hexadecimal characters
// and fail with std::filesystem::filesystem_error when the file cannot be opened or read to the end;
// a digest of only the bytes that happened to be read is never returned.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vyra::VyraChecksum {

// Holds at most one chunk in memory whatever the file size. The digest does not depend on the
// chunk size; a chunk size below 1 reads in 1 MiB chunks. `onChunk` is called after each chunk with
// the bytes digested so far; an exception it throws ends the digest (and leaves the file closed).
std::string sha256(const std::filesystem::path& file, std::int64_t chunkSize = 1'048'576,
                   const std::function<void(std::int64_t)>& onChunk = {});

// SHA-256 over the size (8 bytes, little-endian), the first sampleBytes bytes and, when the file is
// longer than that, the last sampleBytes bytes (which may overlap the head). Not the file's digest,
// even for a file shorter than the sample.
std::string partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes);

}  // namespace vyra::VyraChecksum
