// A FAT32 volume image scanned for deleted entries; the partition table in front of it is read too.
#include <cstdint>
#include <span>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MemoryImage image(std::span<const std::uint8_t>(data, size));
    pelorin::FATDeletedEntryScanner::scanDeletedFiles("fuzz.img", image.fd(), std::nullopt, 4096, {}, {});
    return 0;
}
