/*
 * Lays out the input data for the benches and tells them where it is. Both public functions go
 * through ensureFile, which looks only at the size on disk, so contents changed at the same size
 * are kept. The generator is seeded with that size, so files of equal size get equal bytes.
 */
#include "BenchFiles.hpp"

#include <fstream>
#include <random>
#include <string>

namespace {

constexpr std::uintmax_t MiB = 1024 * 1024;
constexpr int readableFiles = 4;
constexpr std::uintmax_t readableFileBytes = 8 * MiB;
constexpr std::uintmax_t imageBytes = 128 * MiB;

void ensureFile(const std::filesystem::path& path, std::uintmax_t bytes) {
    std::error_code error;
    // For a missing file file_size returns the largest uintmax_t, which matches no wanted size, so
    // the file is made.
    if (std::filesystem::file_size(path, error) == bytes) return;
    std::mt19937_64 random(bytes);
    std::string chunk(MiB, '\0');
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writes whole chunks, so sizes must be multiples of 1 MiB.
    for (std::uintmax_t written = 0; written < bytes; written += MiB) {
        for (auto& byte : chunk) byte = static_cast<char>(random());
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

}  // namespace

ferrow::DiskVolumeInfo scratchVolume(const std::filesystem::path& work) {
    const auto folder = work / "volume";
    std::filesystem::create_directories(folder);
    for (int index = 0; index < readableFiles; ++index) {
        ensureFile(folder / ("data-" + std::to_string(index) + ".bin"), readableFileBytes);
    }
    ferrow::DiskVolumeInfo volume;
    volume.id = "bench1s1";
    volume.name = "Bench";
    volume.mountPoint = folder.string();
    volume.isMounted = true;
    return volume;
}

std::filesystem::path surfaceImage(const std::filesystem::path& work) {
    auto image = work / "surface.img";
    ensureFile(image, imageBytes);
    return image;
}
