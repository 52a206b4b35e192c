/*
 * Keeps the stored names and the English and Turkish labels of each discovery status in two
 * constant tables, which the functions below only look up. A new status needs a row in both tables
 * and a larger array size in allCases.
 */
#include "PelorinCore/Engine/VolumeDiscoveryStatus.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace pelorin {
namespace {

struct Labels {
    std::string_view en;
    std::string_view tr;
};

constexpr auto table = host::makeRawTable<VolumeDiscoveryStatus, std::string_view>({
    {VolumeDiscoveryStatus::activePartition, "activePartition"},
    {VolumeDiscoveryStatus::backupGPT, "backupGPT"},
    {VolumeDiscoveryStatus::lostDeleted, "lostDeleted"},
});
// Kept as a constant of its own because allCases returns a reference, which must outlive the call.
constexpr auto cases = table.allCases();
constexpr auto labels = host::makeRawTable<VolumeDiscoveryStatus, Labels>({
    {VolumeDiscoveryStatus::activePartition, {"Active", "Aktif"}},
    {VolumeDiscoveryStatus::backupGPT, {"Backup GPT", "Yedek GPT"}},
    {VolumeDiscoveryStatus::lostDeleted, {"Lost / Deleted", "Kayıp / Silinmiş"}},
});

}  // namespace

std::string_view rawValue(VolumeDiscoveryStatus status) { return table.raw(status); }

// Text that comes from outside may match no row, hence the optional result.
std::optional<VolumeDiscoveryStatus> fromRawValue(host::Tag<VolumeDiscoveryStatus>, std::string_view raw) {
    return table.find(raw);
}

const std::array<VolumeDiscoveryStatus, 3>& allCases(host::Tag<VolumeDiscoveryStatus>) { return cases; }

std::string_view labelEN(VolumeDiscoveryStatus status) { return labels.raw(status).en; }

std::string_view labelTR(VolumeDiscoveryStatus status) { return labels.raw(status).tr; }

}  // namespace pelorin
