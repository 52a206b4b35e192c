/*
 * Turns what the host reports about a drive into plain records, gives them short labels, and
 * measures how far a drive has moved from a saved state. On the hardware side, parse reads a
 * loosely typed dictionary through forgiving helpers, and the label methods then work from the
 * stored fields. On the baseline side, capture freezes a report under a stable key, compare later
 * sets a newer report against it, and the two predicates judge the resulting numbers. The records
 * that go to JSON use one member template for both directions.
 */
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

// Compares case as it stands, so callers lower the text first and the rule tables hold lower-case
// words. An empty word would match every text.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// ---- Reading the characteristics dictionary: a value of an unexpected kind counts as missing ----

std::string textOf(const host::PropDictionary& dictionary, const std::string& key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || !it->second.text()) return {};
    // Trimming makes a value of nothing but blanks equal to a missing one, which parse counts on
    // when it asks whether a vendor or marketing name is present.
    return host::trimmingWhitespaceAndNewlines(*it->second.text());
}

// A number object: integers as they are, reals toward zero, Booleans as 0 or 1.
std::optional<std::int64_t> numberValue(const host::PropValue& value) {
    if (const auto* integer = value.integer()) return *integer;
    if (const auto* boolean = value.boolean()) return *boolean ? 1 : 0;
    if (const auto* real = value.real()) {
        // NaN still counts as a number here, with the value 0, so it does not make dieTotalOf
        // discard its whole list as a text element would.
        if (std::isnan(*real)) return 0;
        constexpr double limit = 9223372036854775808.0;  // 2^63
        // Converting a real outside the integer's range is undefined, so both ends are cut off
        // before the cast. 2^63 is one past the largest integer and needs >=, while -2^63 itself
        // still fits and passes the second test.
        if (*real >= limit) return std::numeric_limits<std::int64_t>::max();
        if (*real < -limit) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    return std::nullopt;
}

std::int64_t numberOf(const host::PropDictionary& dictionary, const std::string& key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return 0;
    return numberValue(it->second).value_or(0);
}

// The dies of every channel, only when the list holds numbers and nothing else.
std::int64_t dieTotalOf(const host::PropDictionary& dictionary) {
    const auto it = dictionary.find("dies-per-bus");
    if (it == dictionary.end() || !it->second.array()) return 0;
    std::int64_t total = 0;
    for (const auto& element : *it->second.array()) {
        const auto count = numberValue(element);
        // One element that is no number voids the sum, since a partial total would pass for the
        // real one: 8, 8 and a text give 0, not 16.
        if (!count) return 0;
        total = host::saturatingAdd(total, *count);
    }
    return total;
}

struct VendorRule {
    std::string_view word;
    std::string_view name;
};
// First match wins: a vendor text naming both Toshiba and Kioxia is Kioxia.
constexpr VendorRule vendorRules[] = {
    {"hynix", "SK Hynix"}, {"kioxia", "Kioxia"},       {"toshiba", "Toshiba / Kioxia"}, {"samsung", "Samsung"},
    {"sandisk", "SanDisk / WD"}, {"wd", "SanDisk / WD"}, {"micron", "Micron"},
};

struct SchemeRule {
    std::string_view word;
    std::string_view label;
};
constexpr SchemeRule schemeRules[] = {
    {"guid", "GPT"}, {"fdisk", "MBR"}, {"mbr", "MBR"}, {"apple_partition", "APM"}};

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void nandMembers(Coder&& coder, Record& v) {
    // Each call takes a key and a field and returns something callable again, which lets the list
    // chain. The quoted keys are the JSON names: a field can be renamed freely, but changing a key
    // changes the stored form.
    coder("controllerClass", v.controllerClass)("nandVendor", v.nandVendor)("nandMarketingName", v.nandMarketingName)(
        "bitsPerCell", v.bitsPerCell)("chipID", v.chipID)("mspFirmwareVersion", v.mspFirmwareVersion)(
        "channelCount", v.channelCount)("totalDieCount", v.totalDieCount)("pageSizeBytes", v.pageSizeBytes)(
        "preferredIOSizeBytes", v.preferredIOSizeBytes)("pagesPerBlockSLC", v.pagesPerBlockSLC)(
        "pagesPerBlockMLC", v.pagesPerBlockMLC)("hardwareEncryption", v.hardwareEncryption)(
        "eolBlockBudget", v.eolBlockBudget);
}

template <class Coder, class Record>
void capabilityMembers(Coder&& coder, Record& v) {
    coder("physicalBlockSizeBytes", v.physicalBlockSizeBytes)("logicalBlockSizeBytes", v.logicalBlockSizeBytes)(
        "partitionScheme", v.partitionScheme)("interconnect", v.interconnect)("nvmeRevision", v.nvmeRevision)(
        "supportsUnmapTrim", v.supportsUnmapTrim)("supportsQueuedFlush", v.supportsQueuedFlush)(
        "supportsWriteBarrier", v.supportsWriteBarrier)("supportsIOPriority", v.supportsIOPriority)(
        "isWritable", v.isWritable)("nandArchitecture", v.nandArchitecture);
}

template <class Coder, class Record>
void snapshotMembers(Coder&& coder, Record& v) {
    coder("driveKey", v.driveKey)("diskID", v.diskID)("modelName", v.modelName)("serialNumber", v.serialNumber)(
        "capturedAt", v.capturedAt)("healthScore", v.healthScore)("wearPercent", v.wearPercent)(
        "mediaAndBadSectorCount", v.mediaAndBadSectorCount)("pendingSectorCount", v.pendingSectorCount)(
        "reallocatedSectorCount", v.reallocatedSectorCount)("unsafeShutdowns", v.unsafeShutdowns)(
        "kernelErrorCount", v.kernelErrorCount)("totalBytesWritten", v.totalBytesWritten)(
        "powerOnHours", v.powerOnHours);
}

template <class Coder, class Record>
void deltaMembers(Coder&& coder, Record& v) {
    coder("driveKey", v.driveKey)("baselineCapturedAt", v.baselineCapturedAt)("healthDelta", v.healthDelta)(
        "wearDelta", v.wearDelta)("newBadSectors", v.newBadSectors)("newPendingSectors", v.newPendingSectors)(
        "newKernelErrors", v.newKernelErrors)("newUnsafeShutdowns", v.newUnsafeShutdowns)(
        "addedWrittenBytes", v.addedWrittenBytes)("addedPowerOnHours", v.addedPowerOnHours);
}

// Unsigned counters are compared as signed values, capped so that no difference can overflow.
std::int64_t capped(std::uint64_t counter) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(counter, std::numeric_limits<std::int64_t>::max()));
}

std::uint64_t kernelErrorsOf(const DriveDiagnosticReport& report) {
    return report.kernelTelemetry ? report.kernelTelemetry->totalErrors() : 0;
}

std::int64_t differenceOfKnown(const std::optional<std::int64_t>& current, const std::optional<std::int64_t>& base) {
    if (!current || !base) return 0;
    // The operands are signed and not capped like the counters, so the subtraction itself has to
    // saturate. A score of 92 against a baseline of 97 gives -5.
    return host::saturatingSubtract(*current, *base);
}

}  // namespace

// ---- Hardware ----

std::optional<AppleNANDArchitecture> AppleNANDArchitecture::parse(const std::string& controllerClass,
                                                                  const host::PropDictionary& characteristics) {
    const auto& c = characteristics;
    AppleNANDArchitecture nand;
    nand.controllerClass = controllerClass;
    nand.nandVendor = textOf(c, "vendor-name");
    nand.nandMarketingName = textOf(c, "nand-marketing-name");
    nand.bitsPerCell = numberOf(c, "default-bits-per-cell");
    // The default cell depth wins; "cell-type" is consulted only when that one is missing, not a
    // number or below 1.
    if (nand.bitsPerCell < 1) nand.bitsPerCell = numberOf(c, "cell-type");
    nand.chipID = textOf(c, "chip-id");
    nand.mspFirmwareVersion = textOf(c, "msp-version");
    nand.channelCount = numberOf(c, "num-bus");
    nand.totalDieCount = dieTotalOf(c);
    nand.pageSizeBytes = numberOf(c, "page-size");
    nand.preferredIOSizeBytes = numberOf(c, "Preferred IO Size");
    nand.pagesPerBlockSLC = numberOf(c, "pages-per-block-slc");
    nand.pagesPerBlockMLC = numberOf(c, "pages-per-block-mlc");
    nand.hardwareEncryption = textOf(c, "Encryption Type");
    nand.eolBlockBudget = numberOf(c, "package_blocks_at_EOL");

    // Judged after the fields are filled, since the test reads the trimmed and converted values.
    // controllerClass takes no part because it comes from the caller rather than the dictionary.
    const bool describesNAND = !nand.nandVendor.empty() || !nand.nandMarketingName.empty() ||
                               nand.channelCount > 0 || nand.pageSizeBytes > 0;
    if (!describesNAND) return std::nullopt;
    return nand;
}

// Goes by the bit count first. For a count outside 1 to 4, such as the 0 of a missing key, it
// searches the marketing name, and those labels leave the bit count out.
std::string AppleNANDArchitecture::cellTypeLabel() const {
    switch (bitsPerCell) {
        case 1: return "SLC (1-bit)";
        case 2: return "MLC (2-bit)";
        case 3: return "3D TLC (3-bit)";
        case 4: return "3D QLC (4-bit)";
        default: break;
    }
    const auto name = host::lowercased(nandMarketingName);
    if (contains(name, "tlc")) return "3D TLC";
    if (contains(name, "qlc")) return "3D QLC";
    if (contains(name, "mlc")) return "MLC";
    return "NAND";
}

std::string AppleNANDArchitecture::formattedVendorName() const {
    const auto trimmed = host::trimmingWhitespaceAndNewlines(nandVendor);
    const auto lowered = host::lowercased(trimmed);
    for (const auto& rule : vendorRules) {
        if (contains(lowered, rule.word)) return std::string(rule.name);
    }
    return trimmed.empty() ? "Apple NAND" : trimmed;
}

std::string AppleNANDArchitecture::shortSummary() const {
    std::vector<std::string> parts{formattedVendorName() + " " + cellTypeLabel()};
    if (channelCount > 0) {
        parts.push_back(totalDieCount < 1 ? fmt::format("{} Channels", channelCount)
                                          : fmt::format("{}ch \u00D7 {} Dies", channelCount, totalDieCount));
    }
    if (pageSizeBytes > 0) parts.push_back(fmt::format("{} KiB Page", pageSizeBytes / 1024));
    if (!hardwareEncryption.empty()) parts.push_back(hardwareEncryption);
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

void toJson(host::Json& out, const AppleNANDArchitecture& v) { nandMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, AppleNANDArchitecture& v) { nandMembers(host::JsonObjectReader{in}, v); }

std::string hardwareRowValueIn(std::string_view value, bool turkish) {
    // A new row constant must be added to this list too, or this function leaves it in English.
    static constexpr const HardwareRowValue* kValues[] = {&kTrimOn, &kTrimOff, &kValueNotAvailable,
                                                          &kSectorSizeNotRead, &kPartitionTableNotRead};
    if (!turkish) return std::string(value);
    // The geometry row joins its two halves with " · "; each half is one value.
    constexpr std::string_view separator = " · ";
    std::string shown;
    for (std::size_t start = 0;;) {
        // Each pass handles one piece: find gives npos after the last separator, and min turns
        // that into the end of the text. "sector size not read · GPT" is cut into two pieces, of
        // which the first is translated and "GPT" is copied.
        const auto end = std::min(value.find(separator, start), value.size());
        const auto part = value.substr(start, end - start);
        const auto known = std::find_if(std::begin(kValues), std::end(kValues),
                                        [&](const HardwareRowValue* v) { return v->en == part; });
        shown += known != std::end(kValues) ? (*known)->tr : part;
        if (end == value.size()) return shown;
        shown += separator;
        // Positions count bytes, and so does size(), so the multi-byte dot in the separator is
        // skipped whole. After a trailing separator start equals the length, which substr still
        // accepts as an empty last piece.
        start = end + separator.size();
    }
}

std::string DriveHardwareCapabilities::sectorGeometryLabel() const {
    const auto physical = physicalBlockSizeBytes;
    const auto logical = logicalBlockSizeBytes;
    // The named pairs come first, as the fallbacks below show one size only. Physical 4096 with
    // logical 0 matches no pair and ends as "4096 B"; physical 0 with logical 512 gives "512 B".
    if (physical == 512 && logical == 512) return "512 B";
    if (physical == 4096 && logical == 4096) return "4Kn (4096 B)";
    if (physical == 4096 && logical == 512) return "512e (512/4096 B)";
    if (physical < 1 && logical < 1) return "\u2014";
    if (physical < 1) return fmt::format("{} B", logical);
    return fmt::format("{} B", physical);
}

std::string DriveHardwareCapabilities::partitionSchemeShortLabel() const {
    const auto lowered = host::lowercased(partitionScheme);
    for (const auto& rule : schemeRules) {
        if (contains(lowered, rule.word)) return std::string(rule.label);
    }
    return partitionScheme.empty() ? "\u2014" : partitionScheme;
}

std::vector<std::string> DriveHardwareCapabilities::activeFeatureBadges() const {
    std::vector<std::string> badges;
    // An unreported flag and a reported false both leave the badge out, so a missing badge does
    // not prove that the feature is absent.
    if (supportsUnmapTrim.value_or(false)) badges.emplace_back("TRIM / UNMAP");
    if (supportsQueuedFlush.value_or(false)) badges.emplace_back("Queued Flush");
    if (supportsWriteBarrier.value_or(false)) badges.emplace_back("Write Barrier");
    if (supportsIOPriority.value_or(false)) badges.emplace_back("I/O Priority");
    if (!nvmeRevision.empty()) badges.push_back("NVMe " + nvmeRevision);
    return badges;
}

void toJson(host::Json& out, const DriveHardwareCapabilities& v) { capabilityMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveHardwareCapabilities& v) { capabilityMembers(host::JsonObjectReader{in}, v); }

// ---- Baseline ----

std::string DriveBaselineSnapshot::stableDriveKey(const DriveDiagnosticReport& report) {
    // The trimmed text decides: a serial of blanks only falls through to the identifier and name,
    // so such drives do not all share the key "sn:".
    const auto serial = host::trimmingWhitespaceAndNewlines(report.serialNumber);
    if (!serial.empty()) return "sn:" + serial;
    return "dev:" + report.id + ":" + report.displayName();
}

DriveBaselineSnapshot DriveBaselineSnapshot::capture(const DriveDiagnosticReport& report,
                                                     std::chrono::system_clock::time_point at) {
    // Designated initializers must follow the order of the fields in the struct, so a new field
    // goes in at the same place here. The serial is stored as reported, while the key uses the
    // trimmed form; an unread shutdown count is stored as 0.
    return DriveBaselineSnapshot{
        .driveKey = stableDriveKey(report),
        .diskID = report.id,
        .modelName = report.displayName(),
        .serialNumber = report.serialNumber,
        .capturedAt = at,
        .healthScore = report.measuredHealthScore(),
        .wearPercent = report.wearPercent,
        .mediaAndBadSectorCount = report.mediaAndBadSectorCount,
        .pendingSectorCount = report.pendingSectorCount,
        .reallocatedSectorCount = report.reallocatedSectorCount,
        .unsafeShutdowns = report.unsafeShutdowns.value_or(0),
        .kernelErrorCount = kernelErrorsOf(report),
        .totalBytesWritten = report.totalBytesWritten,
        .powerOnHours = report.powerOnHours,
    };
}

void toJson(host::Json& out, const DriveBaselineSnapshot& v) { snapshotMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveBaselineSnapshot& v) { snapshotMembers(host::JsonObjectReader{in}, v); }

DriveBaselineDelta DriveBaselineDelta::compare(const DriveDiagnosticReport& current,
                                               const DriveBaselineSnapshot& baseline) {
    double addedWritten = 0;
    if (current.totalBytesWritten && baseline.totalBytesWritten) {
        const double difference = *current.totalBytesWritten - *baseline.totalBytesWritten;
        if (difference > 0) addedWritten = difference;  // also drops a difference that is not a number
    }
    std::int64_t addedHours = 0;
    // The order test guards an unsigned subtraction: 100 hours now against 120 in the baseline
    // would wrap to a huge number, and gives 0 instead.
    if (current.powerOnHours && baseline.powerOnHours && *current.powerOnHours >= *baseline.powerOnHours) {
        addedHours = capped(*current.powerOnHours - *baseline.powerOnHours);
    }
    // Key and time are the baseline's, so the result tells which state it was measured from.
    // Reallocated sectors are kept in the snapshot but not compared here. The shutdown difference
    // needs its floor because an unread count enters as 0: 0 against 12 would be -12.
    return DriveBaselineDelta{
        .driveKey = baseline.driveKey,
        .baselineCapturedAt = baseline.capturedAt,
        .healthDelta = differenceOfKnown(current.measuredHealthScore(), baseline.healthScore),
        .wearDelta = differenceOfKnown(current.wearPercent, baseline.wearPercent),
        .newBadSectors = capped(current.mediaAndBadSectorCount) - capped(baseline.mediaAndBadSectorCount),
        .newPendingSectors = capped(current.pendingSectorCount) - capped(baseline.pendingSectorCount),
        .newKernelErrors = capped(kernelErrorsOf(current)) - capped(baseline.kernelErrorCount),
        .newUnsafeShutdowns =
            std::max<std::int64_t>(0, capped(current.unsafeShutdowns.value_or(0)) - capped(baseline.unsafeShutdowns)),
        .addedWrittenBytes = addedWritten,
        .addedPowerOnHours = addedHours,
    };
}

bool DriveBaselineDelta::hasAnyChange() const {
    // Health and wear count in both directions, the counters only when they rise. Written bytes
    // need at least 100 MB, so 99,000,000 added bytes alone are no change.
    return newBadSectors > 0 || newPendingSectors > 0 || newKernelErrors > 0 || healthDelta != 0 || wearDelta != 0 ||
           newUnsafeShutdowns > 0 || addedWrittenBytes >= 100'000'000.0 || addedPowerOnHours > 0;
}

bool DriveBaselineDelta::hasActiveDegradation() const {
    // A fall of 4 is still tolerated, one of 5 is not. Every condition here also satisfies
    // hasAnyChange, so a degraded delta is also a changed one.
    return newBadSectors > 0 || newPendingSectors > 0 || newKernelErrors > 0 || healthDelta < -4;
}

void toJson(host::Json& out, const DriveBaselineDelta& v) { deltaMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveBaselineDelta& v) { deltaMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon
