// The bytes of a carved file, read for what it is and drawn as a preview; the first byte picks the extension
// its name ends in, which decides the readers tried.
#include <array>
#include <cstdint>
#include <string_view>

#include "PelorinCore/Engine/CarvedFileMetadataInspector.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 6> extensions{"jpg", "png", "pdf", "docx", "sqlite", "tiff"};
    fuzz::InputSplitter input(data, size);
    const auto extension = extensions[input.byte() % extensions.size()];
    pelorin::CarvedFileMetadataInspector::inspect(input.rest(), extension);
    pelorin::CarvedFileMetadataInspector::renderThumbnailPNGData(input.rest(), extension, 128);
    return 0;
}
