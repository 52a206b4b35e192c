// A disk image whose partition table (GPT or MBR) is fuzzed.
#include <cstdint>
#include <span>

#include "PelorinCore/Engine/PartitionTableScanner.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MemoryImage image(std::span<const std::uint8_t>(data, size));
    for (const auto& slice : pelorin::PartitionTableScanner::discoverPartitionOffsets(image.fd())) {
        // A slice never reaches past the end of the source.
        if (slice.byteOffset > size || slice.byteLength > size - slice.byteOffset) __builtin_trap();
    }
    return 0;
}
