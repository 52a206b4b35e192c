#include "FerrowCore/Engine/DiskBenchmarkStorage.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    bool sync() override { return ::fsync(file_.fd()) == 0; }

private:
    host::UncachedFile file_;
};

}  // namespace

std::optional<std::int64_t> UncachedBenchmarkStorage::availableCapacity(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), folder.string());
    const auto volume = host::volumeInfo(folder);
    if (!volume) return std::nullopt;
    return volume->importantAvailableBytes;
}

std::unique_ptr<DiskBenchmarkFile> UncachedBenchmarkStorage::createFile(const std::filesystem::path& path) {
    return std::make_unique<UncachedBenchmarkFile>(
        host::UncachedFile::open(path, host::UncachedFile::Access::createNew));
}

}  // namespace ferrow
