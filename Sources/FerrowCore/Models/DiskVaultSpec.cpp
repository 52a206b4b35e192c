/*
 * Describes an encrypted vault image and derives its file path and volume name from the requested
 * settings. Two tables map the image type and the cipher to and from their raw texts, which are
 * separate from the display names. The path and volume name are worked out on each call, so they
 * follow later changes to the fields.
 */
#include "FerrowCore/Models/DiskVaultSpec.hpp"

#include <algorithm>
#include <utility>

#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

constexpr auto fallbackName = "VyraVault";

constexpr auto typeTable = host::makeRawTable<DiskVaultType, std::string_view>({
    {DiskVaultType::sparseBundle, "SPARSEBUNDLE"},
    {DiskVaultType::udifDMG, "UDRW"},
});
constexpr auto typeCases = typeTable.allCases();

constexpr auto encryptionTable = host::makeRawTable<DiskVaultEncryption, std::string_view>({
    {DiskVaultEncryption::aes256, "AES-256"},
    {DiskVaultEncryption::aes128, "AES-128"},
});
constexpr auto encryptionCases = encryptionTable.allCases();

}  // namespace

std::string_view rawValue(DiskVaultType type) { return typeTable.raw(type); }
std::optional<DiskVaultType> fromRawValue(host::Tag<DiskVaultType>, std::string_view raw) {
    return typeTable.find(raw);
}
const std::array<DiskVaultType, 2>& allCases(host::Tag<DiskVaultType>) { return typeCases; }

std::string_view fileExtension(DiskVaultType type) {
    return type == DiskVaultType::sparseBundle ? "sparsebundle" : "dmg";
}

std::string_view displayName(DiskVaultType type) {
    return type == DiskVaultType::sparseBundle ? "APFS Sparse Bundle (Dynamic)" : "Fixed Encrypted DMG";
}

std::string_view rawValue(DiskVaultEncryption encryption) { return encryptionTable.raw(encryption); }
std::optional<DiskVaultEncryption> fromRawValue(host::Tag<DiskVaultEncryption>, std::string_view raw) {
    return encryptionTable.find(raw);
}
const std::array<DiskVaultEncryption, 2>& allCases(host::Tag<DiskVaultEncryption>) { return encryptionCases; }

// A size of 0 becomes 1 and 5000 becomes 4096. The fields are public, so a size assigned later is
// not clamped.
DiskVaultSpec::DiskVaultSpec(std::string volumeName, std::filesystem::path destinationDirectory, std::int64_t sizeGB,
                             DiskVaultType vaultType, DiskVaultEncryption encryption, bool caseSensitive)
    : volumeName(std::move(volumeName)),
      destinationDirectory(std::move(destinationDirectory)),
      sizeGB(std::clamp<std::int64_t>(sizeGB, 1, 4096)),
      vaultType(vaultType),
      encryption(encryption),
      caseSensitive(caseSensitive) {}

std::filesystem::path DiskVaultSpec::outputURL() const {
    auto name = host::trimmingWhitespaceAndNewlines(volumeName);
    // A slash left in the name would be read as a path separator, and a leading one would make the
    // name an absolute path that replaces the destination folder. " Work/A: 1 " as a udifDMG ends
    // up as "Work-A- 1.dmg".
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '-');
    if (name.empty()) name = fallbackName;
    return destinationDirectory / (name + "." + std::string(fileExtension(vaultType)));
}

// Trimming serves just the blank test here: " Work " is returned with its blanks, while outputURL
// drops them from the file name.
std::string DiskVaultSpec::effectiveVolumeName() const {
    return host::trimmingWhitespaceAndNewlines(volumeName).empty() ? std::string(fallbackName) : volumeName;
}

}  // namespace ferrow
