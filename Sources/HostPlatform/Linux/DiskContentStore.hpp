#pragma once
// What the disks' own content said when it was last probed, kept for the boot session so that a disk is
// probed once per attach and again only when the kernel changes it (its size or its partitions; a new
// medium or a new attach gives it a new sequence number) or records a write through one of its nodes
// (mkfs, wipefs, a partitioning tool: content rewritten in place). Listing the disks is then no reason to
// read them: on a failing disk every read of a bad sector costs seconds of error recovery and leaves I/O
// errors in the kernel's log that would be counted against the disk.
//
// Each user keeps the probes of their own programs in a file of their runtime folder; root's are kept in
// /run/drevon, readable by everyone (what a probe finds holds no secret), since other users can seldom
// open the disks themselves.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliasMap.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Linux/DiskContentProbe.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

struct ProbedDisk {
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;
    std::optional<std::uint64_t> diskSequence;
    std::string layout;  // the disk's size and the kernel's partitions when it was probed
    // The last write through each of the disk's nodes (its own, its partitions') before it was probed, by
    // kernel name, in nanoseconds since the epoch; nodes that could not be looked at are left out.
    std::map<std::string, std::int64_t> nodesWritten;
    std::vector<LsblkDevice> content;
    // When the probe began: a disk is read once per attach, so this changes only when the disk did.
    std::optional<std::chrono::system_clock::time_point> probedAt;
    // False when a read failed: what the other reads found is kept all the same, and the disk is not read
    // again for it; its next attach is probed afresh.
    bool complete = true;

    DiskIdentity identity() const { return {kernelName, deviceNumber, uniqueId, diskSequence}; }
};

struct ProbedDisks {
    std::string bootSession;
    std::vector<ProbedDisk> disks;
};

void toJson(Json& out, const LsblkDevice& value);
void fromJson(const Json& in, LsblkDevice& value);
void toJson(Json& out, const ProbedDisk& value);
void fromJson(const Json& in, ProbedDisk& value);
void toJson(Json& out, const ProbedDisks& value);
void fromJson(const Json& in, ProbedDisks& value);

// A probe may go on after the listing that started it stopped waiting: it holds what it needs by value.
using ContentProbe = std::function<ProbedContent(const BlockDevice&)>;

// What a program does about a disk another program of the user is probing: a listing lists it as not yet
// probed at once; a command about one disk waits for that probe as long as it would wait for its own.
enum class OtherProgramsProbe { listAsNotYetProbed, waitForTheirProbe };

class DiskContentStore {
public:
    // How long a listing waits for a disk's probe before it lists the disk as not yet probed.
    static constexpr std::chrono::milliseconds kProbeWait{2000};

    // `file`: where this process keeps probes; `sharedFile`: another user's store to read as well (root's).
    explicit DiskContentStore(std::filesystem::path file, std::optional<std::filesystem::path> sharedFile = {},
                              std::chrono::milliseconds probeWait = kProbeWait,
                              OtherProgramsProbe others = OtherProgramsProbe::listAsNotYetProbed);

    // For the machine under `root`: run/drevon/disk-content.json there for root; for anyone else
    // disk-content.json in their runtime folder (on this machine only), with root's file read as well.
    static DiskContentStore forThisUser(const LinuxRoot& root,
                                        OtherProgramsProbe others = OtherProgramsProbe::listAsNotYetProbed);

    // The content of each of `disks` (devices of `scan`), in order: as kept when the disk has not changed
    // since, else probed now and kept (a node that cannot be looked at, then or now, brings no news).
    // A disk is probed by one program at a time, outside the store's lock: a listing meanwhile reads the
    // store as it stands and lists the disk as not yet probed (no content), and so does a listing whose
    // probe takes longer than its wait (the probe goes on and keeps what it finds while the program
    // runs). A store made to wait for other programs' probes waits for the claim that long first. A disk that could not be probed (nothing found) is not kept. Never throws for the file's
    // sake: without a usable store every disk is probed.
    std::vector<std::vector<LsblkDevice>> contentOf(const LinuxRoot& root, const BlockDeviceScan& scan,
                                                    const std::vector<const BlockDevice*>& disks,
                                                    const ContentProbe& probe) const;

private:
    std::filesystem::path file_;
    std::optional<std::filesystem::path> sharedFile_;
    std::chrono::milliseconds probeWait_;
    OtherProgramsProbe others_;
};

}  // namespace host
