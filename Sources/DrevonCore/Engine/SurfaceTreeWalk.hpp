#pragma once
// Walking a folder tree for file scans: links are never followed, the walk stays on the file
// system of its root, and system and virtual file systems are never entered.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace drevon {

enum class WalkStep { next, stop };

// The prefixes every scan skips, with everything below them.
bool isSkippedSystemPath(std::string_view path, std::initializer_list<std::string_view> extra = {});

// Calls `visit` for each entry below `root` in the enumerator's order; an entry the callback
// leaves with `pruned` set is not entered. False when the walk cannot start.
bool walkTree(const std::filesystem::path& root,
              const std::function<WalkStep(const std::filesystem::directory_entry&, bool& pruned)>& visit);

}  // namespace drevon
