#pragma once
// Which of the studio's earlier results belong to a drive: the newest surface record, volume verification and
// read-consistency check of it. Identifiers are compared whole and paths by whole components, so nothing of
// disk10 is taken for disk1's and nothing under "/data2" for "/data"'s.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app::DriveEvidence {

// The first record, newest first, stored under the drive's stable key or its identifier.
std::optional<SurfaceScanRecord> latestSurfaceRecord(const DriveDiagnosticReport& drive,
                                                     const std::vector<SurfaceScanRecord>& newestFirst);

// The first report, newest first, whose target is one of the drive's volumes, the drive itself or a path on it.
// `reports` is every drive, so that a path goes to the drive of its deepest mount point.
std::optional<VolumeVerifyReport> latestVerifyReport(const DriveDiagnosticReport& drive,
                                                     const std::vector<DriveDiagnosticReport>& reports,
                                                     const std::vector<VolumeVerifyReport>& newestFirst);

// The check when its folder lies on the drive: in the home folder on the drive that holds it, or below one of the
// drive's mount points other than "/".
std::optional<DataConsistencyResult> consistencyResultOf(const DriveDiagnosticReport& drive,
                                                         const std::vector<DriveDiagnosticReport>& reports,
                                                         const std::optional<DataConsistencyResult>& result,
                                                         const std::filesystem::path& home);

// The drive's attributes, in report order, that contain the trimmed query in a name, code or value (ignoring
// case) and, with `warningsOnly`, are not ok.
std::vector<SmartAttributeItem> filteredAttributes(const DriveDiagnosticReport& drive, std::string_view query,
                                                   bool warningsOnly);

}  // namespace drevon::app::DriveEvidence
