/*
 * Judges an image file by its leading bytes first and its extension second, and maps each format
 * to and from its text through one table. The caller supplies the header bytes; nothing here opens
 * the file.
 */
#include "FerrowCore/Models/DiskImageFormatKind.hpp"

#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

constexpr auto table = host::makeRawTable<DiskImageFormatKind, std::string_view>({
    {DiskImageFormatKind::iso9660, "ISO 9660 / Bootable"},
    {DiskImageFormatKind::rawImage, "Raw IMG / Disk Image"},
    {DiskImageFormatKind::appleDMG, "macOS DMG"},
    {DiskImageFormatKind::compressedArchive, "Compressed Image"},
    {DiskImageFormatKind::unknown, "Binary Image"},
});
constexpr auto cases = table.allCases();

bool isCompressed(std::span<const std::uint8_t> header) {
    // Guards the unchecked reads of header[0] to header[3] below. A shorter header counts as not
    // compressed, even if its first two bytes are the gzip pair, and the extension then decides.
    if (header.size() < 4) return false;
    const bool gzip = header[0] == 0x1F && header[1] == 0x8B;
    const bool xz = header[0] == 0xFD && header[1] == 0x37 && header[2] == 0x7A && header[3] == 0x58;
    return gzip || xz;
}

}  // namespace

std::string_view rawValue(DiskImageFormatKind kind) { return table.raw(kind); }

std::optional<DiskImageFormatKind> fromRawValue(host::Tag<DiskImageFormatKind>, std::string_view raw) {
    return table.find(raw);
}

const std::array<DiskImageFormatKind, 5>& allCases(host::Tag<DiskImageFormatKind>) { return cases; }

DiskImageFormatKind detectDiskImageFormat(const std::filesystem::path& file, std::span<const std::uint8_t> header) {
    if (isCompressed(header)) return DiskImageFormatKind::compressedArchive;
    // The path yields its last extension with the dot, so "Disk.ISO" gives ".iso" and then "iso",
    // while "system.img.gz" gives "gz" and counts as compressed.
    auto extension = host::lowercased(file.extension().string());
    if (!extension.empty()) extension.erase(0, 1);
    if (extension == "iso" || extension == "cdr") return DiskImageFormatKind::iso9660;
    if (extension == "img" || extension == "raw" || extension == "bin") return DiskImageFormatKind::rawImage;
    if (extension == "dmg") return DiskImageFormatKind::appleDMG;
    // The signature check knows gzip and xz, so bz2 and zst files are recognised by name alone.
    if (extension == "gz" || extension == "xz" || extension == "bz2" || extension == "zst") {
        return DiskImageFormatKind::compressedArchive;
    }
    return DiskImageFormatKind::unknown;
}

}  // namespace ferrow
