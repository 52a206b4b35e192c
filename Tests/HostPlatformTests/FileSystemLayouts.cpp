#include "FileSystemLayouts.hpp"

#include <gtest/gtest.h>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace sample {
namespace {

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A number dump.exfat prints after `label`.
std::uint64_t dumpedNumber(const std::string& dump, const std::string& label) {
    const auto at = dump.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "dump.exfat prints no " << label;
        return 0;
    }
    return std::stoull(dump.substr(dump.find_first_of("0123456789", at + label.size())));
}

}  // namespace

std::map<std::string, ByteRange> exfatRecords(const std::filesystem::path& image) {
    const auto dump = testsupport::runProgram("/usr/sbin/dump.exfat", {image.string()}).standardOutput;
    const std::uint64_t sector = 1ULL << dumpedNumber(dump, "Sector Size Bits:");
    const auto cluster = sector << dumpedNumber(dump, "Sector per Cluster bits:");
    const auto heap = dumpedNumber(dump, "Cluster Heap Offset (sector offset):") * sector;
    const auto clusterAt = [&](const std::string& label) {
        return ByteRange{heap + (dumpedNumber(dump, label) - 2) * cluster, cluster};
    };
    return {{"allocation table", {dumpedNumber(dump, "FAT Offset(sector offset):") * sector, sector}},
            {"root folder", clusterAt("Root Cluster (cluster offset):")},
            {"allocation bitmap", clusterAt("Bitmap start cluster:")},
            {"up-case table", clusterAt("Upcase table start cluster:")}};
}

ByteRange fatRootFolder(const std::filesystem::path& image) {
    const auto bytes = testsupport::readFile(image);
    const std::uint64_t sector = littleEndian(bytes, 11, 2);
    const auto start = (littleEndian(bytes, 14, 2) + static_cast<unsigned char>(bytes[16]) * littleEndian(bytes, 22, 2)) * sector;
    return {start, littleEndian(bytes, 17, 2) * 32};
}

}  // namespace sample
