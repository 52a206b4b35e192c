#pragma once
// What a drive is made of (block geometry, interconnect, feature flags, the NAND behind an
// Apple internal SSD) and the baseline a drive's later reports are compared with.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/PropValue.hpp"

namespace drevon {

struct DriveDiagnosticReport;

// ---- Hardware ----

// NAND and controller facts an Apple SSD controller publishes in its characteristics dictionary.
// Missing facts are empty texts or 0.
struct AppleNANDArchitecture {
    std::string controllerClass;
    std::string nandVendor;
    std::string nandMarketingName;
    std::int64_t bitsPerCell = 0;
    std::string chipID;
    std::string mspFirmwareVersion;
    std::int64_t channelCount = 0;
    std::int64_t totalDieCount = 0;
    std::int64_t pageSizeBytes = 0;
    std::int64_t preferredIOSizeBytes = 0;
    std::int64_t pagesPerBlockSLC = 0;
    std::int64_t pagesPerBlockMLC = 0;
    std::string hardwareEncryption;
    std::int64_t eolBlockBudget = 0;

    // Nothing unless the dictionary names the NAND (vendor or marketing name) or its layout
    // (channels or page size); encryption or a chip id alone say nothing about the NAND.
    static std::optional<AppleNANDArchitecture> parse(const std::string& controllerClass,
                                                      const host::PropDictionary& characteristics);

    std::string cellTypeLabel() const;
    std::string formattedVendorName() const;
    // "SK Hynix 3D TLC (3-bit) · 8ch × 32 Dies · 16 KiB Page · AES-XTS"
    std::string shortSummary() const;

    bool operator==(const AppleNANDArchitecture&) const = default;
};

void toJson(host::Json& out, const AppleNANDArchitecture& value);
void fromJson(const host::Json& in, AppleNANDArchitecture& value);

// The values of the hardware rows, in both languages. A value the host did not read says so in the row: "N/A" for
// a TRIM flag nobody reported (the row then has no verdict), and the half of the geometry row that was not read.
struct HardwareRowValue {
    std::string_view en;
    std::string_view tr;
};
inline constexpr HardwareRowValue kTrimOn{"ON (Supported)", "AÇIK (Destekleniyor)"};
inline constexpr HardwareRowValue kTrimOff{"OFF", "KAPALI"};
inline constexpr HardwareRowValue kValueNotAvailable{"N/A", "bilinmiyor"};
inline constexpr HardwareRowValue kSectorSizeNotRead{"sector size not read", "sektör boyutu okunmadı"};
inline constexpr HardwareRowValue kPartitionTableNotRead{"partition table not read", "bölüm tablosu okunmadı"};

// A hardware row's value in the report's language: each value above said in Turkish, anything else as it is.
std::string hardwareRowValueIn(std::string_view value, bool turkish);

struct DriveHardwareCapabilities {
    std::int64_t physicalBlockSizeBytes = 0;
    std::int64_t logicalBlockSizeBytes = 0;
    std::string partitionScheme;
    std::string interconnect;
    std::string nvmeRevision;
    std::optional<bool> supportsUnmapTrim;
    std::optional<bool> supportsQueuedFlush;
    std::optional<bool> supportsWriteBarrier;
    std::optional<bool> supportsIOPriority;
    bool isWritable = false;
    std::optional<AppleNANDArchitecture> nandArchitecture;

    // "512 B", "4Kn (4096 B)", "512e (512/4096 B)" …; "—" when neither size is known.
    std::string sectorGeometryLabel() const;
    // "GPT", "MBR", "APM", else the scheme as reported, else "—".
    std::string partitionSchemeShortLabel() const;
    std::vector<std::string> activeFeatureBadges() const;

    bool operator==(const DriveHardwareCapabilities&) const = default;
};

void toJson(host::Json& out, const DriveHardwareCapabilities& value);
void fromJson(const host::Json& in, DriveHardwareCapabilities& value);

// ---- Baseline ----

// The reference state of one drive, kept between runs.
struct DriveBaselineSnapshot {
    std::string driveKey;
    std::string diskID;
    std::string modelName;
    std::string serialNumber;
    std::chrono::system_clock::time_point capturedAt{};
    std::optional<std::int64_t> healthScore;
    std::optional<std::int64_t> wearPercent;
    std::uint64_t mediaAndBadSectorCount = 0;
    std::uint64_t pendingSectorCount = 0;
    std::uint64_t reallocatedSectorCount = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t kernelErrorCount = 0;  // kernel read plus write errors
    std::optional<double> totalBytesWritten;
    std::optional<std::uint64_t> powerOnHours;

    const std::string& id() const { return driveKey; }

    // Identifies a physical drive across runs, programs and changing disk identifiers: "sn:" and
    // the trimmed serial number, or, for a drive without one, "dev:", its identifier, ":" and
    // its display name. Keys baselines, notes and surface-scan records alike.
    static std::string stableDriveKey(const DriveDiagnosticReport& report);
    static DriveBaselineSnapshot capture(const DriveDiagnosticReport& report, std::chrono::system_clock::time_point at);

    bool operator==(const DriveBaselineSnapshot&) const = default;
};

void toJson(host::Json& out, const DriveBaselineSnapshot& value);
void fromJson(const host::Json& in, DriveBaselineSnapshot& value);

// A current report against the drive's baseline. Counter changes may be negative (a count that
// fell); the added writes, hours and unsafe shutdowns never are.
struct DriveBaselineDelta {
    std::string driveKey;
    std::chrono::system_clock::time_point baselineCapturedAt{};
    std::int64_t healthDelta = 0;  // 0 unless both scores are known
    std::int64_t wearDelta = 0;
    std::int64_t newBadSectors = 0;
    std::int64_t newPendingSectors = 0;
    std::int64_t newKernelErrors = 0;
    std::int64_t newUnsafeShutdowns = 0;
    double addedWrittenBytes = 0;
    std::int64_t addedPowerOnHours = 0;

    // Does not check that the two belong to the same drive: callers pair them by drive key.
    static DriveBaselineDelta compare(const DriveDiagnosticReport& current, const DriveBaselineSnapshot& baseline);

    bool hasAnyChange() const;
    // Only growing defects and a fall of 5 health points or more; wear and use are not degradation.
    bool hasActiveDegradation() const;

    bool operator==(const DriveBaselineDelta&) const = default;
};

void toJson(host::Json& out, const DriveBaselineDelta& value);
void fromJson(const host::Json& in, DriveBaselineDelta& value);

}  // namespace drevon
