/*
 * Finds NVMe drives in the registry, reads each one's health log page and decodes it into a
 * report. readAllNVMeReports names the drive from its registry properties, opens it through the
 * client and passes the raw page to parseNVMeSmartLog, which works on bytes alone and needs no
 * device. A drive that fails at any of these points is skipped without an error, so the result may
 * hold fewer reports than there are drives.
 */
#include "FerrowCore/Engine/NVMeSmartEngine.hpp"

#include <chrono>

#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

// The last counter read starts at byte 160 and is 16 bytes wide, which ends at 176. The size check
// against this value is what keeps the unchecked indexing below in range.
constexpr std::size_t minimumLogBytes = 176;
// NVMe counts transferred data in thousands of 512-byte blocks, so a counter of 2 stands for
// 1,024,000 bytes.
constexpr double bytesPerDataUnit = 512'000.0;

// The low 64 bits of a little-endian field; the upper half of 128-bit counters is ignored.
std::uint64_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    // Byte i is shifted up by 8 * i bits: 0x2C followed by 0x01 gives 0x012C, or 300. The width
    // may be at most 8, and the caller must make sure that the field lies inside the span.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}

std::uint64_t counter(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return littleEndian(bytes, offset, 8);
}

// Emptiness is judged before trimming, as the registry reports it.
std::optional<std::string> nonEmptyText(const host::PropDictionary& properties, const std::string& key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    const auto* text = found->second.text();
    if (!text || text->empty()) return std::nullopt;
    return host::trimmingWhitespaceAndNewlines(*text);
}

// The product name in the nested dictionary wins over the model number beside it. A missing key, a
// value of another type or an empty text falls through to the next source, and the fixed name ends
// the chain.
std::string readModelName(const host::IORegistryEntry& service) {
    const auto& properties = service.properties;
    if (const auto characteristics = properties.find("Device Characteristics"); characteristics != properties.end()) {
        if (const auto* inner = characteristics->second.dictionary()) {
            if (auto name = nonEmptyText(*inner, "Product Name")) return *name;
        }
    }
    if (auto model = nonEmptyText(properties, "Model Number")) return *model;
    return "Apple NVMe SSD";
}

}  // namespace

std::optional<NVMeSmartReport> NVMeSmartEngine::parseNVMeSmartLog(std::span<const std::uint8_t> bytes,
                                                                  const std::string& id,
                                                                  const std::string& modelName) {
    if (bytes.size() < minimumLogBytes) return std::nullopt;
    const auto kelvin = static_cast<std::int64_t>(littleEndian(bytes, 1, 2));
    // The log gives the temperature in kelvin and the report takes Celsius, so 310 becomes 37.
    // Readings of 200 or less become 0; otherwise a drive that leaves the field at zero would show
    // -273 degrees.
    return NVMeSmartReport(id, true, modelName, bytes[0], bytes[5], bytes[3], bytes[4],
                           kelvin > 200 ? kelvin - 273 : 0,
                           static_cast<double>(counter(bytes, 32)) * bytesPerDataUnit,
                           static_cast<double>(counter(bytes, 48)) * bytesPerDataUnit, counter(bytes, 112),
                           counter(bytes, 128), counter(bytes, 144), counter(bytes, 160),
                           std::chrono::system_clock::now());
}

std::vector<NVMeSmartReport> NVMeSmartEngine::readAllNVMeReports() const {
    const auto registry = host::readIORegistry();
    const auto client = host::makeNvmeSmartClient();
    // The registry and the client are passed in, so the same loop also works on ones supplied by a
    // caller.
    return readAllNVMeReports(registry, *client);
}

std::vector<NVMeSmartReport> NVMeSmartEngine::readAllNVMeReports(const host::IORegistry& registry,
                                                                 host::NvmeSmartClient& client) {
    std::vector<NVMeSmartReport> reports;
    std::size_t position = 0;
    for (const auto serviceID : registry.matchingClass("IONVMeBlockStorageDevice")) {
        // Counted before anything can skip the drive: if the first of two drives does not answer,
        // the second is still "nvme1".
        const auto id = "nvme" + std::to_string(position++);
        const auto& service = registry.entry(serviceID);
        const auto model = readModelName(service);
        const auto device = client.open(service);
        // A fresh zeroed page for each drive, so no bytes of the previous one can end up in its
        // report.
        host::SmartPage page{};
        if (!device || !device->readSmartLog(page)) continue;
        if (auto report = parseNVMeSmartLog(page, id, model)) reports.push_back(std::move(*report));
    }
    return reports;
}

}  // namespace ferrow
