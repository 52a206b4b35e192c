#pragma once
// Where the file systems the tests format keep their own records, read from the images by the formats' own
// numbers (exFAT's as dump.exfat prints them), so that a test can make a medium fail there.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace sample {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // offset, length

// An exFAT volume's first sector of its allocation table, and the first cluster of its root folder, allocation
// bitmap and up-case table, by those names.
std::map<std::string, ByteRange> exfatRecords(const std::filesystem::path& image);

// Where a FAT12/16 volume keeps its root folder: after its reserved sectors and its tables.
ByteRange fatRootFolder(const std::filesystem::path& image);

}  // namespace sample
