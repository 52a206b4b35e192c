#pragma once
// A cheap look at whether a photo or a movie shows damage that the media repair can mend: a JPEG
// without its start or end marker, a PNG without its signature or end chunk, a movie whose media
// data is there but whose index box is missing. Only a few bytes at the head and tail are read
// (for movies, the top-level box headers); contents are never judged.

#include <cstdint>
#include <optional>
#include <string>

namespace pelorin::MediaCorruptionProbe {

// The damage in the interface language in effect; nothing when the file looks sound, is not a
// "jpg", "jpeg", "png", "mp4", "mov" or "m4v" (compared exactly: the caller lower-cases), is 15
// bytes or shorter, or cannot be read. Never fails.
std::optional<std::string> detect(const std::string& path, const std::string& extensionLower, std::int64_t fileSize);

}  // namespace pelorin::MediaCorruptionProbe
