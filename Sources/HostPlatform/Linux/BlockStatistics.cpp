/*
 * Splits a device's one-line stat text into numbers and picks the counters out by position,
 * passing over the merge counts at 1 and 5.
 */
#include "HostPlatform/Linux/BlockStatistics.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {

namespace {

// Parsing ends at the first text that is no number or overflows 64 bits, keeping what came before:
// "12 7 x 9" gives 12 and 7.
std::vector<std::uint64_t> fields(std::string_view text) {
    std::vector<std::uint64_t> values;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
        if (at == text.size()) break;
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc{}) break;
        values.push_back(value);
        // A successful parse consumed at least one digit, so the loop always advances.
        at = static_cast<std::size_t>(end - text.data());
    }
    return values;
}

}  // namespace

std::optional<BlockStatistics> readBlockStatistics(const LinuxRoot& root, std::string_view kernelName) {
    const auto folder = root / "sys/block" / kernelName;
    const auto text = readSmallFile(folder / "stat", 4096);
    if (!text) return std::nullopt;
    const auto values = fields(*text);
    // Guards the indexes below, up to 7; later fields newer kernels append are ignored.
    if (values.size() < 8) return std::nullopt;
    BlockStatistics stats;
    stats.readOperations = values[0];
    stats.readSectors = values[2];
    stats.readMilliseconds = values[3];
    stats.writeOperations = values[4];
    stats.writeSectors = values[6];
    stats.writeMilliseconds = values[7];
    return stats;
}

}  // namespace host
