/*
 * Ranks processes by their disk traffic and finds those that discarded writes of others. Each
 * query asks the stored source for a process table, walks its pids, drops those without usage
 * figures or below the threshold, and sorts the rest with the largest first. Both lists take their
 * names from the same helper, so a process is called the same in each. When the source gives no
 * table, the lists are empty and the visibility check is false.
 */
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "HostPlatform/CharacterPrefix.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace drevon {

namespace {

std::string utf8Repaired(const std::string& bytes) {
    return vyra::decodeUtf8Replacing(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The kernel's own name of a thread is at most this long; the system shows longer ones (a workqueue
// worker with the work it serves now, "kworker/u32:3-events_unbound"), which would not fit a column.
constexpr std::size_t kKernelThreadNameCharacters = 15;

// A kernel thread's name without a worker's current work, cut to the kernel's own length.
std::string kernelThreadName(std::string_view name) {
    // The cut is searched from the colon on, so a dash before it does not count:
    // "kworker/u32:3-events_unbound" becomes "kworker/u32:3". With no dash or plus after the
    // colon, find_first_of gives npos and the whole name stays.
    if (name.starts_with("kworker/")) {
        if (const auto colon = name.find(':'); colon != std::string_view::npos) {
            name = name.substr(0, name.find_first_of("-+", colon));
        }
    }
    return host::prefixCharacters(name, kKernelThreadNameCharacters);
}

// The executable's file name; without an executable (a kernel thread) the name the process goes by.
std::string processName(std::int32_t pid, const std::string& path, const host::ProcessTable& table) {
    // Trailing slashes go first, or the part after the last slash would be empty; the loop stops
    // at one character, so "/" survives.
    auto trimmed = std::string_view(path);
    while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
    if (trimmed.empty()) {
        auto own = kernelThreadName(utf8Repaired(table.processName(pid)));
        // A process that has neither a path nor a name still gets a label, such as "pid-412".
        return own.empty() ? "pid-" + std::to_string(pid) : own;
    }
    const auto slash = trimmed.find_last_of('/');
    // A lone "/" is returned as it is, since cutting after its slash would leave an empty name.
    if (slash == std::string_view::npos || trimmed.size() == 1) return std::string(trimmed);
    return std::string(trimmed.substr(slash + 1));
}

}  // namespace

DiskIOProcessInspector::DiskIOProcessInspector() : DiskIOProcessInspector([] { return host::makeProcessTable(); }) {}

DiskIOProcessInspector::DiskIOProcessInspector(TableSource table) : table_(std::move(table)) {}

bool DiskIOProcessInspector::seesEveryUser() const {
    const auto table = table_();
    return table && table->seesEveryProcess();
}

std::vector<ProcessDiskIOItem> DiskIOProcessInspector::topDiskWriters(std::int64_t limit,
                                                                      std::uint64_t minTotalBytes) const {
    std::vector<ProcessDiskIOItem> items;
    const auto table = table_();
    if (!table) return items;
    for (const auto pid : table->allPids()) {
        if (pid <= 0) continue;
        const auto usage = table->diskUsage(pid);
        if (!usage) continue;  // ended meanwhile, or not ours to inspect
        // A saturating sum stays at the maximum, where a wrapped one could fall below the
        // threshold and hide the busiest process.
        if (host::saturatingAdd(usage->bytesRead, usage->bytesWritten) < minTotalBytes) continue;
        auto path = utf8Repaired(table->executablePath(pid));
        // The name has to be derived before the path is moved into the item.
        auto name = processName(pid, path, *table);
        items.push_back({pid, std::move(name), std::move(path), usage->bytesWritten, usage->bytesRead});
    }
    // Bytes read only break ties between equal writers; full ties keep the table's order.
    std::stable_sort(items.begin(), items.end(), [](const ProcessDiskIOItem& a, const ProcessDiskIOItem& b) {
        if (a.bytesWritten != b.bytesWritten) return a.bytesWritten > b.bytesWritten;
        return a.bytesRead > b.bytesRead;
    });
    // Raised to 1 before the cast, as a negative limit would turn into a huge unsigned count: 0
    // and -5 both keep one item.
    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
    if (items.size() > kept) items.resize(kept);
    return items;
}

std::vector<DiskIOProcessInspector::OthersWritesDiscarded> DiskIOProcessInspector::othersWritesDiscarded(
    std::uint64_t minBytes) const {
    std::vector<OthersWritesDiscarded> found;
    const auto table = table_();
    if (!table) return found;
    for (const auto pid : table->allPids()) {
        const auto usage = pid > 0 ? table->diskUsage(pid) : std::nullopt;
        // The separate zero test matters when minBytes is 0, which would otherwise let in
        // processes that discarded nothing.
        if (!usage || usage->othersWritesDiscarded == 0 || usage->othersWritesDiscarded < minBytes) continue;
        found.push_back({pid, processName(pid, utf8Repaired(table->executablePath(pid)), *table),
                         usage->othersWritesDiscarded});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const OthersWritesDiscarded& a, const OthersWritesDiscarded& b) { return a.bytes > b.bytes; });
    return found;
}

}  // namespace drevon
