#pragma once
// An image file chosen for flashing, with its digest once computed and the digest the user expects.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "FerrowCore/Models/DiskImageFormatKind.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class ChecksumMatchStatus { notComputed, computedOnly, matched, mismatch };

std::string_view rawValue(ChecksumMatchStatus status);

struct FlashImageInfo {
    std::filesystem::path url;
    std::string fileName;
    std::int64_t sizeBytes = 0;
    DiskImageFormatKind format = DiskImageFormatKind::unknown;
    std::optional<std::string> sha256Hex;
    std::optional<std::string> expectedSHA256;

    FlashImageInfo() = default;
    // A negative size is stored as 0.
    FlashImageInfo(std::filesystem::path url, std::string fileName, std::int64_t sizeBytes,
                   DiskImageFormatKind format, std::optional<std::string> sha256Hex,
                   std::optional<std::string> expectedSHA256);

    std::string id() const { return url.string(); }
    // Both digests are compared trimmed and lower-cased; a blank one counts as absent.
    ChecksumMatchStatus checksumStatus() const;
    // Whether the user gave a digest to check the image against.
    bool hasExpectedSHA256() const;

    bool operator==(const FlashImageInfo&) const = default;
};

void toJson(host::Json& out, const FlashImageInfo& value);
void fromJson(const host::Json& in, FlashImageInfo& value);

}  // namespace ferrow
