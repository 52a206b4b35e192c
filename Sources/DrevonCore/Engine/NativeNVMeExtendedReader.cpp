/*
 * Turns each NVMe controller found in the registry into one telemetry record. Services picked from
 * a registry snapshot each supply an identity and a disk name, then the client opens the service
 * and reads its log page, which the parser decodes at fixed byte offsets. A service that cannot be
 * opened, read or decoded is skipped, and the rest are still read. The lookup of the channel's
 * holder takes a registry snapshot of its own and shares no result with the reading.
 */
#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"

#include <fmt/format.h>

#include <chrono>

#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

namespace {

// One past the last byte decoded: the final field is the four bytes at offset 220, so 220 + 4 =
// 224. A field added beyond it needs a larger value here, because the decoding helpers check no
// bounds.
constexpr std::size_t kDecodedPageSize = 224;

template <class T>
T littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value = 0;
    // Goes from the highest byte down, so each earlier byte lands below those already taken: bytes
    // 2C 01 give 0x01, then 0x012C, which is 300.
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>(value << 8 | bytes[offset + i]);
    return value;
}

// The 128-bit counters of the page are kept by their low 64 bits.
std::uint64_t counter(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return littleEndian<std::uint64_t>(bytes, offset);
}

// Temperatures are in kelvin; 0 means not reported.
std::int64_t compositeCelsius(std::uint16_t kelvin) { return kelvin > 200 ? std::int64_t{kelvin} - 273 : 0; }

// The result closes the gaps, so a position in it is not a sensor number: raw readings 310, 0, 305
// and five more zeros come out as 37 and 32.
std::vector<std::int64_t> sensorCelsius(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int64_t> sensors;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto kelvin = littleEndian<std::uint16_t>(bytes, 200 + 2 * i);
        // Absent sensors read 0; anything outside a plausible range is left out as well.
        if (kelvin >= 201 && kelvin <= 499) sensors.push_back(std::int64_t{kelvin} - 273);
    }
    return sensors;
}

// A text value of the dictionary, trimmed; nothing when the key is missing or not text.
std::optional<std::string> textIn(const host::PropDictionary& properties, const std::string& key) {
    // A value of nothing but whitespace is still found and comes back as an empty string, which
    // callers see as different from a missing key.
    const auto it = properties.find(key);
    if (it == properties.end() || it->second.text() == nullptr) return std::nullopt;
    return host::trimmingWhitespaceAndNewlines(*it->second.text());
}

}  // namespace

NativeNVMeExtendedReader::NativeNVMeExtendedReader()
    : NativeNVMeExtendedReader(host::readIORegistry, [] { return host::makeNvmeSmartClient(); }) {}

NativeNVMeExtendedReader::NativeNVMeExtendedReader(RegistrySource registry, ClientSource client)
    : registry_(std::move(registry)), client_(std::move(client)) {}

std::vector<NVMeExtendedTelemetry> NativeNVMeExtendedReader::readAllNVMeTelemetry() const {
    std::vector<NVMeExtendedTelemetry> records;
    const auto registry = registry_();
    // The class name is tried only when no service carries the property, so the two searches are
    // never merged and cannot list a controller twice.
    auto services = registry.matchingProperty("NVMe SMART Capable", true);
    if (services.empty()) services = registry.matchingClass("IONVMeBlockStorageDevice");
    const auto client = client_();
    if (!client) return records;

    // The position counts skipped services too: if the first of two cannot be opened and the
    // second has no disk name, the second is still called nvme1.
    for (std::size_t position = 0; position < services.size(); ++position) {
        const auto& service = registry.entry(services[position]);
        auto metadata = readControllerMetadata(service);
        auto bsdName = findWholeDiskBSDName(registry, services[position]);
        const auto device = client->open(service);
        if (!device) continue;
        host::SmartPage page{};
        if (!device->readSmartLog(page)) continue;
        // The name is copied here, not moved, because the call below also passes it on as the disk
        // name.
        auto id = bsdName ? *bsdName : fmt::format("nvme{}", position);
        if (auto record = parseFullNVMeLogPage02({page.begin(), page.end()}, std::move(id), std::move(bsdName),
                                                 std::move(metadata.model), std::move(metadata.serial),
                                                 std::move(metadata.firmware))) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

std::optional<NVMeExtendedTelemetry> NativeNVMeExtendedReader::parseFullNVMeLogPage02(
    const std::vector<std::uint8_t>& bytes, std::string id, std::optional<std::string> bsdName, std::string modelName,
    std::string serialNumber, std::string firmwareRevision) {
    if (bytes.size() < kDecodedPageSize) return std::nullopt;
    // Data units are thousands of 512-byte blocks.
    constexpr double bytesPerDataUnit = 512000.0;
    // The arguments go by position, so their order must follow the constructor's. The counters
    // from 32 to 176 are 16 bytes apart, and only the first 8 bytes of each are read. Data units
    // become double before the multiplication, which keeps a large count from wrapping around in
    // 64 bits: 2 units give 1,024,000 bytes. The time recorded is that of the decoding.
    return NVMeExtendedTelemetry(
        std::move(id), std::move(bsdName), std::move(modelName), std::move(serialNumber), std::move(firmwareRevision),
        NVMeCriticalWarningFlags{bytes[0]}, compositeCelsius(littleEndian<std::uint16_t>(bytes, 1)),
        sensorCelsius(bytes), bytes[3], bytes[4], bytes[5], static_cast<double>(counter(bytes, 32)) * bytesPerDataUnit,
        static_cast<double>(counter(bytes, 48)) * bytesPerDataUnit, counter(bytes, 64), counter(bytes, 80),
        counter(bytes, 96), counter(bytes, 112), counter(bytes, 128), counter(bytes, 144), counter(bytes, 160),
        counter(bytes, 176), littleEndian<std::uint32_t>(bytes, 192), littleEndian<std::uint32_t>(bytes, 196),
        littleEndian<std::uint32_t>(bytes, 216), littleEndian<std::uint32_t>(bytes, 220),
        std::chrono::system_clock::now());
}

std::optional<std::string> NativeNVMeExtendedReader::currentNVMeSmartClientHolder() const {
    const auto registry = registry_();
    const auto clients = registry.matchingClass("AppleNVMeSMARTUserClient");
    if (clients.empty()) return std::nullopt;
    // Only the first client found is asked. If its creator is missing or not text, the answer is
    // nothing, even when further clients exist.
    const auto* creator = registry.property(clients.front(), "IOUserClientCreator");
    if (creator == nullptr || creator->text() == nullptr) return std::nullopt;
    return *creator->text();
}

NativeNVMeExtendedReader::ControllerMetadata NativeNVMeExtendedReader::readControllerMetadata(
    const host::IORegistryEntry& service) {
    const auto& properties = service.properties;
    const auto nested = properties.find("Device Characteristics");
    const auto* characteristics = nested == properties.end() ? nullptr : nested->second.dictionary();
    // Looks in the nested dictionary first and at the service's own properties second. An inner
    // value that is empty after trimming still wins, since only an absent one falls through.
    const auto pick = [&](const std::string& inner, const std::string& top) {
        auto value = characteristics != nullptr ? textIn(*characteristics, inner) : std::nullopt;
        return value ? value : textIn(properties, top);
    };
    // The defaults stand in only when both places lack the key, so a model that is present but
    // blank stays blank.
    return {pick("Product Name", "Model Number").value_or("Apple NVMe SSD"),
            pick("Serial Number", "Serial Number").value_or(""),
            pick("Product Revision Level", "Firmware Revision").value_or("")};
}

}  // namespace drevon
