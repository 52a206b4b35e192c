/*
 * Builds whole disk images in memory, a GUID partition table with file system images behind it,
 * and writes each to a file in one go. makeEightPartitionDisk formats eight small images with
 * three mkfs programs in turn and hands them to makeGptDisk. The label, file system and start
 * functions work out from an index alone what that partition holds and where it begins, so they
 * must stay in step with the layout made here.
 */
#include "SampleDiskImages.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <string_view>

#include "Support/FormattedImage.hpp"
#include "Support/TempDir.hpp"

namespace sample {
namespace {

constexpr std::uint64_t MiB = 1 << 20;

// The CRC-32 that GPT uses, one bit at a time. Subtracting the low bit from zero gives a mask of
// all ones or all zeros, so the polynomial is applied only when that bit was set.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites in place, low byte first, so the string must already reach at + width. Higher bytes
// of the value are dropped.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

// The table has 128 entries, so at most 128 file systems fit. diskBytes must cover the first MiB,
// each file system rounded up to a MiB, and the last 33 sectors, which the header puts outside the
// usable range.
void makeGptDisk(const std::filesystem::path& disk, const std::vector<std::string>& fileSystems,
                 std::uint64_t diskBytes) {
    const std::uint64_t sectors = diskBytes / 512;
    std::string bytes(diskBytes, '\0');
    bytes[446 + 4] = '\xee';  // the protective MBR entry
    putLittleEndian(bytes, 446 + 8, 1, 4);
    putLittleEndian(bytes, 446 + 12, sectors - 1, 4);
    bytes[510] = '\x55';
    bytes[511] = '\xaa';
    std::string entries(128 * 128, '\0');
    constexpr unsigned char linuxFileSystem[16] = {0xaf, 0x3d, 0xc6, 0x0f, 0x83, 0x84, 0x72, 0x47,
                                                   0x8e, 0x79, 0x3d, 0x69, 0xd8, 0x47, 0x7d, 0xe4};
    std::uint64_t start = MiB;
    for (std::size_t index = 0; index < fileSystems.size(); ++index) {
        const auto& fileSystem = fileSystems[index];
        // Rounding up keeps the next partition on a MiB boundary: an image of 4.5 MiB takes 5.
        const auto size = (fileSystem.size() + MiB - 1) / MiB * MiB;
        auto* entry = entries.data() + 128 * index;
        for (int i = 0; i < 16; ++i) {
            entry[i] = static_cast<char>(linuxFileSystem[i]);
            entry[16 + i] = static_cast<char>(0x11 + i + static_cast<int>(index));
        }
        std::string at(entry, 128);
        putLittleEndian(at, 32, start / 512, 8);
        // The last sector is inclusive: a 4 MiB partition starting at 1 MiB runs from sector 2048
        // to 10239.
        putLittleEndian(at, 40, (start + size) / 512 - 1, 8);
        // Names are UTF-16, so each ASCII letter fills the low byte of a pair and the other stays
        // zero.
        for (std::size_t i = 0; i < 4; ++i) at[56 + 2 * i] = "data"[i];
        entries.replace(128 * index, 128, at);
        bytes.replace(start, fileSystem.size(), fileSystem);
        start += size;
    }
    std::string header(92, '\0');
    header.replace(0, 8, "EFI PART");
    putLittleEndian(header, 8, 0x00010000, 4);
    putLittleEndian(header, 12, 92, 4);
    putLittleEndian(header, 24, 1, 8);
    putLittleEndian(header, 32, sectors - 1, 8);
    // The entries take 128 * 128 = 16384 bytes, which is 32 sectors from sector 2, so 34 is the
    // first one free.
    putLittleEndian(header, 40, 34, 8);
    putLittleEndian(header, 48, sectors - 34, 8);
    for (int i = 0; i < 16; ++i) header[56 + i] = static_cast<char>(0x21 + i);
    putLittleEndian(header, 72, 2, 8);
    putLittleEndian(header, 80, 128, 4);
    putLittleEndian(header, 84, 128, 4);
    putLittleEndian(header, 88, crc32(entries), 4);
    // Must come last: the checksum covers every other header field, including the entries'
    // checksum, and is computed while its own field is still zero.
    putLittleEndian(header, 16, crc32(header), 4);
    bytes.replace(512, header.size(), header);
    bytes.replace(1024, entries.size(), entries);
    testsupport::writeFile(disk, bytes);
}

std::string eightPartitionLabel(int index) { return "PART" + std::to_string(index + 1); }

std::string eightPartitionFileSystem(int index) { return std::array{"ext4", "vfat", "exfat"}[index % 3]; }

// Holds only while each image fills exactly 4 MiB in makeGptDisk: index 2 starts at 9 MiB.
std::uint64_t eightPartitionStart(int index) { return MiB + 4 * MiB * static_cast<std::uint64_t>(index); }

void makeEightPartitionDisk(const std::filesystem::path& disk, const std::filesystem::path& scratch) {
    // The order must match eightPartitionFileSystem. Each option list ends with the flag that
    // takes the label, which is appended next.
    const std::pair<const char*, std::vector<std::string>> makers[] = {
        {"/usr/sbin/mkfs.ext4", {"-q", "-F", "-L"}}, {"/usr/sbin/mkfs.vfat", {"-n"}}, {"/usr/sbin/mkfs.exfat", {"-L"}}};
    std::vector<std::string> fileSystems;
    for (int i = 0; i < 8; ++i) {
        const auto& [mkfs, options] = makers[i % 3];
        auto arguments = options;
        arguments.push_back(eightPartitionLabel(i));
        const auto image = testsupport::formattedImage(scratch / ("p" + std::to_string(i) + ".img"), mkfs, arguments, 4);
        fileSystems.push_back(testsupport::readFile(image));
    }
    makeGptDisk(disk, fileSystems, kEightPartitionDiskBytes);
}

}  // namespace sample
