// A volume whose own records (exFAT's and FAT's tables, chains and folders, ext4's superblock and group
// descriptors) are read again as a verification does, from a device in memory. Whatever the bytes state, the
// device is never asked past its end, nor for more than a few times its size in all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    std::uint64_t asked = 0;
    const auto ask = [&](host::DeviceByteRange range) {
        if (range.offset > size || range.length > size - range.offset) __builtin_trap();
        asked += range.length;
    };
    const host::RecordDevice device{
        size,
        [&](host::DeviceByteRange range) -> std::optional<host::RangeBytes> {
            ask(range);
            return host::RangeBytes{std::string(image.substr(range.offset, range.length)), std::nullopt};
        },
        [&](host::DeviceByteRange range) -> std::optional<std::optional<std::string>> {
            ask(range);
            return std::optional<std::string>();
        }};
    for (const auto* type : {"exfat", "vfat", "ext4"}) {
        asked = 0;
        host::readFileSystemRecords(type, device, host::RecordScope::recordsAndFolders);
        if (asked > 4 * static_cast<std::uint64_t>(size)) __builtin_trap();
    }
    return 0;
}
