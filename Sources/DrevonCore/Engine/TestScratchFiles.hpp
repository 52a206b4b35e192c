#pragma once
// The temporary files and folders that the write tests leave on a volume while they run: created
// private and never over something that is already there, written in full, and removed without
// following links whatever the outcome.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "HostPlatform/Devices/UncachedIO.hpp"

namespace drevon {

// mkdir with mode 0700; throws std::system_error when the folder cannot be made or already exists.
void createPrivateFolder(const std::filesystem::path& folder);

// Removes a file, or a folder with everything in it, never following a link; failures are ignored.
void removeScratch(const std::filesystem::path& path) noexcept;

// Removes its path when it goes out of scope.
class ScratchRemoval {
public:
    explicit ScratchRemoval(std::filesystem::path path) : path_(std::move(path)) {}
    ScratchRemoval(const ScratchRemoval&) = delete;
    ScratchRemoval& operator=(const ScratchRemoval&) = delete;
    ~ScratchRemoval() { removeScratch(path_); }

private:
    std::filesystem::path path_;
};

struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;  // the errno of the call that stopped early; 0 when everything was written
};

// Writes `count` bytes at `offset`, continuing after short writes until all are written or a call
// fails or writes nothing. A stop without an errno reports ENOSPC, the usual reason a file stops
// growing.
WriteOutcome writeFully(const host::UncachedFile& file, const void* buffer, std::size_t count,
                        std::uint64_t offset);

}  // namespace drevon
