#pragma once
// The macOS disk utility's names for partition schemes, partition types and file systems, from what
// lsblk reports on Linux.

#include <string>
#include <string_view>

namespace host {

// "gpt" → "GUID_partition_scheme", "dos" → "FDisk_partition_scheme"; empty stays empty.
std::string partitionSchemeContent(std::string_view partitionTableType);

// A GPT type GUID or MBR type code → "EFI", "Linux Filesystem", "Microsoft Basic Data", "Windows_NTFS", …;
// unknown types fall back to lsblk's own name, else the type itself.
std::string partitionContent(std::string_view partitionType, std::string_view partitionTypeName);

struct FileSystemNames {
    std::string type;  // "FilesystemType": "msdos", "exfat", "ext4"
    std::string name;  // "FilesystemName": "MS-DOS FAT32", "ExFAT", "Linux ext4"
};

// From lsblk's fstype and fsver.
FileSystemNames fileSystemNames(std::string_view fileSystemType, std::string_view fileSystemVersion);

}  // namespace host
