/*
 * Gathers kernel counters and USB bridge facts for each whole disk from the I/O registry. One
 * reading of the registry serves a whole call: for each block-storage driver the disk's BSD name
 * is looked up first, then the driver's statistics and its USB ancestors are read independently
 * and stored under that name. Small helpers turn absent or mistyped registry values into nothing,
 * 0 or empty text, so the parsers need no checks of their own. The constructors also set the log
 * tool and alias source that the log scan uses.
 */
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"

#include <cmath>
#include <limits>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

namespace {

using host::PropDictionary;
using host::PropValue;
using EntryID = host::IORegistry::EntryID;

// A USB device is found within this many parents of its disk's driver, or not at all.
constexpr int kMaxAncestors = 14;

// The pointer leads into the dictionary itself, so it is valid only while that dictionary lives
// unchanged.
const PropValue* find(const PropDictionary& properties, const std::string& key) {
    const auto it = properties.find(key);
    return it == properties.end() ? nullptr : &it->second;
}

// A number as a whole number: integers as they are, finite reals cut to their integer part when they
// fit; nothing for any other kind of value.
std::optional<std::int64_t> integerValue(const PropValue* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* integer = value->integer()) return *integer;
    if (const auto* real = value->real()) {
        // The largest int64_t, 2^63 - 1, has no exact double, so the bound is 2^63 itself and is
        // excluded: casting a real outside the integer's range is undefined.
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (std::isfinite(*real) && *real > -limit && *real < limit) return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

// Driver counters never go below 0; a negative or unreadable value counts as none.
std::uint64_t counterValue(const PropValue* value) {
    if (value == nullptr) return 0;
    if (const auto* integer = value->integer()) return *integer < 0 ? 0 : static_cast<std::uint64_t>(*integer);
    if (const auto* real = value->real()) {
        constexpr double limit = 18446744073709551616.0;  // 2^64
        // NaN and infinities must go before the comparison and cast below. A real of 12.9 then
        // gives 12, and 1e20 gives the largest uint64_t instead of an undefined cast.
        if (!std::isfinite(*real) || *real <= 0) return 0;
        return *real >= limit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(*real);
    }
    return 0;
}

// An absent or non-numeric port counter reads as 0; a negative integer is passed on as it stands,
// unlike in counterValue.
std::int64_t portCounter(const PropDictionary& statistics, const std::string& key) {
    return integerValue(find(statistics, key)).value_or(0);
}

// The first of the two keys that holds text, trimmed; empty when neither does.
std::string textOf(const PropDictionary& properties, const std::string& key, const std::string& fallbackKey) {
    for (const auto* candidate : {&key, &fallbackKey}) {
        const auto* value = find(properties, *candidate);
        // Blank text still counts as text: it is returned as an empty string and the second key is
        // not asked.
        if (value != nullptr && value->text() != nullptr) return host::trimmingWhitespaceAndNewlines(*value->text());
    }
    return {};
}

}  // namespace

KernelDriverTelemetryReader::KernelDriverTelemetryReader() : KernelDriverTelemetryReader(host::readIORegistry) {}

// An empty alias source is replaced here because calling an empty std::function throws. The
// default one builds the alias table when it is called, not at construction.
KernelDriverTelemetryReader::KernelDriverTelemetryReader(RegistrySource registry,
                                                         std::optional<std::filesystem::path> logTool,
                                                         AliasSource aliases)
    : registry_(std::move(registry)),
      logTool_(std::move(logTool)),
      aliases_(aliases ? std::move(aliases) : AliasSource([] { return host::makeDiskAliases()->table(); })) {}

KernelDriverTelemetryReader::DriverAndBridgeTelemetry KernelDriverTelemetryReader::readAllDriverAndBridgeTelemetry()
    const {
    DriverAndBridgeTelemetry telemetry;
    const auto registry = registry_();
    for (const auto driver : registry.matchingClass("IOBlockStorageDriver")) {
        const auto bsdName = findWholeDiskBSDName(registry, driver);
        // Without a whole-disk name there is no key to store a record under, so the driver is
        // passed over.
        if (!bsdName) continue;
        if (const auto* stats = registry.property(driver, "Statistics"); stats != nullptr && stats->dictionary()) {
            // Should two drivers give the same disk name, the later one's record replaces the
            // earlier one's.
            telemetry.drivers.insert_or_assign(*bsdName, parseDriverStatistics(*bsdName, *stats->dictionary()));
        }
        if (auto bridge = inspectUSBAncestry(registry, driver)) {
            telemetry.usbBridges.insert_or_assign(*bsdName, std::move(*bridge));
        }
    }
    return telemetry;
}

KernelDriverTelemetry KernelDriverTelemetryReader::parseDriverStatistics(std::string bsdName,
                                                                         const host::PropDictionary& stats) {
    const auto read = [&](const char* key) { return counterValue(find(stats, key)); };
    // A driver that keeps none of the four leaves them all out, rather than report zeros it never counted.
    bool reported = false;
    // The presence of a key decides, not its value: a driver with only "Errors (Read)" at 0 counts
    // as reporting, and its other three counters read 0.
    for (const char* key : {"Errors (Read)", "Errors (Write)", "Retries (Read)", "Retries (Write)"}) {
        reported = reported || stats.contains(key);
    }
    return KernelDriverTelemetry{
        .bsdName = std::move(bsdName),
        .readOperations = read("Operations (Read)"),
        .writeOperations = read("Operations (Write)"),
        .sessionBytesRead = read("Bytes (Read)"),
        .sessionBytesWritten = read("Bytes (Write)"),
        .readErrors = read("Errors (Read)"),
        .writeErrors = read("Errors (Write)"),
        .readRetries = read("Retries (Read)"),
        .writeRetries = read("Retries (Write)"),
        .totalReadTimeNs = read("Total Time (Read)"),
        .totalWriteTimeNs = read("Total Time (Write)"),
        .errorCountersReported = reported,
    };
}

// Both scales share one table, shifted by one: a "Device Speed" of 3 and a "USBSpeed" of 4 both
// give superSpeed5G. A negative first value falls through to the second, and a second value below
// 1 gives unknown.
USBLinkSpeedTier KernelDriverTelemetryReader::mapUSBSpeed(std::optional<std::int64_t> deviceSpeed,
                                                          std::optional<std::int64_t> usbSpeed) {
    static constexpr USBLinkSpeedTier tiers[] = {
        USBLinkSpeedTier::lowSpeed,     USBLinkSpeedTier::fullSpeed,     USBLinkSpeedTier::highSpeedUSB2,
        USBLinkSpeedTier::superSpeed5G, USBLinkSpeedTier::superSpeed10G, USBLinkSpeedTier::superSpeed20G,
        USBLinkSpeedTier::usb4OrTB,
    };
    // Speeds beyond the table take its last tier, so a "Device Speed" of 9 is cut to index 6
    // rather than read past the end.
    constexpr std::int64_t fastest = std::size(tiers) - 1;
    if (deviceSpeed && *deviceSpeed >= 0) return tiers[std::min(*deviceSpeed, fastest)];
    if (usbSpeed && *usbSpeed >= 1) return tiers[std::min(*usbSpeed - 1, fastest)];
    return USBLinkSpeedTier::unknown;
}

KernelDriverTelemetryReader::USBPortFacts KernelDriverTelemetryReader::parseUSBPortProperties(
    const host::PropDictionary& port) {
    // Used when the port has no statistics dictionary, so that each counter reads 0. It is static
    // because the reference below needs an object to bind to without copying a dictionary.
    static const PropDictionary none;
    const auto* recorded = find(port, "port-statistics");
    const auto& statistics = recorded != nullptr && recorded->dictionary() ? *recorded->dictionary() : none;
    return {
        .currentLimitMA = integerValue(find(port, "kUSBWakePortCurrentLimit")),
        .overCurrent = portCounter(statistics, "kPortStatOverCurrentCount"),
        .enumFailures = portCounter(statistics, "kPortStatEnumerationFailureCount"),
        .addrFailures = portCounter(statistics, "kPortStatAddressFailureCount"),
        .eof2Violations = portCounter(statistics, "kPortStatEOF2ViolationCount"),
        .connectCount = portCounter(statistics, "kPortStatConnectCount"),
    };
}

// Climbs from the disk's driver parent by parent to the nearest USB device, then reads the bridge
// from that device and the port facts from the entry above it.
std::optional<USBBridgeTelemetry> KernelDriverTelemetryReader::inspectUSBAncestry(const host::IORegistry& registry,
                                                                                  EntryID driver) {
    bool isUAS = false;
    std::optional<EntryID> usbDevice;
    EntryID current = driver;
    for (int step = 0; step < kMaxAncestors && !usbDevice; ++step) {
        const auto parent = registry.parent(current);
        // The top of the registry was reached without a USB device, so the disk sits behind no
        // bridge.
        if (!parent) return std::nullopt;
        const auto& className = registry.entry(*parent).className;
        // The transport shows only in the class names passed on the way up, so it must be noted
        // during the climb; the USB device's own class is tested too.
        if (className.find("UAS") != std::string::npos) isUAS = true;
        if (className == "IOUSBHostDevice" || className == "AppleUSBDevice") usbDevice = parent;
        current = *parent;
    }
    if (!usbDevice) return std::nullopt;

    const auto& device = registry.entry(*usbDevice).properties;
    USBBridgeTelemetry bridge;
    // Identifiers are 16-bit; a wider number keeps its low bits.
    bridge.vendorID = static_cast<std::uint16_t>(integerValue(find(device, "idVendor")).value_or(0));
    bridge.productID = static_cast<std::uint16_t>(integerValue(find(device, "idProduct")).value_or(0));
    bridge.vendorName = textOf(device, "USB Vendor Name", "kUSBVendorString");
    bridge.productName = textOf(device, "USB Product Name", "kUSBProductString");
    bridge.serialNumber = textOf(device, "kUSBSerialNumberString", "USB Serial Number");
    // This needs both identifiers and the vendor name, so it comes after they are filled in.
    bridge.bridgeChipsetGuess = identifyUSBBridgeChipset(bridge.vendorID, bridge.productID, bridge.vendorName);
    bridge.linkSpeed =
        mapUSBSpeed(integerValue(find(device, "Device Speed")), integerValue(find(device, "USBSpeed")));
    bridge.isUASP = isUAS;

    // The direct parent is read as the port. If it lacks the port properties, the limit stays
    // empty and the counters are 0.
    if (const auto port = registry.parent(*usbDevice)) {
        const auto facts = parseUSBPortProperties(registry.entry(*port).properties);
        bridge.portCurrentLimitMA = facts.currentLimitMA;
        bridge.portOverCurrentCount = facts.overCurrent;
        bridge.portEnumerationFailures = facts.enumFailures;
        bridge.portAddressFailures = facts.addrFailures;
        bridge.portEOF2Violations = facts.eof2Violations;
        bridge.portConnectCount = facts.connectCount;
    }
    return bridge;
}

}  // namespace drevon
