#pragma once
// Which running processes moved the most data to and from storage since they started, heaviest
// writers first, so the user can see what wears an SSD. Processes the caller may not inspect are
// left out, not listed with zeros.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"

namespace drevon {

class DiskIOProcessInspector {
public:
    using TableSource = std::function<std::unique_ptr<host::ProcessTable>()>;

    // The process table of this process's machine.
    DiskIOProcessInspector();
    explicit DiskIOProcessInspector(TableSource table);

    // At most `limit` processes (at least one) whose bytes read and written reach `minTotalBytes`,
    // by bytes written and then bytes read, both descending; equal ones keep the process list's order.
    std::vector<ProcessDiskIOItem> topDiskWriters(std::int64_t limit, std::uint64_t minTotalBytes) const;
    // Whether the list can hold every user's processes; without root only the caller's own show up.
    bool seesEveryUser() const;

    using OthersWritesDiscarded = ProcessDiscardedWrites;
    // Those that discarded `minBytes` or more, most first: what they discarded is still counted for the processes
    // that wrote it, as the kernel keeps no record of whose it was.
    std::vector<OthersWritesDiscarded> othersWritesDiscarded(std::uint64_t minBytes) const;

    static bool writesForOthers(const ProcessDiskIOItem& item) { return item.writesForOthers(); }

private:
    TableSource table_;
};

}  // namespace drevon
