// A property list from the disk utility, read as a disk list or as one disk's description.
#include <cstdint>
#include <vector>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Engine/DiskUtilityValues.hpp"

// Bytes that do not parse end the run early. A parsed document is then read both ways, whichever
// kind it is, so one input can reach the list and the description readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto document = ferrow::diskutil::parseDocument(bytes);
    if (!document) return 0;
    for (const auto& wholeDisk : ferrow::DiskDiscoveryEngine::parseWholeDiskIdentifiers(*document)) {
        ferrow::DiskDiscoveryEngine::parsePartitionIdentifiers(*document, wholeDisk);
    }
    if (const auto* description = document->dict()) {
        std::vector<ferrow::DiskVolumeInfo> volumes;
        if (auto volume = ferrow::DiskDiscoveryEngine::buildVolumeInfo(*description, "disk9")) {
            volumes.push_back(std::move(*volume));
        }
        // The volumes are moved in, and the list is simply empty when the description gave no
        // volume.
        ferrow::DiskDiscoveryEngine::buildPhysicalDiskInfo(*description, std::move(volumes));
    }
    return 0;
}
