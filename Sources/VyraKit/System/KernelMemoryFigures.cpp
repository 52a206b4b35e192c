/*
 * Turns the kernel's text files under a root folder into one record of memory, swap and pressure
 * figures. readKernelMemoryAndSwap parses the memory fields into a map, then hands the record to
 * readSwaps and readPressure, which each fill their own part of it. An unreadable file is treated
 * as empty text, so its part ends up with the record's defaults. Swap encryption is settled by
 * walking from a swap area's block device down through the devices it is built on.
 */
#include "VyraKit/System/KernelMemoryFigures.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <sstream>

#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace vyra {

namespace {

std::int64_t kibibytes(std::int64_t count) { return host::saturatingMultiply<std::int64_t>(count, 1024); }

// "MemTotal:  24682156 kB" lines as name → bytes.
std::map<std::string, std::int64_t> memoryInformation(const host::LinuxRoot& root) {
    std::map<std::string, std::int64_t> fields;
    std::istringstream in(host::readSmallFile(root / "proc/meminfo").value_or(""));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        std::int64_t value = 0;
        // The name must end in a colon, which is cut off: "MemTotal:  24682156 kB" is stored as
        // MemTotal → 25274527744. Refusing negative values keeps the total at zero or above, which
        // the clamp in readKernelMemoryAndSwap needs for valid bounds.
        if (words >> name >> value && name.ends_with(':') && value >= 0) fields[name.substr(0, name.size() - 1)] = kibibytes(value);
    }
    return fields;
}

// A block device that is a dm-crypt mapping, or is built on one (a logical volume inside an encrypted container).
bool liesOnCryptMapping(const host::LinuxRoot& root, const std::string& name, int depth = 0) {
    // The depth limit ends the recursion after nine levels, 0 to 8. An empty name, which
    // swapBlockDevice returns when a lookup fails, counts as not encrypted.
    if (depth > 8 || name.empty()) return false;
    if (host::readSmallFile(root / ("sys/block/" + name + "/dm/uuid")).value_or("").starts_with("CRYPT-")) return true;
    std::error_code error;
    // A device without a slaves folder sets error, so the loop is skipped and the answer is false.
    for (std::filesystem::directory_iterator it(root / ("sys/block/" + name + "/slaves"), error), end;
         !error && it != end; it.increment(error)) {
        if (liesOnCryptMapping(root, it->path().filename().string(), depth + 1)) return true;
    }
    return false;
}

// The block device under a swap area: the partition named (a /dev/mapper name resolves to its dm-N), or for a swap
// file the device its file system lies on.
std::string swapBlockDevice(const host::LinuxRoot& root, const std::string& device, const std::string& type) {
    // The leading slash is dropped so that the path is looked up under root.
    const auto path = root / device.substr(device.starts_with('/') ? 1 : 0);
    std::error_code error;
    if (type != "file") {
        const auto resolved = std::filesystem::canonical(path, error);
        return (error ? std::filesystem::path(device) : resolved).filename().string();
    }
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return {};
    // The link for a device number such as 253:0 ends in the device's kernel name, hence the last
    // path component.
    const auto link = std::filesystem::read_symlink(
        root / fmt::format("sys/dev/block/{}:{}", major(file.st_dev), minor(file.st_dev)), error);
    return error ? std::string() : link.filename().string();
}

void readSwaps(const host::LinuxRoot& root, KernelMemoryFigures& figures) {
    std::istringstream in(host::readSmallFile(root / "proc/swaps").value_or(""));
    std::string header;
    if (!std::getline(in, header)) return;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string device;
        std::string type;
        std::int64_t size = 0;
        std::int64_t used = 0;
        if (!(words >> device >> type >> size >> used)) continue;
        figures.swapTotal = host::saturatingAdd(figures.swapTotal, kibibytes(std::max<std::int64_t>(size, 0)));
        figures.swapUsed = host::saturatingAdd(figures.swapUsed, kibibytes(std::max<std::int64_t>(used, 0)));
        // The flag starts true and is only ever cleared, so a single area off a crypt mapping
        // decides the result.
        if (!liesOnCryptMapping(root, swapBlockDevice(root, device, type))) figures.swapEncrypted = false;
    }
}

void readPressure(const host::LinuxRoot& root, KernelMemoryFigures& figures) {
    std::istringstream in(host::readSmallFile(root / "proc/pressure/memory").value_or(""));
    double some = 0;
    double full = 0;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("avg10=");
        if (at == std::string::npos) continue;
        // Skips the six characters of "avg10="; strtod stops at the blank after the number, so
        // "avg10=12.50 avg60=3.00" gives 12.5.
        const double value = std::strtod(line.c_str() + at + 6, nullptr);
        (line.starts_with("full") ? full : some) = value;
    }
    figures.pressureLevel = pressureLevelOfStalls(some, full);
}

}  // namespace

std::string pressureLevelOfStalls(double someAverage10, double fullAverage10) {
    // Tested first so that the stronger level wins: some 60 with full 0 is critical, some 12 with
    // full 3 is a warning.
    if (fullAverage10 >= 10 || someAverage10 >= 50) return "critical";
    if (someAverage10 >= 10) return "warning";
    return "normal";
}

KernelMemoryFigures readKernelMemoryAndSwap(const host::LinuxRoot& root) {
    KernelMemoryFigures figures;
    const auto memory = memoryInformation(root);
    const auto field = [&](const char* name) {
        const auto it = memory.find(name);
        return it == memory.end() ? std::int64_t{0} : it->second;
    };
    figures.physicalTotal = field("MemTotal");
    // Without MemAvailable the used figure cannot be derived, so it and compressed stay 0.
    if (memory.contains("MemAvailable")) {
        figures.physicalUsed = std::clamp(figures.physicalTotal - field("MemAvailable"), std::int64_t{0},
                                          figures.physicalTotal);
        figures.compressed = field("Zswap");
    }
    readSwaps(root, figures);
    readPressure(root, figures);
    return figures;
}

}  // namespace vyra
