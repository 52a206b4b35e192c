/*
 * Backs the volume benchmark with the host's volume figures and uncached files. The file object
 * handed out owns the open file and forwards each positioned transfer to it, so the caller
 * supplies every offset.
 */
#include "FerrowCore/Engine/DiskBenchmarkStorage.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace ferrow {
namespace {

class UncachedBenchmarkFile final : public DiskBenchmarkFile {
public:
    explicit UncachedBenchmarkFile(host::UncachedFile file) : file_(std::move(file)) {}

    ssize_t writeAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) override {
        return file_.write(data, count, offset);
    }
    ssize_t readAt(std::uint8_t* data, std::size_t count, std::uint64_t offset) override {
        return file_.read(data, count, offset);
    }
    bool fullSync() override { return file_.sync(); }
    // Plain fsync hands the data to the drive, which may still hold it in its own cache; fullSync
    // takes the host file's own path instead.
    bool sync() override { return ::fsync(file_.fd()) == 0; }

private:
    host::UncachedFile file_;
};

}  // namespace

std::optional<std::int64_t> UncachedBenchmarkStorage::availableCapacity(const host::ScratchFolder& folder) {
    // Never more than the volume of the folder held says, wherever its name leads by now.
    const auto volume = host::volumeInfo(folder.path());
    const auto held = folder.availableBytes();
    if (!held) return volume ? std::optional(volume->importantAvailableBytes) : std::nullopt;
    // The held count is unsigned, so it is capped at INT64_MAX first; a larger value could turn
    // negative in the cast.
    const auto heldBytes = static_cast<std::int64_t>(std::min<std::uint64_t>(*held, INT64_MAX));
    // A volume figure of zero or less counts as no answer. With 50 GB from the volume and 40 GB
    // held the result is 40 GB; with 0 and 40 GB it is 40 GB too.
    return volume && volume->importantAvailableBytes > 0 ? std::min(volume->importantAvailableBytes, heldBytes)
                                                         : heldBytes;
}

std::unique_ptr<DiskBenchmarkFile> UncachedBenchmarkStorage::createFile(const host::ScratchFolder& folder,
                                                                         const std::string& name) {
    return std::make_unique<UncachedBenchmarkFile>(
        host::UncachedFile::adopt(folder.createFile(name), folder.path() / name));
}

}  // namespace ferrow
