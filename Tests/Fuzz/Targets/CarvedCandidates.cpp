// A raw source swept for file signatures; every hit goes through candidate resolution.
#include <cstdint>
#include <set>
#include <span>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MemoryImage image(std::span<const std::uint8_t>(data, size));
    const auto& categories = allCases(host::Tag<pelorin::RescueFileCategory>{});
    const std::set<pelorin::RescueFileCategory> everything(categories.begin(), categories.end());
    try {
        const auto items = pelorin::FileCarvingEngine().scan("fuzz.img", image.fd(), 0, std::nullopt, everything,
                                                             true, 16, false, {}, {}, {});
        for (const auto& item : items) {
            // A carved file lies on the source.
            if (item.byteLength < 0 || item.byteOffset > size ||
                static_cast<std::uint64_t>(item.byteLength) > size - item.byteOffset) {
                __builtin_trap();
            }
        }
    } catch (const pelorin::FileCarvingError&) {
        // An empty source has nothing to sweep.
    }
    return 0;
}
