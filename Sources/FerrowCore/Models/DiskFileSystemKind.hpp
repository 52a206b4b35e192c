#pragma once
// The family of a volume's file system. The display name is also the stored form.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class DiskFileSystemKind { apfs, exFAT, fat32, ntfs, hfsPlus, udfIso, linuxExt, unknown };

std::string_view rawValue(DiskFileSystemKind kind);
std::optional<DiskFileSystemKind> fromRawValue(host::Tag<DiskFileSystemKind>, std::string_view raw);
const std::array<DiskFileSystemKind, 8>& allCases(host::Tag<DiskFileSystemKind>);

inline std::string_view displayName(DiskFileSystemKind kind) { return rawValue(kind); }

// Classifies a file-system text as the disk utility reports it ("Case-sensitive APFS", "msdos",
// "ExFAT", "ext4" …).
DiskFileSystemKind detectDiskFileSystemKind(std::string_view fileSystem);

}  // namespace ferrow
