#pragma once
// Paths as the rescue library compares them: absolute, with "." and ".." removed lexically and no
// trailing "/", and equal when their texts are canonically equivalent (an accent composed or not).
// Symbolic links are left as they are.

#include <string>
#include <string_view>

namespace pelorin::paths {

// Relative paths are taken against the current folder; the empty text stays empty.
std::string standardized(std::string_view path);

bool canonicallyEqual(std::string_view a, std::string_view b);
bool hasCanonicalPrefix(std::string_view text, std::string_view prefix);
// True when `path` is `folder` or lies below it, judged by whole components ("/data/src2" is not
// inside "/data/src"); both standardized.
bool isSameOrInside(std::string_view path, std::string_view folder);

// The name's extension without the dot: "gz" for "archive.tar.gz"; empty for "README", ".profile"
// and "name.".
std::string pathExtension(std::string_view name);
// The name without its extension and dot: "archive.tar" for "archive.tar.gz".
std::string deletingPathExtension(std::string_view name);

}  // namespace pelorin::paths
