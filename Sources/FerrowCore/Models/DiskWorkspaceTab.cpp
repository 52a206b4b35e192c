/*
 * Maps each workspace tab to its text value and back through one compile-time table that also
 * supplies the list of all tabs, so a new tab needs a row here and a larger array size in the
 * declaration.
 */
#include "FerrowCore/Models/DiskWorkspaceTab.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace ferrow {
namespace {

constexpr auto table = host::makeRawTable<DiskWorkspaceTab, std::string_view>({
    {DiskWorkspaceTab::drives, "drives"},
    {DiskWorkspaceTab::locks, "locks"},
    {DiskWorkspaceTab::flasher, "flasher"},
    {DiskWorkspaceTab::benchmark, "benchmark"},
    {DiskWorkspaceTab::vaults, "vaults"},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(DiskWorkspaceTab tab) { return table.raw(tab); }

std::optional<DiskWorkspaceTab> fromRawValue(host::Tag<DiskWorkspaceTab>, std::string_view raw) {
    return table.find(raw);
}

const std::array<DiskWorkspaceTab, 5>& allCases(host::Tag<DiskWorkspaceTab>) { return cases; }

}  // namespace ferrow
