#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "HostPlatform/DiskUtility/ReaderProcess.hpp"
#include "HostPlatform/DiskUtility/RecordReaders.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

// Where the device or image at `path` ends now; none when it cannot be opened. Opened without waiting, so a FIFO
// put in its place is not waited on for a writer.
std::optional<std::uint64_t> endOf(const std::string& path) {
    const FileDescriptor device(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!device.isOpen()) return std::nullopt;
    const auto end = ::lseek(device.get(), 0, SEEK_END);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

// A read that found the device ending at `at`, before the bytes it was asked for (an image cut short since its
// size was taken): they were never read.
std::string endedAt(std::uint64_t at) { return fmt::format("byte {}: the device ended before it", at); }

}  // namespace

RecordDevice recordDeviceAt(const std::string& path) {
    const auto size = endOf(path).value_or(0);
    const auto reader = std::make_shared<ReaderProcess>(path);
    return {size,
            [size, reader](DeviceByteRange range) {
                auto read = reader->bytesOf(range);
                if (read && !read->failure && read->bytes.empty() && range.length != 0 && range.offset < size) {
                    read->failure = endedAt(range.offset);
                }
                return read;
            },
            [path, size, reader](DeviceByteRange range) -> std::optional<std::optional<std::string>> {
                if (!endOf(path)) return std::nullopt;
                // Read to its end: the region is the volume's own (two FAT32 tables may take more than 1 GiB).
                if (auto failure = reader->firstFailedRead(range)) return failure;
                const auto end = endOf(path).value_or(0);
                if (end < std::min(size, range.offset + range.length)) {
                    return std::optional(endedAt(std::max(end, range.offset)));
                }
                return std::optional<std::string>();
            },
            readsPastCache(path)};
}

namespace {

RecordReads readRecordsOf(std::string_view fileSystemType, const RecordDevice& device, RecordScope scope) {
    if (fileSystemType == "exfat") return readExFatRecords(device, scope);
    if (fileSystemType == "vfat" || fileSystemType == "msdos") return readFatRecords(device, scope);
    if (fileSystemType == "ext2" || fileSystemType == "ext3" || fileSystemType == "ext4") return readExtRecords(device);
    return {};
}

}  // namespace

RecordReads readFileSystemRecords(std::string_view fileSystemType, const RecordDevice& device, RecordScope scope) {
    auto reads = readRecordsOf(fileSystemType, device, scope);
    // What read well through the cache may be the cache's copy alone.
    if (reads.outcome == RecordReads::Outcome::allRead && !device.pastCache) {
        reads.notRead.insert(reads.notRead.begin(),
                             "the records on the medium itself (the device takes no reads past the kernel's cache, so "
                             "what was read may be its copy)");
    }
    return reads;
}

}  // namespace host
