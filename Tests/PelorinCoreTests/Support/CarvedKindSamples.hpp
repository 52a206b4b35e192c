#pragma once
// A sample file of every kind the carving catalogue lists, made byte by byte (photos by the
// system's image tool), each a few clusters long: whole ones for the kinds whose structure gives
// their exact end, and for the others a sound header followed by content.

#include <filesystem>
#include <map>
#include <string>

#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"

namespace carving {

struct KindSamples {
    // By catalogue id: files the carver should find whole, to the byte.
    std::map<std::string, Bytes> whole;
    // By catalogue id: files whose end no structure gives, so the carver can only estimate it.
    std::map<std::string, Bytes> unbounded;
};

// `scratch` is a folder for the image tool's output.
KindSamples kindSamples(const std::filesystem::path& scratch);

}  // namespace carving
