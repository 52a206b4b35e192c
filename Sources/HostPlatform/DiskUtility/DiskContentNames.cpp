/*
 * Turns the type strings reported for partition tables, partitions and file systems into the names
 * shown for them. Each public function works on its own and keeps no state: it compares its input
 * with fixed strings or a constant table, and the first match wins. A type without a match is not
 * an error; the result then falls back to text the caller passed in, so an unfamiliar disk still
 * gets a label unless that text is empty.
 */
#include "HostPlatform/DiskUtility/DiskContentNames.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace host {
namespace {

std::string lowerCased(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string upperCased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// Keys are compared exactly with what partitionTypeKey returns, so they must be lower case, and
// MBR codes need two digits after "0x"; a row written otherwise would never match.
constexpr std::pair<std::string_view, std::string_view> kPartitionTypes[] = {
    {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b", "EFI"},
    {"0fc63daf-8483-4772-8e79-3d69d8477de4", "Linux Filesystem"},
    {"4f68bce3-e8cd-4db1-96e7-fbcaf984b709", "Linux Filesystem"},
    {"933ac7e1-2eb4-4f13-b844-0e14e2aef915", "Linux Filesystem"},
    {"0657fd6d-a4ab-43c4-84e5-0933c84b4f4f", "Linux Swap"},
    {"e6d6d379-f507-44c2-a23c-238f2a3df928", "Linux LVM"},
    {"a19d880f-05fc-4d3b-a006-743f0f84911e", "Linux RAID"},
    {"ca7d7ccb-63ed-4c53-861c-1742536059cc", "Linux LUKS"},
    {"21686148-6449-6e6f-744e-656564454649", "BIOS Boot"},
    {"ebd0a0a2-b9e5-4433-87c0-68b6b72699c7", "Microsoft Basic Data"},
    {"e3c9e316-0b5c-4db8-817d-f92df00215ae", "Microsoft Reserved"},
    {"de94bba4-06d1-4d40-a16a-bfd50179d6ac", "Windows Recovery"},
    {"48465300-0000-11aa-aa11-00306543ecac", "Apple_HFS"},
    {"7c3457ef-0000-11aa-aa11-00306543ecac", "Apple_APFS"},
    {"426f6f74-0000-11aa-aa11-00306543ecac", "Apple_Boot"},
    {"0xef", "EFI"},
    {"0x83", "Linux"},
    {"0x82", "Linux_Swap"},
    {"0x8e", "Linux_LVM"},
    {"0xfd", "Linux_RAID"},
    {"0x07", "Windows_NTFS"},
    {"0x0b", "DOS_FAT_32"},
    {"0x0c", "DOS_FAT_32"},
    {"0x04", "DOS_FAT_16"},
    {"0x06", "DOS_FAT_16"},
    {"0x0e", "DOS_FAT_16"},
    {"0x01", "DOS_FAT_12"},
    {"0xaf", "Apple_HFS"},
    {"0x05", "DOS_Extended"},
    {"0x0f", "DOS_Extended"},
};

struct FileSystemRow {
    std::string_view lsblkType;
    std::string_view type;
    std::string_view name;
};

// "vfat" and "msdos" have no row because their name depends on the version; fileSystemNames
// answers them before it searches here.
constexpr FileSystemRow kFileSystems[] = {
    {"exfat", "exfat", "ExFAT"},
    {"ntfs", "ntfs", "NTFS"},
    {"hfsplus", "hfs", "Mac OS Extended"},
    {"hfs", "hfs", "Mac OS Standard"},
    {"apfs", "apfs", "APFS"},
    {"ext2", "ext2", "Linux ext2"},
    {"ext3", "ext3", "Linux ext3"},
    {"ext4", "ext4", "Linux ext4"},
    {"xfs", "xfs", "Linux XFS"},
    {"btrfs", "btrfs", "Linux Btrfs"},
    {"f2fs", "f2fs", "Linux F2FS"},
    {"iso9660", "cd9660", "ISO 9660"},
    {"udf", "udf", "UDF"},
    {"squashfs", "squashfs", "Linux SquashFS"},
};

// MBR type codes in the table's form: udev writes 0x0c as "0xc".
std::string partitionTypeKey(std::string_view partitionType) {
    auto key = lowerCased(partitionType);
    // "0xC" is lowered to "0xc", has three characters and becomes "0x0c"; "0x83" has four and
    // stays as it is.
    if (key.size() == 3 && key.starts_with("0x")) key.insert(2, "0");
    return key;
}

}  // namespace

std::string partitionSchemeContent(std::string_view partitionTableType) {
    if (partitionTableType == "gpt") return "GUID_partition_scheme";
    if (partitionTableType == "dos") return "FDisk_partition_scheme";
    if (partitionTableType == "mac") return "Apple_partition_scheme";
    return std::string(partitionTableType);
}

std::string partitionContent(std::string_view partitionType, std::string_view partitionTypeName) {
    const auto key = partitionTypeKey(partitionType);
    for (const auto& [type, content] : kPartitionTypes) {
        if (type == key) return std::string(content);
    }
    // The table takes precedence, so the partition's own type name counts only for types it lacks.
    if (!partitionTypeName.empty()) return std::string(partitionTypeName);
    return upperCased(partitionType);
}

FileSystemNames fileSystemNames(std::string_view fileSystemType, std::string_view fileSystemVersion) {
    if (fileSystemType == "vfat" || fileSystemType == "msdos") {
        // Without a version the name is "MS-DOS FAT32"; with "FAT16" it is "MS-DOS FAT16".
        const auto version = fileSystemVersion.empty() ? std::string("FAT32") : std::string(fileSystemVersion);
        return {"msdos", "MS-DOS " + version};
    }
    for (const auto& row : kFileSystems) {
        if (row.lsblkType == fileSystemType) return {std::string(row.type), std::string(row.name)};
    }
    // An unlisted type serves as both type and name, and an empty one leaves both empty.
    return {std::string(fileSystemType), std::string(fileSystemType)};
}

}  // namespace host
