// The recovery vault's index file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "PelorinCore/Services/RecoveryVaultIndex.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::writeScratchFile("vault/index.json", std::span<const std::uint8_t>(data, size));
    const auto state = pelorin::loadVaultIndex(file);
    if (!state) return 0;
    // The index names blobs inside the vault; a loaded one must never point outside it.
    for (const auto& entry : state->entries) {
        if (!pelorin::hasSafeNames(entry)) std::abort();
    }
    return 0;
}
