#pragma once
// The state of a forensic image copy, kept beside the image so an interrupted copy can resume.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

// One unreadable byte range of the source.
struct ForensicBadBlockRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    bool operator==(const ForensicBadBlockRange&) const = default;
};

void toJson(host::Json& out, const ForensicBadBlockRange& value);
void fromJson(const host::Json& in, ForensicBadBlockRange& value);

struct ForensicImageMap {
    std::string sourcePath;
    std::string outputImagePath;
    std::uint64_t totalBytes = 0;
    std::uint64_t rescuedBytes = 0;
    std::uint64_t badBytes = 0;
    std::vector<ForensicBadBlockRange> badRanges;
    std::optional<std::string> sha256;  // of the finished image
    std::chrono::system_clock::time_point startedAt;
    std::chrono::system_clock::time_point updatedAt;

    // In 0…100; an empty source counts as fully rescued.
    double rescuePercentage() const;

    bool operator==(const ForensicImageMap&) const = default;
};

void toJson(host::Json& out, const ForensicImageMap& value);
void fromJson(const host::Json& in, ForensicImageMap& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::ForensicBadBlockRange> {
    std::size_t operator()(const pelorin::ForensicBadBlockRange& value) const;
};
