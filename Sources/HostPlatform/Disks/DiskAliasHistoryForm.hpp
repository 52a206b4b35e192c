#pragma once
// The form the history of gone disks is kept in: the boot session on the first line ({"bootSession":"…"}), then
// one record per line, oldest first. The history grows with every disk the session saw go; a reader that wants only
// the disks gone since some moment (the log tool, whose ring buffer reaches back a little way) decodes no other.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasMap.hpp"

namespace host {

std::string encodeAliasHistory(const DiskAliasMap& history);

// Throws JsonDecodeError for a text not of this form. With `removedSince`, the records of disks seen gone before
// it are left out without being decoded.
DiskAliasMap decodeAliasHistory(std::string_view text,
                                std::optional<std::chrono::system_clock::time_point> removedSince = std::nullopt);

}  // namespace host
