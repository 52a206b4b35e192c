#pragma once
// The files the suite's applications exchange in their shared folder. Another program of the same user could put
// anything there, so reading trusts only a regular file of this user that no one else may write, of a bounded
// size, and never follows a link. None of these calls throws: a failure is an absent result or false.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyra::suitefiles {

// Larger than any record a sibling writes; a bigger file is not read at all.
inline constexpr std::size_t kMaximumFileBytes = 1 << 20;

// Creates every missing folder of `folder` with mode 0700; folders that exist are left as they are.
bool createPrivateFolders(const std::filesystem::path& folder);

// Replaces `path` atomically with `bytes`, readable and writable by this user alone. The folder must exist.
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// The content of a trusted file (see above), or absent.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Takes the file away under a private name before reading it, so a newer file written at `path` meanwhile stays
// for the next reader, and two readers never both get one file. The taken file is removed whether or not it could
// be read.
std::optional<std::string> claimFile(const std::filesystem::path& path);

}  // namespace vyra::suitefiles
