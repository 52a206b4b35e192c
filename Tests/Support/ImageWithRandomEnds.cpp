/*
 * Writes the same seeded random MiB at the start and at the end of a file, leaving what lies
 * between unwritten.
 */
#include "Support/ImageWithRandomEnds.hpp"

#include <fstream>
#include <random>
#include <string>

namespace testsupport {

void writeImageWithRandomEnds(const std::filesystem::path& image, std::uint64_t bytes, unsigned seed) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    std::mt19937 random(seed);
    std::string chunk(MiB, '\0');
    for (auto& byte : chunk) byte = static_cast<char>(random());
    std::ofstream out(image, std::ios::binary);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // `bytes` must be at least 1 MiB, as the subtraction is unsigned. For 4 MiB the second copy
    // starts at 3145728, and the seek past the first leaves the hole.
    out.seekp(static_cast<std::streamoff>(bytes - MiB));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

}  // namespace testsupport
