#pragma once
// What the disks' own content said when it was last probed, kept for the boot session so that a disk is
// probed once per attach and again only when the kernel changes it (its size or its partitions; a new
// medium or a new attach gives it a new sequence number) or records a write through one of its nodes
// (mkfs, wipefs, a partitioning tool: content rewritten in place), or the file of a disk image changed (another
// file put in its place, another size, or a write to it: another file system made on the file itself, or its volume's
// own writes, after which the probe finds the same). Listing the disks is then no reason to read them:
// on a failing disk every read of a bad
// sector costs seconds of error recovery and leaves I/O errors in the kernel's log that would be counted
// against the disk.
//
// Each user keeps the probes of their own programs in a file of their runtime folder; root's are kept in
// /run/drevon, readable by everyone (what a probe finds holds no secret), since other users can seldom
// open the disks themselves. A probe, once started, runs to its end whatever becomes of the program that
// started it, so a slow disk is read once per attach however briefly each listing looks.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/Disks/DiskAliasMap.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Linux/DiskContentProbe.hpp"
#include "HostPlatform/Linux/DiskContentState.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// A disk image's file as it stood: which file it is (its file system's device and its inode), its size, and the
// last change of its data and of its inode, in nanoseconds since the epoch. A write moves both times, and no program
// sets the inode's back. Times that moved tell a write, not what it changed: the file may have been made anew beside
// the device (another file system made on the file), or its volume written through the device, or both; the disk is
// probed anew to tell (the device's write count tells nothing: the kernel keeps it across detach and attach, and a
// volume written and a file made anew move it alike).
struct ImageFileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const ImageFileState&) const = default;
};

struct ProbedDisk {
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;
    std::optional<std::uint64_t> diskSequence;
    std::string layout;  // the disk's size and the kernel's partitions when it was probed
    // The last write through each of the disk's nodes (its own, its partitions') before it was probed, by
    // kernel name, in nanoseconds since the epoch; nodes that could not be looked at are left out.
    std::map<std::string, std::int64_t> nodesWritten;
    // A disk image's file before it was probed; none when it could not be looked at.
    std::optional<ImageFileState> imageFile;
    std::vector<LsblkDevice> content;
    // When the probe began: a disk is read once per attach, so this changes only when the disk did.
    std::optional<std::chrono::system_clock::time_point> probedAt;
    // False when a read failed: what the other reads found is kept all the same, and the disk is not read
    // again for it; its next attach is probed afresh. Partitions the probe stopped before are read by a later one.
    bool complete = true;
    bool diskFailed = false;
    std::vector<std::string> unreached;

    DiskIdentity identity() const { return {kernelName, deviceNumber, uniqueId, diskSequence}; }
};

struct ProbedDisks {
    std::string bootSession;
    std::vector<ProbedDisk> disks;
};

void toJson(Json& out, const LsblkDevice& value);
void fromJson(const Json& in, LsblkDevice& value);
void toJson(Json& out, const ImageFileState& value);
void fromJson(const Json& in, ImageFileState& value);
void toJson(Json& out, const ProbedDisk& value);
void fromJson(const Json& in, ProbedDisk& value);
void toJson(Json& out, const ProbedDisks& value);
void fromJson(const Json& in, ProbedDisks& value);

// A probe may go on after the listing that started it stopped waiting: it holds what it needs by value.
// `earlier`: what a probe that stopped before the end found, for the probe to go on from.
using ContentProbe = std::function<ProbedContent(const BlockDevice&, const ProbedContent* earlier)>;

// Starts a probe of `disk` that outlives the program: a process of its own that holds the disk's claim
// (handed over with `claim`; none when the claim file could not be used), probes the disk and keeps what
// it found. False when no such process could be started.
using DetachedProbeStart = std::function<bool(const BlockDevice& disk, const DiskProbeClaim* claim)>;

struct DiskContent {
    std::vector<LsblkDevice> devices;
    DiskContentState state = DiskContentState::known;
    // Partitions whose content is not known although the disk's is, by kernel name.
    std::map<std::string, DiskContentState> partitionStates;
};

// How long a program waits for probes, at most `limit`, and for each probe no longer than `limit` after that probe
// began (see contentOf): a listing waits for every probe of the disks it lists,
// whoever runs it (itself, another program, root); a command about one disk (`onlyDisk`, its kernel name)
// waits for that disk's probe alone and lists every other disk being probed as not yet probed at once. A
// program that shows drives alone (`drivesOnly`) neither probes a disk image nor waits for one: what was kept
// of it stands. `until`: the deadline of the command the program is part of, shared by all its programs so
// that they wait once between them.
struct ProbeWait {
    ProbeWait(std::chrono::milliseconds limit = std::chrono::milliseconds(2000),
              std::optional<std::string> onlyDisk = std::nullopt)
        : limit(limit), onlyDisk(std::move(onlyDisk)) {}

    std::chrono::milliseconds limit;
    std::optional<std::string> onlyDisk;
    bool drivesOnly = false;
    std::optional<std::chrono::steady_clock::time_point> until;

    // Whether the program shows anything of what `disk` holds.
    bool shows(const BlockDevice& disk) const { return !drivesOnly || disk.backingFile.empty(); }
    // Whether the program waits for a probe of `disk`.
    bool waitsFor(const BlockDevice& disk) const {
        return shows(disk) && (!onlyDisk || *onlyDisk == disk.kernelName);
    }
    // The end of a wait that begins at `now`.
    std::chrono::steady_clock::time_point deadlineFrom(std::chrono::steady_clock::time_point now) const {
        return until ? std::min(*until, now + limit) : now + limit;
    }
};

class DiskContentStore {
public:
    // `file`: where this process keeps probes; `sharedFile`: another user's store to read as well (root's).
    // Without `startDetached` a probe runs on a thread of this program and ends with it.
    explicit DiskContentStore(std::filesystem::path file, std::optional<std::filesystem::path> sharedFile = {},
                              ProbeWait wait = {}, DetachedProbeStart startDetached = {});

    // For the machine under `root`: run/drevon/disk-content.json there for root; for anyone else
    // disk-content.json in their runtime folder (on this machine only), with root's file read as well. On
    // this machine its probes run in processes of the disk utility stand-in that outlive the program.
    static DiskContentStore forThisUser(const LinuxRoot& root, ProbeWait wait = {});

    // The content of each of `disks` (devices of `scan`), in order: as kept when the disk has not changed
    // since, else probed now and kept (a node that cannot be looked at, then or now, brings no news).
    // A disk is probed by one probe at a time, outside the store's lock, which holds the disk's claim until
    // it has kept what it found; a disk whose probe has not ended within the wait is not yet probed. Never
    // throws for the file's sake: without a usable store every disk is probed.
    std::vector<DiskContent> contentOf(const LinuxRoot& root, const BlockDeviceScan& scan,
                                       const std::vector<const BlockDevice*>& disks, const ContentProbe& probe) const;

    // The probing process's side: probes the attach `disk` under `claim` (handed over by the program that
    // started it), within `bounds`, and keeps what it found (going on from a probe that stopped before the
    // end); nothing when that attach is gone. A read the disk never answers holds it: see keepUnreadable. Another
    // user's probe gives way to root's probe of the same attach at its next read and keeps nothing, so that user's
    // programs list root's findings; root's probe reads once the others have given way.
    void probeAndKeep(const LinuxRoot& root, const DiskAttach& disk, std::optional<DiskProbeClaim> claim,
                      ProbeReadBounds bounds = {}) const;

    // For a probe given up on (a read the disk never answered): the attach `disk` is kept as unreadable until the
    // disk is attached again, unless that probe kept what it found meanwhile.
    void keepUnreadable(const LinuxRoot& root, const DiskAttach& disk) const;

private:
    std::filesystem::path file_;
    std::optional<std::filesystem::path> sharedFile_;
    ProbeWait wait_;
    DetachedProbeStart startDetached_;
};

}  // namespace host
