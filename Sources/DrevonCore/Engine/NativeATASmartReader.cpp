/*
 * Reads the raw SMART pages of ATA disks and turns them into diagnostic reports in two separate
 * steps. The first walks the registry and collects one snapshot per whole disk; the second
 * rebuilds a snapshot's bytes as a JSON document in smartctl's shape and hands it to
 * SmartDiagnosticsEngine. Native readings are thus judged by the same rules as smartctl output,
 * and only the source, status and time are set afterwards.
 */
#include "DrevonCore/Engine/NativeATASmartReader.hpp"

#include <chrono>
#include <string_view>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

namespace {

using host::Json;

// Both pages hold 30 twelve-byte entries after a two-byte revision; the rest of the page is not read.
constexpr std::size_t kEntryCount = 30;
// In the data page, byte 0 of an entry is the id, 1 the low flag byte, 3 the current value, 4 the
// worst and 5 to 10 the raw value. In the threshold page, byte 1 is the threshold.
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kEntriesEnd = 2 + kEntryCount * kEntrySize;  // 362

// Does no bounds check: callers must have checked the page against kEntriesEnd and keep the index
// below kEntryCount.
const std::uint8_t* entryAt(const std::vector<std::uint8_t>& page, std::size_t index) {
    return page.data() + 2 + index * kEntrySize;
}

// The six bytes are little-endian, so the loop starts at the highest, entry[10]. Bytes 10 27 00 00
// 00 00 in hex give 0x2710, which is 10000.
std::uint64_t rawValue48(const std::uint8_t* entry) {
    std::uint64_t value = 0;
    for (int byte = 5; byte >= 0; --byte) value = value << 8 | entry[5 + byte];
    return value;
}

// A short page yields an empty map, and the attributes then get threshold 0. Id 0 marks an unused
// slot; if an id occurs twice, the later entry wins.
std::map<std::uint8_t, std::uint8_t> thresholdMap(const std::vector<std::uint8_t>& page) {
    std::map<std::uint8_t, std::uint8_t> thresholds;
    if (page.size() < kEntriesEnd) return thresholds;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const auto* entry = entryAt(page, i);
        if (entry[0] != 0) thresholds[entry[0]] = entry[1];
    }
    return thresholds;
}

// Keeps the page's order and skips unused slots. Bit 0 of the flags marks a pre-failure attribute:
// 0x33 sets it, 0x32 does not.
Json attributeTable(const std::vector<std::uint8_t>& data, const std::map<std::uint8_t, std::uint8_t>& thresholds) {
    Json table = Json::array();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const auto* entry = entryAt(data, i);
        const std::uint8_t id = entry[0];
        if (id == 0) continue;
        const auto threshold = thresholds.find(id);
        const auto raw = rawValue48(entry);
        table.push_back({
            {"id", id},
            {"name", "ATA_Attr_" + std::to_string(id)},
            {"value", entry[3]},
            {"worst", entry[4]},
            {"thresh", threshold == thresholds.end() ? 0 : threshold->second},
            {"flags", {{"prefailure", (entry[1] & 0x01) != 0}}},
            {"raw", {{"value", raw}, {"string", std::to_string(raw)}}},
        });
    }
    return table;
}

}  // namespace

NativeATASmartReader::NativeATASmartReader()
    : NativeATASmartReader(host::readIORegistry, [] { return host::makeAtaSmartClient(); }) {}

NativeATASmartReader::NativeATASmartReader(RegistrySource registry, ClientSource client)
    : registry_(std::move(registry)), client_(std::move(client)) {}

std::map<std::string, NativeATASmartReader::RawATASmartSnapshot> NativeATASmartReader::readAllATASmartSnapshots()
    const {
    std::map<std::string, RawATASmartSnapshot> snapshots;
    const auto registry = registry_();
    const auto client = client_();
    if (!client) return snapshots;
    // A disk that cannot be named, opened or read is skipped, and the loop goes on with the
    // others.
    for (const auto service : registry.matchingProperty("SMART Capable", true)) {
        auto bsdName = findWholeDiskBSDName(registry, service);
        if (!bsdName) continue;
        const auto device = client->open(registry.entry(service));
        if (!device) continue;
        device->enableOperations(true);
        // A status that cannot be obtained is recorded as not exceeded.
        const bool thresholdExceeded = device->returnStatus().value_or(false);
        host::SmartPage data{};
        if (!device->readData(data)) continue;
        host::SmartPage thresholds{};
        // Missing thresholds do not cost the disk its snapshot: a zeroed page has only unused
        // slots, so thresholdMap finds nothing in it.
        if (!device->readThresholds(thresholds)) thresholds.fill(0);
        snapshots.insert_or_assign(*bsdName, RawATASmartSnapshot{*bsdName, {data.begin(), data.end()},
                                                                 {thresholds.begin(), thresholds.end()},
                                                                 thresholdExceeded});
    }
    return snapshots;
}

std::optional<DriveDiagnosticReport> NativeATASmartReader::parseATASmartBinary(
    const std::vector<std::uint8_t>& dataBytes, const std::vector<std::uint8_t>& thresholdBytes, bool thresholdExceeded,
    const ferrow::PhysicalDiskInfo& disk, const SmartMonitorSettings& settings,
    std::optional<DriveMediumKind> registryMedium) {
    // This check covers the unchecked reads in attributeTable; the threshold page has its own in
    // thresholdMap.
    if (dataBytes.size() < kEntriesEnd) return std::nullopt;
    auto table = attributeTable(dataBytes, thresholdMap(thresholdBytes));
    if (table.empty()) return std::nullopt;

    const Json document = {
        {"model_name", disk.displayTitle()},
        {"smart_status", {{"passed", !thresholdExceeded}}},
        {"ata_smart_attributes", {{"table", std::move(table)}}},
    };
    std::string text;
    // The disk's title is the one string here not built by this code, and text that cannot be
    // encoded ends in no report instead of an exception.
    try {
        text = host::serializeJson(document, host::JsonStyle::compact);
    } catch (const host::JsonEncodeError&) {
        return std::nullopt;
    }
    auto report = SmartDiagnosticsEngine::parseSmartctlJSON({text.begin(), text.end()}, disk, settings, registryMedium);
    if (!report) return std::nullopt;
    // Set after parsing because the engine was given a document in smartctl's form, while the
    // readings came from the native client.
    report->smartSource = SmartTelemetrySource::nativeIOKitATA;
    report->smartStatusRaw = thresholdExceeded ? "FAILED" : "PASSED";
    report->sampledAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
