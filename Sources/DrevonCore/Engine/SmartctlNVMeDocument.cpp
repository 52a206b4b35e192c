/*
 * Converts smartctl's JSON for an NVMe drive into telemetry and then into a scored report. The
 * health log is the core: a few of its fields are required, and without them there is no telemetry
 * and no report, while the others fall back to 0 or an empty value. Scoring itself is left to
 * SmartDiagnosticsEngine, which gets the disk as the document describes it, the telemetry, the
 * overall verdict and the TRIM state.
 */
#include "DrevonCore/Engine/SmartctlNVMeDocument.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/SmartctlJsonFields.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {
namespace {

using host::Json;
using namespace smartctljson;

constexpr std::string_view kLogKey = "nvme_smart_health_information_log";

// Data units are thousands of 512-byte blocks.
constexpr double kBytesPerDataUnit = 512000.0;

// A missing counter and a real zero look the same after this, so the required media error count is
// read with readCounter instead.
std::uint64_t counterOr0(const Json& log, std::string_view key) { return readCounter(log, key).value_or(0); }

// The log's 32-bit fields; a larger number reads as the largest the field holds.
std::uint32_t narrowCounterOr0(const Json& log, std::string_view key) {
    // Capping before the cast matters: 4,294,967,296 would otherwise be cut to 0.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(counterOr0(log, key), std::numeric_limits<std::uint32_t>::max()));
}

std::vector<std::int64_t> sensorCelsius(const Json& log) {
    std::vector<std::int64_t> sensors;
    const auto& list = child(log, "temperature_sensors");
    if (!list.is_array()) return sensors;
    for (const auto& sensor : list) {
        // Entries that are not whole numbers are dropped and later ones move up, so an index here
        // need not match the position in the log.
        if (sensor.is_number_integer()) sensors.push_back(sensor.get<std::int64_t>());
    }
    return sensors;
}

}  // namespace

bool isSmartctlNVMeDocument(const Json& document) {
    const auto* log = member(document, kLogKey);
    return log != nullptr && log->is_object();
}

std::optional<NVMeExtendedTelemetry> nvmeTelemetryFromSmartctl(const Json& document,
                                                               const ferrow::PhysicalDiskInfo& disk) {
    const auto& log = child(document, kLogKey);
    // These five are kept optional so that the test below can tell a missing field from a zero.
    const auto warning = readInteger(log, "critical_warning");
    const auto spare = readInteger(log, "available_spare");
    const auto spareThreshold = readInteger(log, "available_spare_threshold");
    const auto used = readInteger(log, "percentage_used");
    const auto mediaErrors = readCounter(log, "media_errors");
    // The tests on the optionals ask for presence, not value, so a spare of 0 is accepted. The
    // warning must fit one byte, because the cast below would turn 256 into 0 and lose it.
    if (!warning || *warning < 0 || *warning > 0xFF || !spare || !spareThreshold || !used || !mediaErrors) {
        return std::nullopt;
    }
    // Data units are multiplied as doubles, since the product could exceed 64 bits; 2,000 units
    // give 1,024,000,000 bytes. A missing temperature becomes 0.
    return NVMeExtendedTelemetry(
        disk.id, disk.id, readText(document, "model_name").value_or(disk.displayTitle()),
        readText(document, "serial_number").value_or(""), readText(document, "firmware_version").value_or(""),
        NVMeCriticalWarningFlags{static_cast<std::uint8_t>(*warning)}, readInteger(log, "temperature").value_or(0),
        sensorCelsius(log), *spare, *spareThreshold, *used,
        static_cast<double>(counterOr0(log, "data_units_read")) * kBytesPerDataUnit,
        static_cast<double>(counterOr0(log, "data_units_written")) * kBytesPerDataUnit, counterOr0(log, "host_reads"),
        counterOr0(log, "host_writes"), counterOr0(log, "controller_busy_time"), counterOr0(log, "power_cycles"),
        counterOr0(log, "power_on_hours"), counterOr0(log, "unsafe_shutdowns"), *mediaErrors,
        counterOr0(log, "num_err_log_entries"), narrowCounterOr0(log, "warning_temp_time"),
        narrowCounterOr0(log, "critical_comp_time"), narrowCounterOr0(log, "thermal_temp1_transition_count"),
        narrowCounterOr0(log, "thermal_temp2_transition_count"), std::chrono::system_clock::now());
}

std::optional<DriveDiagnosticReport> scoreSmartctlNVMeDocument(const Json& document,
                                                               const ferrow::PhysicalDiskInfo& disk,
                                                               const SmartMonitorSettings& settings) {
    const auto nvme = nvmeTelemetryFromSmartctl(document, disk);
    if (!nvme) return std::nullopt;
    // Only an explicit false counts as failed. An absent verdict does not equal false, so it is
    // passed on as "PASSED".
    const bool failed = readBool(child(document, "smart_status"), "passed") == false;
    auto report = SmartDiagnosticsEngine::evaluateNVMeReport(diskAsReported(disk, document, failed), *nvme,
                                                             failed ? "FAILED" : "PASSED",
                                                             readBool(child(document, "trim"), "supported"), settings);
    // Set after scoring, so the report names this document as its source whatever the evaluation
    // filled in.
    report.smartSource = SmartTelemetrySource::smartctlJSON;
    return report;
}

}  // namespace drevon
