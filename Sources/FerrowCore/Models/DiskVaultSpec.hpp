#pragma once
// What an encrypted disk-image vault is made of: its image kind, its cipher and where it goes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class DiskVaultType { sparseBundle, udifDMG };

std::string_view rawValue(DiskVaultType type);
std::optional<DiskVaultType> fromRawValue(host::Tag<DiskVaultType>, std::string_view raw);
const std::array<DiskVaultType, 2>& allCases(host::Tag<DiskVaultType>);
std::string_view fileExtension(DiskVaultType type);
std::string_view displayName(DiskVaultType type);

enum class DiskVaultEncryption { aes256, aes128 };

std::string_view rawValue(DiskVaultEncryption encryption);
std::optional<DiskVaultEncryption> fromRawValue(host::Tag<DiskVaultEncryption>, std::string_view raw);
const std::array<DiskVaultEncryption, 2>& allCases(host::Tag<DiskVaultEncryption>);

struct DiskVaultSpec {
    std::string volumeName;
    std::filesystem::path destinationDirectory;
    std::int64_t sizeGB = 1;
    DiskVaultType vaultType = DiskVaultType::sparseBundle;
    DiskVaultEncryption encryption = DiskVaultEncryption::aes256;
    bool caseSensitive = false;

    // The size is clamped to 1…4096 gigabytes.
    DiskVaultSpec(std::string volumeName, std::filesystem::path destinationDirectory, std::int64_t sizeGB,
                  DiskVaultType vaultType, DiskVaultEncryption encryption, bool caseSensitive);

    // The image file in the destination folder, named after the volume with "/" and ":" made
    // harmless, or "VyraVault" for a blank name.
    std::filesystem::path outputURL() const;
    // The name the volume inside the image carries: as given, or "VyraVault" for a blank name.
    std::string effectiveVolumeName() const;

    bool operator==(const DiskVaultSpec&) const = default;
};

}  // namespace ferrow
