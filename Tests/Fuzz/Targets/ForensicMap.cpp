// The map file kept beside a forensic image.
#include <cstdint>
#include <span>

#include "PelorinCore/Engine/ForensicMapFile.hpp"
#include "PelorinCore/Models/ForensicCloneError.hpp"
#include "Support/FuzzScratch.hpp"

// The same file is overwritten for each input. A ForensicCloneError is an accepted answer to a bad
// map; another exception type would escape and fail the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::writeScratchFile("image.pelorin.map.json", std::span<const std::uint8_t>(data, size));
    try {
        pelorin::ForensicMapFile::read(file.string());
    } catch (const pelorin::ForensicCloneError&) {
    }
    return 0;
}
