#pragma once
// The kind of image a flash source holds, judged from its first bytes and its file name.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class DiskImageFormatKind { iso9660, rawImage, appleDMG, compressedArchive, unknown };

std::string_view rawValue(DiskImageFormatKind kind);
std::optional<DiskImageFormatKind> fromRawValue(host::Tag<DiskImageFormatKind>, std::string_view raw);
const std::array<DiskImageFormatKind, 5>& allCases(host::Tag<DiskImageFormatKind>);

// A gzip or xz signature wins over the extension; otherwise the extension decides, ignoring case.
DiskImageFormatKind detectDiskImageFormat(const std::filesystem::path& file, std::span<const std::uint8_t> header);

}  // namespace ferrow
