#pragma once
// Reading the small attribute files of sysfs and procfs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The whole file, as it is; none when it cannot be read. Attribute files are small, so this reads at
// most `limit` bytes.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit = 1 << 20);

// The file's text without surrounding white space (sysfs pads model and vendor texts with blanks).
std::optional<std::string> readAttribute(const std::filesystem::path& file);

// The file's text as an unsigned decimal number; none when missing or not a number.
std::optional<std::uint64_t> readNumberAttribute(const std::filesystem::path& file);

std::string trimmedText(std::string_view text);

}  // namespace host
