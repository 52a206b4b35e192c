/*
 * Sorts a free-form file-system text into a family by searching it for known fragments, and maps
 * each family to and from its text through one table. Both the search order and the table texts
 * matter: the first decides ambiguous names, the second is what stored values are matched against.
 */
#include "FerrowCore/Models/DiskFileSystemKind.hpp"

#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

constexpr auto table = host::makeRawTable<DiskFileSystemKind, std::string_view>({
    {DiskFileSystemKind::apfs, "APFS"},
    {DiskFileSystemKind::exFAT, "ExFAT"},
    {DiskFileSystemKind::fat32, "FAT32"},
    {DiskFileSystemKind::ntfs, "NTFS"},
    {DiskFileSystemKind::hfsPlus, "HFS+"},
    {DiskFileSystemKind::udfIso, "UDF/ISO"},
    {DiskFileSystemKind::linuxExt, "Linux"},
    {DiskFileSystemKind::unknown, "Other"},
});
constexpr auto cases = table.allCases();

// First hit wins: "exfat" has to be tested before "fat", and anything naming APFS is APFS.
constexpr std::pair<std::string_view, DiskFileSystemKind> markers[] = {
    {"apfs", DiskFileSystemKind::apfs},       {"exfat", DiskFileSystemKind::exFAT},
    {"msdos", DiskFileSystemKind::fat32},     {"fat", DiskFileSystemKind::fat32},
    {"ntfs", DiskFileSystemKind::ntfs},       {"hfs", DiskFileSystemKind::hfsPlus},
    {"udf", DiskFileSystemKind::udfIso},      {"cd9660", DiskFileSystemKind::udfIso},
    {"iso", DiskFileSystemKind::udfIso},      {"ext", DiskFileSystemKind::linuxExt},
    {"btrfs", DiskFileSystemKind::linuxExt},  {"xfs", DiskFileSystemKind::linuxExt},
};

}  // namespace

std::string_view rawValue(DiskFileSystemKind kind) { return table.raw(kind); }

std::optional<DiskFileSystemKind> fromRawValue(host::Tag<DiskFileSystemKind>, std::string_view raw) {
    return table.find(raw);
}

const std::array<DiskFileSystemKind, 8>& allCases(host::Tag<DiskFileSystemKind>) { return cases; }

DiskFileSystemKind detectDiskFileSystemKind(std::string_view fileSystem) {
    const std::string text = host::lowercased(fileSystem);
    // "MS-DOS FAT32" becomes "ms-dos fat32", which misses "apfs", "exfat" and the unhyphenated
    // "msdos", then hits "fat" and yields fat32. The separate "msdos" entry is needed because that
    // word does not contain "fat".
    for (const auto& [marker, kind] : markers) {
        if (text.find(marker) != std::string::npos) return kind;
    }
    // Reached for an empty text as well, since no marker is empty.
    return DiskFileSystemKind::unknown;
}

}  // namespace ferrow
