#pragma once
// The running processes with their cumulative storage traffic and executable paths (the libproc
// calls proc_listallpids, proc_pid_rusage and proc_pidpath). Processes the caller may not inspect
// give no usage, as on the original; a process may end between the listing and a query.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

struct ProcessDiskUsage {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    // Data that did not reach the disk because this process (or a child it reaped) deleted or truncated it, beyond
    // what it wrote itself: data other processes wrote, which the kernel leaves counted for them, as it keeps no
    // record of whose it was. A floor: what it wrote itself may have been discarded by others in turn.
    std::uint64_t othersWritesDiscarded = 0;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    virtual std::vector<std::int32_t> allPids() const = 0;
    virtual std::optional<ProcessDiskUsage> diskUsage(std::int32_t pid) const = 0;
    // The executable's path as the system records it (bytes, not necessarily UTF-8); empty when
    // it cannot be read.
    virtual std::string executablePath(std::int32_t pid) const = 0;
    // The name the process goes by (kernel threads, which have no executable, only have this one:
    // "kworker/u32:3-events_unbound"); empty when it cannot be read.
    virtual std::string processName(std::int32_t pid) const = 0;
    // Whether every process's usage is open to the caller; without that, only its own processes show any.
    virtual bool seesEveryProcess() const = 0;
};

// The table of this process's backend: the simulated machine of DREVON_HOST_FIXTURE, else this
// Linux machine. A recording that cannot be read gives an empty table.
std::unique_ptr<ProcessTable> makeProcessTable();

// Linux: read_bytes, and write_bytes less cancelled_write_bytes, of /proc/<pid>/io for a process that has
// reaped no child (its stat file says so), its ended threads included; of any other, summed over
// /proc/<pid>/task/<tid>/io of its live threads (its own traffic, without its reaped children's). What others
// wrote and it discarded is what the same counters cancelled beyond what they wrote. Also /proc/<pid>/exe and
// /proc/<pid>/comm under `procRoot`; root sees every process.
std::unique_ptr<ProcessTable> makeLinuxProcessTable(std::filesystem::path procRoot = "/proc");
// A simulated machine's processes.json: a list of {"pid", "path"?, "name"?, "bytesRead"?, "bytesWritten"?,
// "othersWritesDiscarded"?};
// a process without both byte counts is one whose usage may not be read, so a recording with one was
// made by a user who did not see every process. No file: no processes.
// Throws JsonDecodeError for a malformed file, std::system_error for an unreadable one.
std::unique_ptr<ProcessTable> makeFixtureProcessTable(const std::filesystem::path& machineFolder);

}  // namespace host
