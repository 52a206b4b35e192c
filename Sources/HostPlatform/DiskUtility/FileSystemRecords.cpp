#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

#include <fcntl.h>
#include <unistd.h>


#include "HostPlatform/DiskUtility/RecordReaders.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {
RecordDevice recordDeviceAt(const std::string& path) {
    const FileDescriptor device(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const auto end = device.isOpen() ? ::lseek(device.get(), 0, SEEK_END) : -1;
    return {end > 0 ? static_cast<std::uint64_t>(end) : 0,
            [path](DeviceByteRange range) { return bytesOf(path, range); },
            [path](DeviceByteRange range) -> std::optional<std::optional<std::string>> {
                if (!FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)).isOpen()) {
                    return std::nullopt;
                }
                // Read to its end: the region is the volume's own (two FAT32 tables may take more than 1 GiB).
                return firstFailedRead(path, range, range.length);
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
