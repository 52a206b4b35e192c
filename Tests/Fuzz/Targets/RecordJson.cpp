// JSON text decoded as each kind of record the system stores, exports or reads back. What decodes must encode
// again and decode to the same record.
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "FerrowCore/Models/FerrowSettings.hpp"
#include "FerrowCore/Models/FlashImageInfo.hpp"
#include "FerrowCore/Models/NVMeSmartReport.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "FerrowCore/Models/VolumeLockProcess.hpp"
#include "HostPlatform/Disks/DiskAliasMap.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/DiscoveredPartitionSlice.hpp"
#include "PelorinCore/Models/APFSSnapshotInfo.hpp"
#include "PelorinCore/Models/EditorHistoryManifest.hpp"
#include "PelorinCore/Models/ForensicImageMap.hpp"
#include "PelorinCore/Models/MediaRepairReport.hpp"
#include "PelorinCore/Models/PelorinSettings.hpp"
#include "PelorinCore/Models/RawPatternMatch.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/RecoveryVaultSummary.hpp"
#include "PelorinCore/Models/RescueScanSession.hpp"
#include "PelorinCore/Models/SnapshotDiffEntry.hpp"
#include "PelorinCore/Services/RecoveryVaultIndex.hpp"

namespace {

// Treats a refusal by the first decode as a normal end, since most fuzzed text fits no given
// record type. Once that decode succeeds, anything that goes wrong counts as a failure: an
// exception from the encode or the second decode leaves the function uncaught, and an unequal
// result aborts.
template <class Record>
void roundTrip(const std::string& text) {
    // Declared before the try block because the encode and the comparison below still need it.
    // Every type passed here must therefore be default-constructible and assignable.
    Record record;
    try {
        // Only JsonDecodeError is an accepted refusal of the input; an exception of another type
        // passes through and ends the run.
        record = host::decodeJson<Record>(text);
    } catch (const host::JsonDecodeError&) {
        return;
    }
    // This stays outside the try block: inside it, a JsonDecodeError raised by the record's own
    // encoded text would pass for an ordinary refusal and be missed.
    const auto again = host::decodeJson<Record>(host::encodeJson(record, host::JsonStyle::compact));
    // Types without an equality operator still get the encode and second decode, but their values
    // are not compared.
    if constexpr (std::equality_comparable<Record>) {
        // The comparison is only as thorough as the type's own operator; a field it leaves out can
        // change here unnoticed.
        if (!(again == record)) std::abort();
    }
}

// The comma fold tries the types from left to right on the same text. A type that refuses the text
// merely returns, so the ones after it still get their turn.
template <class... Records>
void roundTripAll(const std::string& text) {
    (roundTrip<Records>(text), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length is passed along because the input has no terminating zero and may hold zero
    // bytes, at which a plain C string would be cut short.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A record type gets this check only by being named in one of these lists; a new one has to be
    // added by hand, along with its header.
    roundTripAll<drevon::DriveDiagnosticReport, drevon::NVMeExtendedTelemetry, drevon::SurfaceScanSummary,
                 drevon::SurfaceScanRecord, drevon::HealthHistorySnapshot, drevon::DriveBaselineSnapshot,
                 drevon::DriveBaselineDelta, drevon::SmartMonitorSettings, drevon::DriveUserNote,
                 drevon::DiskHealthReportBuilder::BundleExport, drevon::DriveFaultIsolationReport,
                 drevon::StoragePanicEvent, drevon::SystemStorageAuditReport, drevon::VolumeVerifyReport,
                 drevon::ThermalStressResult, drevon::SustainedCacheProfileResult, drevon::RandomSeekProfileResult,
                 drevon::CapacityVerifyResult, drevon::BlockReVerifyResult, drevon::SmartSelfTestReport,
                 drevon::DataConsistencyResult, drevon::KernelDiskLogEvent, drevon::KernelDriverTelemetry,
                 drevon::USBBridgeTelemetry, drevon::PartitionContainerHealth, drevon::ProcessDiskIOItem,
                 drevon::AffectedFileSummary>(text);
    roundTripAll<ferrow::PhysicalDiskInfo, ferrow::NVMeSmartReport, ferrow::VolumeLockProcess, ferrow::FlashImageInfo,
                 ferrow::DiskBenchmarkResult, ferrow::FerrowSettings>(text);
    roundTripAll<pelorin::RecoverableFileItem, pelorin::RescueScanSession, pelorin::MediaRepairReport,
                 pelorin::SnapshotDiffEntry, pelorin::PelorinSettings, pelorin::RawPatternMatch,
                 pelorin::DiscoveredPartitionSlice, pelorin::APFSSnapshotInfo, pelorin::ForensicImageMap,
                 pelorin::EditorHistoryManifest, pelorin::PersistedVaultState, pelorin::RecoveryVaultSummary>(text);
    roundTripAll<host::DiskAliasMap>(text);
    return 0;
}
