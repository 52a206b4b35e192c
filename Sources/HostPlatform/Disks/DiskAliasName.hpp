#pragma once
// The forms a disk identifier takes in the system: the alias itself (disk2, disk2s1), its block
// device path (/dev/disk2s1) and its raw device path (/dev/rdisk2s1).

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The largest N of a diskN.
inline constexpr int maxDiskAliasNumber = 999'999'999;

struct DiskAliasName {
    int disk = 0;
    std::optional<int> partition;

    std::string text() const;  // disk2, disk2s1
};

// "disk2" or "disk2s1" (numbers without leading zeros, at most maxDiskAliasNumber); any other text,
// deeper forms included, is none.
std::optional<DiskAliasName> parseDiskAlias(std::string_view text);

// The identifier pattern ^disk[0-9]+(s[0-9]+)*$ that every disk identifier of the system follows.
bool matchesDiskIdentifierPattern(std::string_view text);

// "/dev/rdisk2s1" and "/dev/disk2s1" → "disk2s1"; any other "/dev/x" → "x"; text without "/dev/"
// is returned as it is. "/dev/r" is only taken off in front of an identifier of the disk pattern.
std::string_view withoutDevicePrefix(std::string_view path);

}  // namespace host
