/*
 * Answers process queries from a recorded processes.json instead of the live system, and decides
 * which of the two a caller gets. When a simulated machine root is set, the recording is decoded
 * into records, which move into a map keyed by pid; otherwise the Linux table is returned. The map
 * is filled in the constructor and the query methods only read it, so the answers stay the same
 * for as long as the table lives.
 */
#include <algorithm>
#include <map>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"

namespace host {

namespace {

// The counters are optional so that an unrecorded one stays distinct from a recorded 0: diskUsage
// answers nothing for the first and 0 for the second.
struct RecordedProcess {
    std::int32_t pid = 0;
    std::optional<std::string> path;
    std::optional<std::string> name;
    std::optional<std::uint64_t> bytesRead;
    std::optional<std::uint64_t> bytesWritten;
    std::optional<std::uint64_t> othersWritesDiscarded;
};

void fromJson(const Json& in, RecordedProcess& p) {
    JsonObjectReader{in}("pid", p.pid)("path", p.path)("name", p.name)("bytesRead", p.bytesRead)(
        "bytesWritten", p.bytesWritten)("othersWritesDiscarded", p.othersWritesDiscarded);
}

class FixtureProcessTable final : public ProcessTable {
public:
    explicit FixtureProcessTable(std::vector<RecordedProcess> processes) {
        // When a pid occurs twice, emplace keeps the first record and drops the later one.
        for (auto& p : processes) processes_.emplace(p.pid, std::move(p));
    }

    std::vector<std::int32_t> allPids() const override {
        std::vector<std::int32_t> pids;
        // The map iterates in ascending pid order, which matches the sorted list of the Linux
        // table.
        for (const auto& [pid, process] : processes_) pids.push_back(pid);
        return pids;
    }

    std::optional<ProcessDiskUsage> diskUsage(std::int32_t pid) const override {
        const auto it = processes_.find(pid);
        // Both main counters must be recorded for an answer; the discarded bytes alone may be
        // missing and then count as 0.
        if (it == processes_.end() || !it->second.bytesRead || !it->second.bytesWritten) return std::nullopt;
        return ProcessDiskUsage{*it->second.bytesRead, *it->second.bytesWritten,
                                it->second.othersWritesDiscarded.value_or(0)};
    }

    std::string executablePath(std::int32_t pid) const override {
        const auto it = processes_.find(pid);
        return it == processes_.end() ? std::string() : it->second.path.value_or("");
    }

    std::string processName(std::int32_t pid) const override {
        const auto it = processes_.find(pid);
        return it == processes_.end() ? std::string() : it->second.name.value_or("");
    }

    bool seesEveryProcess() const override {
        // One record without both counters makes the whole table count as partly visible. An empty
        // table answers true.
        return std::all_of(processes_.begin(), processes_.end(),
                           [](const auto& entry) { return entry.second.bytesRead && entry.second.bytesWritten; });
    }

private:
    std::map<std::int32_t, RecordedProcess> processes_;
};

}  // namespace

std::unique_ptr<ProcessTable> makeFixtureProcessTable(const std::filesystem::path& machineFolder) {
    const auto file = machineFolder / "processes.json";
    const auto text = readFileIfExists(file);
    // A missing file means a machine without processes, while a malformed one throws.
    if (!text) return std::make_unique<FixtureProcessTable>(std::vector<RecordedProcess>{});
    const Json list = parseJson(*text);
    if (!list.is_array()) throw JsonDecodeError(file.string() + ": expected a list of processes");
    std::vector<RecordedProcess> processes;
    for (const auto& item : list) fromJson(item, processes.emplace_back());
    return std::make_unique<FixtureProcessTable>(std::move(processes));
}

std::unique_ptr<ProcessTable> makeProcessTable() {
    if (const auto machine = simulatedMachineRoot()) {
        try {
            return makeFixtureProcessTable(*machine);
        } catch (const std::exception&) {
            // A recording that fails to load gives an empty table, so the real machine's processes
            // never show up in a simulated one.
            return std::make_unique<FixtureProcessTable>(std::vector<RecordedProcess>{});
        }
    }
    return makeLinuxProcessTable();
}

}  // namespace host
