// A disk image searched by every deleted-entry scanner (FAT32, exFAT, ext4, NTFS) behind its partition table,
// and by the hunt for lost partitions.
#include <cstdint>
#include <span>

#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LostPartitionHunter.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MemoryImage image(std::span<const std::uint8_t>(data, size));
    pelorin::FATDeletedEntryScanner::scanDeletedFiles("fuzz.img", image.fd(), std::nullopt, 4096, {}, {});
    pelorin::ExFATDeletedEntryScanner::scanDeletedFiles("fuzz.img", image.fd(), std::nullopt, 4096, {}, {});
    pelorin::Ext4DeletedEntryScanner::scanDeletedFiles("fuzz.img", image.fd(), std::nullopt, 256, {}, {});
    pelorin::NTFSDeletedEntryScanner::scanDeletedFiles("fuzz.img", image.fd(), std::nullopt, 1024, {}, {});
    for (const auto& candidate : pelorin::LostPartitionHunter::hunt("fuzz.img", image.fd(), size, {})) {
        // A found volume lies on the source and never reaches past its end.
        if (candidate.byteOffset > size || candidate.estimatedBytes > size - candidate.byteOffset) __builtin_trap();
    }
    return 0;
}
