/*
 * Fills in parts of a disk image held in memory; the caller owns and sizes the buffer.
 */
#include "PelorinCore/Engine/SyntheticDiskImage.hpp"

#include <algorithm>

#include "PelorinCore/Engine/LittleEndianWriter.hpp"

namespace pelorin::SyntheticDiskImage {

// Needs at least 512 bytes. The first partition entry begins at byte 446, so its type lies at 450.
void writeSinglePartitionMBR(std::span<std::uint8_t> image, std::uint8_t type, std::uint32_t sectors) {
    image[450] = type;
    LittleEndianWriter::writeUInt32LE(image, 454, 2048);
    LittleEndianWriter::writeUInt32LE(image, 458, sectors);
    image[510] = 0x55;
    image[511] = 0xAA;
}

void copyClipped(std::span<std::uint8_t> image, std::size_t at, std::span<const std::uint8_t> bytes) {
    // `at` must not exceed the image size, or the unsigned subtraction wraps.
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size() - at),
                image.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace pelorin::SyntheticDiskImage
