// An editor's local-history manifest ("entries.json") beside one saved copy.
#include <cstdint>
#include <span>
#include <string_view>

#include "PelorinCore/Engine/EditorLocalHistory.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view copy = "saved text";
    // Copies saved by an earlier input would otherwise still lie there and change what the scan
    // finds.
    fuzz::clearScratch("support");
    fuzz::writeScratchFile("support/Code/User/History/1a2b/entries.json", std::span<const std::uint8_t>(data, size));
    // The copy's content is fixed, so only the manifest varies; it sits in the same folder, where
    // the scan can pair them.
    fuzz::writeScratchFile("support/Code/User/History/1a2b/AbCd.txt",
                           std::span(reinterpret_cast<const std::uint8_t*>(copy.data()), copy.size()));
    pelorin::EditorLocalHistory::scan(fuzz::scratchFolder() / "support", "/", 10);
    return 0;
}
