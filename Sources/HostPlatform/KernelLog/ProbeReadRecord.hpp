#pragma once
// The disk reads of the system's own probes that failed or crawled: which sectors of which disk, and when. The
// kernel logs such reads as I/O errors and timeouts of the disk; those lines are the system's own doing (a
// probe that lists the disk), not the user's, and are shown as such ("[PROBE] ...") instead of counted against
// the disk.
//
// Kept per user beside the probe store (root's in /run/drevon, readable by all, as the probes themselves).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

struct ProbeRead {
    std::string kernelName;     // the whole disk read ("sdb")
    std::uint64_t firstSector = 0;  // in 512-byte sectors, as the kernel counts them
    std::uint64_t sectors = 0;
    std::chrono::system_clock::time_point askedAt;
    std::chrono::system_clock::time_point answeredAt;
};

struct ProbeReadRecord {
    std::string bootSession;
    std::vector<ProbeRead> reads;
};

inline constexpr std::string_view kProbeLineMark = "[PROBE] ";

// The record beside the probe store `storeFile`.
std::filesystem::path probeReadRecordBeside(const std::filesystem::path& storeFile);

// Adds `reads` to the record `file` of the boot session `session` (a record of another session is started
// afresh). Never throws: the reads are then not marked.
void keepProbeReads(const std::filesystem::path& file, const std::string& session, const std::vector<ProbeRead>& reads);

// The reads kept by this user's probes and by root's, on the machine under `root`, in this boot session.
std::vector<ProbeRead> probeReadsOf(const LinuxRoot& root);

// Which kernel lines are about one of the probes' reads: the disk read, or a partition of it, named as "dev sdb"
// or "[sdb]", at the read's time, and at one of its sectors where the line names one. The reads are asked for
// at the first line that names a disk at all (most listings name none), and looked up by disk and time.
class ProbeReadLines {
public:
    using Reads = std::function<std::vector<ProbeRead>()>;
    ProbeReadLines() = default;  // no reads
    explicit ProbeReadLines(Reads reads) : reads_(std::move(reads)) {}

    // Whether the kernel's `message`, written at `time`, is about one of the reads. A message that already
    // begins with kProbeLineMark is not: it is shown as it is.
    bool isAboutProbeRead(std::string_view message, std::chrono::system_clock::time_point time);

private:
    struct DiskReads {
        std::vector<ProbeRead> byTime;                  // in the order their lines can begin
        std::chrono::system_clock::duration longest{};  // of the spans in which their lines are stamped
    };
    using ReadsByDisk = std::map<std::string, DiskReads, std::less<>>;

    const ReadsByDisk& readsByDisk();

    Reads reads_;
    std::optional<ReadsByDisk> byDisk_;
};

}  // namespace host
