// Scoring of an ATA S.M.A.R.T. reading in smartctl's JSON shape (from smartctl itself or built from
// the native pages): one explained row per attribute, the alerts, the scores and the advice.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/ATASmartAlertTexts.hpp"
#include "DrevonCore/Engine/ATASmartKnowledgeBase.hpp"
#include "DrevonCore/Engine/PackedRawValues.hpp"
#include "DrevonCore/Engine/ScoringMath.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/SmartctlJsonFields.hpp"
#include "DrevonCore/Engine/SmartctlNVMeDocument.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {
namespace {

using host::Json;
using namespace smartctljson;
using Severity = SmartAttributeSeverity;

// The table counts as empty unless it is an array of objects only.
std::vector<const Json*> attributeEntries(const Json& document) {
    const auto& table = child(child(document, "ata_smart_attributes"), "table");
    std::vector<const Json*> entries;
    if (!table.is_array()) return entries;
    for (const auto& entry : table) {
        if (!entry.is_object()) return {};
        entries.push_back(&entry);
    }
    return entries;
}

struct AttributeEntry {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> worst;
    std::optional<std::int64_t> thresh;
    bool prefailure = false;
    std::uint64_t raw = 0;
    std::string rawString;

    static std::optional<AttributeEntry> read(const Json& entry, std::string_view modelName) {
        const auto id = readInteger(entry, "id");
        if (!id) return std::nullopt;
        AttributeEntry attribute;
        attribute.id = *id;
        attribute.name = readText(entry, "name").value_or(fmt::format("Attribute_{}", *id));
        attribute.value = readInteger(entry, "value");
        attribute.worst = readInteger(entry, "worst");
        attribute.thresh = readInteger(entry, "thresh");
        attribute.prefailure = readBool(child(entry, "flags"), "prefailure").value_or(false);
        const auto& raw = child(entry, "raw");
        attribute.raw = readCounter(raw, "value").value_or(0);
        // smartctl prints the packed forms it knows decoded; a raw value left whole (as the native
        // pages give it, or an older smartctl) is decoded here, so each route shows the same count.
        const auto text = readText(raw, "string");
        attribute.rawString =
            text && *text != std::to_string(attribute.raw) ? *text : packedRawText(attribute.id, attribute.raw, modelName);
        return attribute;
    }

    // A threshold of 0 means the vendor set none.
    bool isFailing() const { return value && thresh && *thresh > 0 && *value <= *thresh; }
};

// What the attributes add up to while the document is read.
struct Findings {
    std::optional<bool> passed;
    std::uint64_t pending = 0;
    std::uint64_t uncorrectable = 0;
    std::uint64_t reallocated = 0;
    std::uint64_t spinRetries = 0;
    std::uint64_t crcErrors = 0;
    std::optional<std::int64_t> wearPercent;
    bool wearSeen = false;
    std::optional<std::int64_t> temperature;
    std::optional<std::uint64_t> powerOnHours;
    std::optional<std::uint64_t> powerCycles;
    std::optional<double> bytesWritten;
    std::optional<double> bytesRead;
};

// Applies one attribute of the drive named `modelName` to the findings and returns the severity of its row.
Severity applyAttribute(const AttributeEntry& entry, std::string_view modelName, const SmartMonitorSettings& settings,
                        Findings& findings) {
    const bool failing = entry.isFailing();
    const Severity base = failing ? Severity::critical : Severity::ok;
    const Severity raised = failing ? Severity::critical : Severity::warning;
    const auto raw = entry.raw;
    if (isWearIndicator(entry.id, modelName)) {
        // The normalized value is the life left in percent; a value outside 0…100 is not one.
        if (!entry.value || *entry.value < 0 || *entry.value > 100) return base;
        const auto lifeLeft = *entry.value;
        findings.wearPercent = 100 - lifeLeft;
        findings.wearSeen = true;
        if (lifeLeft < 11) return Severity::critical;
        return lifeLeft <= 25 ? raised : base;
    }
    switch (entry.id) {
        case 5: {
            const auto count = packedRawCount(entry.id, raw, modelName);
            findings.reallocated = count;
            if (count > 49) return Severity::critical;
            return count > 0 ? raised : base;
        }
        case 9:
            if (!findings.powerOnHours) findings.powerOnHours = packedRawCount(entry.id, raw, modelName);
            return base;
        case 10:
            findings.spinRetries = raw;
            return raw != 0 ? Severity::critical : base;
        case 12:
            if (!findings.powerCycles) findings.powerCycles = raw;
            return base;
        case 187:
        case 198:
            findings.uncorrectable = host::saturatingAdd(findings.uncorrectable, raw);
            return raw != 0 ? Severity::critical : base;
        case 190:
        case 194: {
            // Vendors pack minimum and maximum into the higher bytes; the current reading is the low byte.
            const auto celsius = static_cast<std::int64_t>(raw & 0xFF);
            if (celsius < 6 || celsius > 109) return base;
            if (!findings.temperature) findings.temperature = celsius;
            if (celsius >= settings.tempCriticalCelsius) return Severity::critical;
            return celsius >= settings.tempWarningCelsius ? raised : base;
        }
        case 196:
            // Events are remapping attempts, most of them without a sector lost; the verdict judges
            // the remapped sectors themselves (ID 5), so the events alone never outrank a warning.
            return packedRawCount(entry.id, raw, modelName) > 0 ? raised : base;
        case 197:
            findings.pending = raw;
            return raw != 0 ? Severity::critical : base;
        case 199:
            findings.crcErrors = raw;
            if (raw == 0) return base;
            return failing ? Severity::critical : Severity::advisory;
        case 241:
            findings.bytesWritten = static_cast<double>(raw) * 512.0;
            return base;
        case 242:
            findings.bytesRead = static_cast<double>(raw) * 512.0;
            return base;
        default:
            return base;
    }
}

struct Verdict {
    std::int64_t health = 100;
    std::int64_t performance = 100;
    std::vector<FailurePredictionAlert> alerts;
};

// The alerts are about the drive `driveID`.
Verdict overallVerdict(const Findings& findings, const SmartMonitorSettings& settings, const std::string& driveID) {
    using namespace atatexts;
    Verdict verdict;
    auto& h = verdict.health;
    auto& p = verdict.performance;
    auto& alerts = verdict.alerts;

    if (findings.passed == false) {
        alerts.push_back(makeAlert(smartFailed, driveID, Severity::critical, true));
        h = 15;
        p = 65;
    }
    if (const auto n = findings.pending; n > 0) {
        p -= 25;
        h -= scoring::cappedPenalty(n, 4, 20, 55);
        alerts.push_back(makeAlert(pendingSectors, driveID, Severity::critical, true, fmt::arg("n", n)));
    }
    if (const auto n = findings.uncorrectable; n > 0) {
        p -= 20;
        h -= scoring::cappedPenalty(n, 5, 20, 50);
        alerts.push_back(makeAlert(uncorrectable, driveID, Severity::critical, true, fmt::arg("n", n)));
    }
    if (const auto n = findings.reallocated; n > 0) {
        p -= scoring::cappedPenalty(n, 1, 0, 25);
        h -= scoring::cappedPenalty(n, 2, 10, 45);
        const bool many = n > 19;
        alerts.push_back(
            makeAlert(reallocated, driveID, many ? Severity::critical : Severity::warning, many, fmt::arg("n", n)));
    }
    if (const auto n = findings.spinRetries; n > 0) {
        h -= 30;
        alerts.push_back(makeAlert(spinRetry, driveID, Severity::critical, true, fmt::arg("n", n)));
    }
    if (const auto n = findings.crcErrors; n > 0) {
        alerts.push_back(makeAlert(crcCable, driveID, Severity::advisory, false, fmt::arg("n", n)));
    }
    if (findings.wearSeen && findings.wearPercent) h = std::min(h, 100 - *findings.wearPercent);
    if (findings.temperature && *findings.temperature >= settings.tempCriticalCelsius) {
        h -= 10;
        p -= 15;
    }
    h = std::max<std::int64_t>(h, 0);
    p = std::max<std::int64_t>(p, 10);
    return verdict;
}

// Most serious first; within a severity by attribute number, keeping the document's order on ties.
void sortRows(std::vector<SmartAttributeItem>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const SmartAttributeItem& a, const SmartAttributeItem& b) {
        if (a.severity != b.severity) return a.severity > b.severity;
        return a.attributeID.value_or(999) < b.attributeID.value_or(999);
    });
}

DriveMediumKind mediumKind(const Json& document, const Findings& findings, const ferrow::PhysicalDiskInfo& disk,
                           std::optional<DriveMediumKind> registryMedium) {
    if (const auto rotation = readInteger(document, "rotation_rate")) {
        return *rotation != 0 ? DriveMediumKind::hdd : DriveMediumKind::sataSSD;
    }
    if (findings.wearSeen) return DriveMediumKind::sataSSD;
    // Bridges that hide the rotation rate are far more often in front of spinning disks, and what a
    // bridge reports about its medium is not to be trusted.
    if (disk.busProtocol == ferrow::DiskBusProtocol::usb) return DriveMediumKind::hdd;
    // Native pages never carry a rotation rate; a disk on the native bus knows whether it spins.
    return registryMedium.value_or(DriveMediumKind::sataSSD);
}

}  // namespace

std::optional<DriveDiagnosticReport> SmartDiagnosticsEngine::parseSmartctlJSON(
    const std::vector<std::uint8_t>& data, const ferrow::PhysicalDiskInfo& disk, const SmartMonitorSettings& settings,
    std::optional<DriveMediumKind> registryMedium) {
    Json document;
    try {
        document = host::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const host::JsonDecodeError&) {
        return std::nullopt;
    }
    if (!document.is_object()) return std::nullopt;
    if (isSmartctlNVMeDocument(document)) return scoreSmartctlNVMeDocument(document, disk, settings);

    Findings findings;
    findings.passed = readBool(child(document, "smart_status"), "passed");
    const auto entries = attributeEntries(document);
    if (entries.empty() && !findings.passed) return std::nullopt;

    findings.temperature = readInteger(child(document, "temperature"), "current");
    findings.powerOnHours = readCounter(child(document, "power_on_time"), "hours");
    findings.powerCycles = readCounter(document, "power_cycle_count");
    const bool failed = findings.passed == false;
    auto reportedDisk = diskAsReported(disk, document, failed);

    std::vector<SmartAttributeItem> rows;
    for (const auto* json : entries) {
        const auto entry = AttributeEntry::read(*json, reportedDisk.deviceModel);
        if (!entry) continue;
        const auto severity = applyAttribute(*entry, reportedDisk.deviceModel, settings, findings);
        const auto meta = ataAttributeKnowledge(entry->id, entry->name, reportedDisk.deviceModel);
        rows.push_back({fmt::format("ata-{}", entry->id), entry->id, fmt::format("ID {:03d}", entry->id), meta.nameEN,
                        meta.nameTR, meta.category, entry->raw, entry->rawString, entry->value, entry->worst,
                        entry->thresh, entry->prefailure, severity, meta.explanationEN, meta.explanationTR,
                        meta.remediationEN, meta.remediationTR});
    }
    sortRows(rows);

    auto verdict = overallVerdict(findings, settings, disk.id);
    std::vector<std::string> adviceEN;
    std::vector<std::string> adviceTR;
    for (const auto& alert : verdict.alerts) {
        adviceEN.push_back(alert.actionEN);
        adviceTR.push_back(alert.actionTR);
    }
    if (verdict.alerts.empty()) {
        // A row flagged without an alert of its own (a warm drive, remapping events, a wearing
        // SSD) is named with its remedy: only a table with nothing flagged is all normal.
        for (const auto& row : rows) {
            if (row.severity < Severity::warning) continue;
            adviceEN.push_back(fmt::format("{} {}: {}", row.code, row.nameEN, row.remediationEN));
            adviceTR.push_back(fmt::format("{} {}: {}", row.code, row.nameTR, row.remediationTR));
        }
        if (adviceEN.empty()) {
            adviceEN.emplace_back(atatexts::allNormalAdviceEN);
            adviceTR.emplace_back(atatexts::allNormalAdviceTR);
        }
    }
    const auto lifespan = estimateRemainingLifespan(findings.wearPercent, findings.powerOnHours, findings.bytesWritten);

    DriveDiagnosticReport report;
    report.id = disk.id;
    report.physicalDisk = std::move(reportedDisk);
    report.mediumKind = mediumKind(document, findings, disk, registryMedium);
    report.firmwareRevision = readText(document, "firmware_version").value_or("");
    report.serialNumber = readText(document, "serial_number").value_or("");
    report.trimSupported = readBool(child(document, "trim"), "supported");
    report.smartSource = SmartTelemetrySource::smartctlJSON;
    report.smartStatusRaw = failed ? "FAILED" : "PASSED";
    report.healthScore = verdict.health;
    report.performanceScore = verdict.performance;
    report.healthGrade = driveHealthGradeFrom(verdict.health);
    report.temperatureCelsius = findings.temperature;
    report.wearPercent = findings.wearPercent;
    report.totalBytesWritten = findings.bytesWritten;
    report.totalBytesRead = findings.bytesRead;
    report.powerOnHours = findings.powerOnHours;
    report.powerCycles = findings.powerCycles;
    report.mediaAndBadSectorCount =
        host::saturatingAdd(host::saturatingAdd(findings.pending, findings.uncorrectable), findings.reallocated);
    report.pendingSectorCount = findings.pending;
    report.reallocatedSectorCount = findings.reallocated;
    report.crcInterfaceErrorCount = findings.crcErrors;
    report.estimatedRemainingDays = lifespan.remainingDays;
    report.estimatedDailyWriteGB = lifespan.dailyWriteGB;
    report.attributes = std::move(rows);
    report.earlyFailureWarnings = std::move(verdict.alerts);
    report.recommendationsEN = std::move(adviceEN);
    report.recommendationsTR = std::move(adviceTR);
    report.sampledAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
