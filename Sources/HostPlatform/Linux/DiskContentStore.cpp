#include "HostPlatform/Linux/DiskContentStore.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"
#include "HostPlatform/Linux/DetachedProbe.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/ProbeEndWait.hpp"
#include "HostPlatform/Linux/RootProbeProcess.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Paths.hpp"

namespace host {
namespace {

constexpr std::string_view kRootStore = "run/drevon/disk-content.json";

// What the kernel changes, and reports a change for, when a disk's content is rewritten under it.
std::string layoutOf(const BlockDevice& disk) {
    auto layout = fmt::format("{}", disk.sizeBytes);
    for (const auto& part : disk.partitions) {
        layout += fmt::format(" {}:{}+{}", part.number, part.startBytes, part.sizeBytes);
    }
    return layout;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

// Without a udev daemon the kernel sends no event when a disk is rewritten in place; what it does keep
// is the modification time of the node written through, the very write udev's own change event answers.
// Partitions the kernel made have nodes of their own; those it did not are written through the disk's.
// A disk image's file may be rewritten without its node (another file system made on the file itself): the file
// itself tells, which no kernel name can.
// A volume of the disk mounted read-write: its writes move the image file's times, while the kernel holds its file
// system. What the kernel tells of it (type, label) it tells from the mounted file system, reading no device.
struct MountedVolume {
    std::string fileSystemType;
    std::optional<std::string> label;
};

struct WritesSeen {
    std::map<std::string, std::int64_t> nodes;
    std::optional<ImageFileState> imageFile;
    std::map<std::string, MountedVolume> mountedWritable;  // by kernel name
};

// The label of the file system mounted at `mountPoint`, as the kernel holds it; none where the file system or this
// account cannot tell it.
std::optional<std::string> mountedLabel(const LinuxRoot& root, const std::string& mountPoint) {
    if (!mountPoint.starts_with('/')) return std::nullopt;
    const int folder = ::open((root / mountPoint.substr(1)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folder < 0) return std::nullopt;
    std::array<char, FSLABEL_MAX> label{};
    const bool told = ::ioctl(folder, FS_IOC_GETFSLABEL, label.data()) == 0;
    ::close(folder);
    if (!told) return std::nullopt;
    return std::string(label.data(), ::strnlen(label.data(), label.size()));
}

std::map<std::string, MountedVolume> mountedWritableVolumes(const LinuxRoot& root, const BlockDevice& disk) {
    std::map<std::string, std::string> names{{disk.deviceNumber, disk.kernelName}};
    for (const auto& part : disk.partitions) names[part.deviceNumber] = part.kernelName;
    std::map<std::string, MountedVolume> mounted;
    for (const auto& mount : readMountInfo(root)) {
        const auto name = names.find(mount.deviceNumber);
        if (name == names.end() || mount.isFileSystemReadOnly()) continue;
        mounted[name->second] = {mount.fileSystemType, mountedLabel(root, mount.mountPoint)};
    }
    return mounted;
}

// Whether every volume of the disk mounted read-write is, by the kernel's own word, the file system the probe `kept`
// found there (its type and label): its writes, not another file system, moved the image file's times.
bool kernelHoldsWhatWasKept(const ProbedDisk& kept, const std::map<std::string, MountedVolume>& mounted) {
    if (mounted.empty()) return false;
    return std::all_of(mounted.begin(), mounted.end(), [&](const auto& volume) {
        const auto& [name, now] = volume;
        return now.label && std::any_of(kept.content.begin(), kept.content.end(), [&](const LsblkDevice& device) {
                   return device.kernelName == name && device.fileSystemType == now.fileSystemType &&
                          device.label == *now.label;
               });
    });
}

std::optional<ImageFileState> imageFileStateOf(const LinuxRoot& root, const BlockDevice& disk) {
    struct stat info {};
    if (!disk.backingFile.starts_with('/') || ::stat((root / disk.backingFile.substr(1)).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return ImageFileState{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                          static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
                          nanoseconds(info.st_ctim)};
}

WritesSeen writesSeenAt(const LinuxRoot& root, const BlockDevice& disk) {
    WritesSeen seen;
    const auto look = [&](const std::string& name) {
        struct stat info {};
        if (::stat((root / ("dev/" + name)).c_str(), &info) == 0) seen.nodes[name] = nanoseconds(info.st_mtim);
    };
    look(disk.kernelName);
    for (const auto& part : disk.partitions) look(part.kernelName);
    seen.imageFile = imageFileStateOf(root, disk);
    if (seen.imageFile) seen.mountedWritable = mountedWritableVolumes(root, disk);
    return seen;
}

bool writtenSince(const std::map<std::string, std::int64_t>& probed, const std::map<std::string, std::int64_t>& now) {
    return std::any_of(now.begin(), now.end(), [&](const auto& node) {
        const auto before = probed.find(node.first);
        return before != probed.end() && before->second != node.second;
    });
}

// Whether the file of the disk image is another, or changed, since the probe `kept`: another file, another size, or
// times that moved. Which write moved them (another file system made on the file, or its volume written through the
// device) only a read of the disk tells, and a listing reads no disk itself: a medium that holds or crawls its reads
// would hold the listing with it. The disk is probed anew, by a probe waited for within its bounds, which finds the
// same where only the volume was written. While the volume stays mounted read-write, the kernel's word on its file
// system stands for that read. Where the probe kept no state of the file (a program that could not look at it, or
// one built before), a change after the probe began tells. A file that cannot be looked at now brings no news.
bool imageFileChangedSince(const ProbedDisk& kept, const WritesSeen& seen) {
    const auto& now = seen.imageFile;
    if (!now) return false;
    if (const auto& then = kept.imageFile) {
        if (then->device != now->device || then->inode != now->inode || then->sizeBytes != now->sizeBytes) return true;
        return *then != *now && !kernelHoldsWhatWasKept(kept, seen.mountedWritable);
    }
    if (!kept.probedAt) return false;
    const auto began = std::chrono::duration_cast<std::chrono::nanoseconds>(kept.probedAt->time_since_epoch());
    return std::max(now->modifiedNs, now->changedNs) > began.count();
}

bool sameDisk(const ProbedDisk& kept, const DiskIdentity& identity) { return kept.identity() == identity; }

const ProbedDisk* findKept(const std::vector<ProbedDisk>& kept, const BlockDevice& disk, const WritesSeen& seen) {
    const auto identity = diskIdentityOf(disk);
    const auto layout = layoutOf(disk);
    for (const auto& entry : kept) {
        if (sameDisk(entry, identity) && entry.layout == layout && !writtenSince(entry.nodesWritten, seen.nodes) &&
            !imageFileChangedSince(entry, seen)) {
            return &entry;
        }
    }
    return nullptr;
}

// A store of another user is read only when that user alone can have written it.
std::optional<ProbedDisks> readSharedStore(const std::filesystem::path& file, uid_t owner,
                                           const std::string& session) {
    try {
        if (!isGuardedFolder(file.parent_path(), owner)) return std::nullopt;
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || info.st_uid != owner || (info.st_mode & 022) != 0) {
            return std::nullopt;
        }
        const auto text = readOwnFileIfExists(file);
        if (!text) return std::nullopt;
        auto stored = decodeJson<ProbedDisks>(*text);
        if (stored.bootSession != session) return std::nullopt;
        return stored;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The file this process keeps its probes in, when it has one in a folder only its user can write to (a
// folder others may write to could be given someone else's findings).
std::optional<std::filesystem::path> keptFile(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    try {
        std::filesystem::create_directories(file.parent_path());
        if (!isGuardedFolder(file.parent_path(), ::geteuid())) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return file;
}

// The store as it stands; writers replace it whole, so it is read without waiting for them.
ProbedDisks readStore(const std::filesystem::path& file, const std::string& session) {
    ProbedDisks stored{session, {}};
    try {
        if (const auto text = readOwnFileIfExists(file)) stored = decodeJson<ProbedDisks>(*text);
    } catch (const std::exception&) {
        // Unreadable or undecodable: probed afresh, and written over.
    }
    if (stored.bootSession != session) stored = ProbedDisks{session, {}};
    return stored;
}

bool isGone(const ProbedDisk& entry, const BlockDeviceScan& scan) {
    const auto* here = scan.device(entry.kernelName);
    if (here == nullptr) return !scan.unread.contains(entry.kernelName);
    return !sameDisk(entry, diskIdentityOf(*here));
}

// Gone as the machine stands now: a process whose look is older than a disk's attach (a probe that outlived its
// listing) takes that attach for gone.
bool isGoneNow(const LinuxRoot& root, const ProbedDisk& entry) {
    const auto here = readBlockDevice(root, entry.kernelName);
    return !here || !sameDisk(entry, diskIdentityOf(*here));
}

// Under the store's lock, held only for the read and the write: `change` edits what is kept.
void updateStore(const std::filesystem::path& file, const std::string& session,
                 const std::function<void(std::vector<ProbedDisk>&)>& change) {
    try {
        FileLock lock(file.string() + ".lock");
        auto stored = readStore(file, session);
        const auto before = encodeJson(stored);
        change(stored.disks);
        if (const auto after = encodeJson(stored); after != before) writeFileAtomically(file, after);
    } catch (const std::exception&) {
        // The next listing probes again; this one's findings stand.
    }
}

// Keeps `probed` in place of what was kept of that disk.
void keepProbed(const std::filesystem::path& file, const std::string& session, const ProbedDisk& probed) {
    updateStore(file, session, [&](std::vector<ProbedDisk>& disks) {
        std::erase_if(disks, [&](const ProbedDisk& entry) { return sameDisk(entry, probed.identity()); });
        disks.push_back(probed);
    });
}

// Drops the disks that are gone from `scan` and from the machine now.
void dropGone(const LinuxRoot& root, const std::filesystem::path& file, const std::string& session,
              const BlockDeviceScan& scan) {
    updateStore(file, session, [&](std::vector<ProbedDisk>& disks) {
        std::erase_if(disks, [&](const ProbedDisk& entry) { return isGone(entry, scan) && isGoneNow(root, entry); });
    });
}

ProbedDisk probedDiskOf(const BlockDevice& disk, WritesSeen seen, const ProbedContent& found,
                       std::chrono::system_clock::time_point probedAt) {
    const auto identity = diskIdentityOf(disk);
    return ProbedDisk{identity.kernelName, identity.deviceNumber, identity.uniqueId, identity.diskSequence,
                      layoutOf(disk),      std::move(seen.nodes),   seen.imageFile,    found.devices,
                      probedAt,            found.complete,          found.diskFailed,  found.unreached};
}

ProbedContent probedContentOf(const ProbedDisk& kept) {
    ProbedContent content;
    content.devices = kept.content;
    content.complete = kept.complete;
    content.diskFailed = kept.diskFailed;
    content.unreached = kept.unreached;
    return content;
}

DiskContent contentFrom(const ProbedContent& found) {
    DiskContent content{found.devices, DiskContentState::known, {}};
    if (found.isUnreadable()) {
        content.state = DiskContentState::unreadable;
    } else if (!found.complete) {
        content.state = DiskContentState::partlyProbed;
    }
    for (const auto& part : found.unreached) content.partitionStates[part] = DiskContentState::notYetProbed;
    return content;
}

DiskContent contentFrom(const ProbedDisk& kept) { return contentFrom(probedContentOf(kept)); }


// What a probe that read nothing found: the disk itself, and that its reads failed.
ProbedContent nothingRead(const BlockDevice& disk) {
    LsblkDevice whole;
    whole.kernelName = disk.kernelName;
    whole.type = "disk";
    whole.sizeBytes = disk.sizeBytes;
    ProbedContent nothing;
    nothing.devices = {whole};
    nothing.complete = false;
    nothing.diskFailed = true;
    return nothing;
}

// One disk's probe, run on a thread of its own so that a program waits for it no longer than it means to.
class ProbeRun {
public:
    void finish(ProbedContent found) {
        const std::lock_guard lock(mutex_);
        found_ = std::move(found);
        done_.notify_all();
    }

    // What the probe found, or nothing yet when it has not ended by `deadline`.
    std::optional<ProbedContent> waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        done_.wait_until(lock, deadline, [&] { return found_.has_value(); });
        return found_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<ProbedContent> found_;
};

// Runs `probe` on a thread that is left to itself: its run ends it, not the caller.
std::shared_ptr<ProbeRun> runOnThread(std::function<ProbedContent()> probe) {
    auto run = std::make_shared<ProbeRun>();
    std::thread([run, probe = std::move(probe)] {
        ProbedContent found;
        try {
            found = probe();
        } catch (const std::exception&) {
            // Nothing found and nothing kept: the next listing probes again.
        }
        run->finish(std::move(found));
    }).detach();
    return run;
}

// A probe on a thread of this program (it ends with the program), kept when it found anything.
std::shared_ptr<ProbeRun> startProbe(const BlockDevice& disk, WritesSeen seen,
                                     const ContentProbe& probe, const std::optional<std::filesystem::path>& file,
                                     const std::string& session, std::optional<DiskProbeClaim> claim,
                                     std::optional<ProbedContent> earlier) {
    auto held = std::make_shared<std::optional<DiskProbeClaim>>(std::move(claim));
    return runOnThread([disk, seen = std::move(seen), probe, file, session, held, earlier] {
        const auto probedAt = std::chrono::system_clock::now();
        auto found = probe(disk, earlier ? &*earlier : nullptr);
        if (file) keepProbeReads(probeReadRecordBeside(*file), session, found.troubledReads);
        // A disk that could not be probed (nothing found) is not kept.
        if (file && !found.devices.empty()) {
            keepProbed(*file, session, probedDiskOf(disk, seen, found, probedAt));
        }
        held->reset();
        return found;
    });
}

// Waits until root's probe `pid` of the attach `disk` has ended, or `deadline` passes; true when it ended.
bool rootProbeEndedBy(const LinuxRoot& root, pid_t pid, const DiskAttach& disk,
                      std::chrono::steady_clock::time_point deadline) {
    return processEndedBy(root, pid, [&] { return isRootProbe(root, pid, disk); }, deadline);
}

// Root's probe of the attach `disk` waits for other users' probes of it to give way to it (each stops at its next
// read), so that the disk is read by one probe at a time. A read the disk does not answer holds a probe up to the
// grace after which that probe gives its read up; root's probe then reads all the same. A probe its user holds still
// (stopped, traced, frozen) reads nothing and would never give way: it is not waited for, whenever it is held.
void usersProbesGaveWay(const LinuxRoot& root, const DiskAttach& disk) {
    using Clock = std::chrono::steady_clock;
    constexpr auto stillLookInterval = std::chrono::milliseconds(200);
    const auto deadline = Clock::now() + kStuckReadGrace;
    for (const auto pid : usersProbesOf(root, disk)) {
        const auto probing = [&] { return isUsersProbe(root, pid, disk) && !isHeldStill(root, pid); };
        while (!processEndedBy(root, pid, probing, std::min(deadline, Clock::now() + stillLookInterval)) &&
               Clock::now() < deadline) {
        }
    }
}

template <class Coder, class Device>
void deviceMembers(Coder&& coder, Device& value) {
    coder("kernelName", value.kernelName)("type", value.type)("fileSystemType", value.fileSystemType)(
        "fileSystemVersion", value.fileSystemVersion)("label", value.label)("uuid", value.uuid)(
        "partitionType", value.partitionType)("partitionTypeName", value.partitionTypeName)(
        "partitionLabel", value.partitionLabel)("partitionUuid", value.partitionUuid)(
        "partitionTableType", value.partitionTableType)("model", value.model)("serial", value.serial)(
        "sizeBytes", value.sizeBytes)("partitionNumber", value.partitionNumber)("startBytes", value.startBytes);
}

template <class Coder, class State>
void imageFileMembers(Coder&& coder, State& value) {
    coder("device", value.device)("inode", value.inode)("sizeBytes", value.sizeBytes)("modifiedNs", value.modifiedNs)(
        "changedNs", value.changedNs);
}

}  // namespace

void toJson(Json& out, const LsblkDevice& value) { deviceMembers(JsonObjectWriter{out}, value); }
void fromJson(const Json& in, LsblkDevice& value) { deviceMembers(JsonObjectReader{in}, value); }

void toJson(Json& out, const ImageFileState& value) { imageFileMembers(JsonObjectWriter{out}, value); }
void fromJson(const Json& in, ImageFileState& value) { imageFileMembers(JsonObjectReader{in}, value); }

void toJson(Json& out, const ProbedDisk& value) {
    JsonObjectWriter{out}("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("layout", value.layout)(
        "nodesWritten", value.nodesWritten)("imageFile", value.imageFile)("content", value.content)(
        "complete", value.complete)("diskFailed", value.diskFailed)("unreached", value.unreached)("probedAt", value.probedAt ? std::optional(iso8601::formatMillis(*value.probedAt)) : std::nullopt);
}

void fromJson(const Json& in, ProbedDisk& value) {
    JsonObjectReader reader{in};
    reader("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)("uniqueId", value.uniqueId)(
        "diskSequence", value.diskSequence)("layout", value.layout)("content", value.content);
    // Probes kept by a program that did not note write times: nothing is known to have been written since.
    if (reader.has("nodesWritten")) reader("nodesWritten", value.nodesWritten);
    reader("imageFile", value.imageFile);
    if (reader.has("complete")) reader("complete", value.complete);
    // Kept before probes told failed reads from spent bounds: an incomplete one had a read fail.
    value.diskFailed = !value.complete;
    if (reader.has("diskFailed")) reader("diskFailed", value.diskFailed);
    if (reader.has("unreached")) reader("unreached", value.unreached);
    std::optional<std::string> probedAt;
    if (reader.has("probedAt")) reader("probedAt", probedAt);
    if (probedAt) value.probedAt = iso8601::parseMillis(*probedAt);
}

void toJson(Json& out, const ProbedDisks& value) {
    JsonObjectWriter{out}("bootSession", value.bootSession)("disks", value.disks);
}

void fromJson(const Json& in, ProbedDisks& value) {
    JsonObjectReader{in}("bootSession", value.bootSession)("disks", value.disks);
}

DiskContentStore::DiskContentStore(std::filesystem::path file, std::optional<std::filesystem::path> sharedFile,
                                   ProbeWait wait, DetachedProbeStart startDetached)
    : file_(std::move(file)),
      sharedFile_(std::move(sharedFile)),
      wait_(std::move(wait)),
      startDetached_(std::move(startDetached)) {}

DiskContentStore DiskContentStore::forThisUser(const LinuxRoot& root, ProbeWait wait) {
    const auto rootStore = root / kRootStore;
    // Probes outlive the program only on this machine: the probing process looks at the machine itself.
    DetachedProbeStart detached;
    if (root.path == "/") detached = startDetachedProbe;
    if (::geteuid() == 0) return DiskContentStore(rootStore, {}, std::move(wait), std::move(detached));
    try {
        if (root.path == "/") {
            return DiskContentStore(paths::runtimeDir() / "drevon" / "disk-content.json", rootStore,
                                    std::move(wait), std::move(detached));
        }
    } catch (const std::system_error&) {
        // Without a runtime folder this user's probes are not kept; root's are still read.
    }
    return DiskContentStore({}, rootStore, std::move(wait));
}

std::vector<DiskContent> DiskContentStore::contentOf(const LinuxRoot& root, const BlockDeviceScan& scan,
                                                     const std::vector<const BlockDevice*>& disks,
                                                     const ContentProbe& probe) const {
    std::vector<DiskContent> contents(disks.size());
    if (disks.empty()) return contents;
    const auto session = readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
    std::optional<ProbedDisks> shared;
    if (sharedFile_) shared = readSharedStore(*sharedFile_, 0, session);
    const auto own = keptFile(file_);
    const auto stored = own ? readStore(*own, session) : ProbedDisks{session, {}};
    const auto claims = own ? std::optional(own->string() + ".probing") : std::nullopt;

    // A probe not ended yet: on a thread of this program, in a process that holds the disk's claim (started by
    // this program or another of this user's), or in a probing process of root's.
    struct Pending {
        std::shared_ptr<ProbeRun> run;
        bool claimed = false;
        std::optional<pid_t> rootProbe;
        std::optional<ProbedContent> earlier;
    };
    std::vector<Pending> pending(disks.size());
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto& disk = *disks[i];
        auto& probing = pending[i];
        // Looked at before the probe: a write while it reads is news to the next listing.
        auto seen = writesSeenAt(root, disk);
        if (const auto* kept = findKept(stored.disks, disk, seen)) {
            contents[i] = contentFrom(*kept);
            // A probe that stopped before the end is gone on with.
            if (kept->unreached.empty()) continue;
            probing.earlier = probedContentOf(*kept);
        } else if (const auto* sharedKept = shared ? findKept(shared->disks, disk, seen) : nullptr) {
            // Root's next listing goes on with a probe of root's that stopped before the end.
            contents[i] = contentFrom(*sharedKept);
            if (sharedKept->unreached.empty() || !(probing.rootProbe = rootProbeOf(root, DiskAttach::of(disk)))) {
                continue;
            }
            probing.earlier = probedContentOf(*sharedKept);
            continue;
        } else {
            contents[i].state = DiskContentState::notYetProbed;
        }
        // What the program shows nothing of is worth no probe.
        if (!wait_.shows(disk)) continue;
        // Root's probe, when it runs, is waited for rather than read beside.
        if (sharedFile_ && (probing.rootProbe = rootProbeOf(root, DiskAttach::of(disk)))) continue;
        // A disk this user cannot open (some sandboxes refuse even root) is probed by none of its programs: nothing
        // is claimed, started or waited for, by this program or by the others listing the disks meanwhile.
        if (!canOpenDisk(root, disk)) {
            if (!probing.earlier) contents[i] = DiskContent{};
            continue;
        }
        // One probe of a disk at a time. A claim file that cannot be used stops no probe.
        std::optional<DiskProbeClaim> claim;
        if (claims) {
            auto attempt = DiskProbeClaim::take(*claims, disk.deviceNumber, disk.diskSequence);
            if (attempt.heldElsewhere) {
                probing.claimed = true;
                continue;
            }
            claim = std::move(attempt.claim);
            // A probe that ended since the store was read leaves nothing to do.
            const auto current = readStore(*own, session);
            if (const auto* justKept = findKept(current.disks, disk, seen)) {
                contents[i] = contentFrom(*justKept);
                if (justKept->unreached.empty()) continue;
                probing.earlier = probedContentOf(*justKept);
            }
        }
        if (own && startDetached_ && startDetached_(disk, claim ? &*claim : nullptr)) {
            // The probing process holds the claim now; without one, nothing tells when it ends.
            probing.claimed = claim.has_value();
            continue;
        }
        probing.run = startProbe(disk, std::move(seen), probe, own, session, std::move(claim), probing.earlier);
    }
    // Disks that are gone, or attached anew, are never asked about again.
    if (own && std::any_of(stored.disks.begin(), stored.disks.end(),
                           [&](const ProbedDisk& entry) { return isGone(entry, scan); })) {
        dropGone(root, *own, session, scan);
    }
    // A probe that takes longer (a slow or failing disk) goes on alone and keeps what it finds.
    const auto deadline = wait_.deadlineFrom(std::chrono::steady_clock::now());
    // A probe is waited for within its first `limit` alone, whichever program waits: one that runs longer is a slow
    // disk's, and a program that comes to it later (the next of the programs of one refresh, each looking anew)
    // lists that disk as not yet probed at once rather than waiting the limit again.
    const auto waitEndFor = [&](std::optional<pid_t> probe) {
        const auto started = probe ? processStartedAt(root, *probe) : std::nullopt;
        return started ? std::min(deadline, *started + wait_.limit) : deadline;
    };
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto& disk = *disks[i];
        const auto& probing = pending[i];
        if (!wait_.waitsFor(disk)) continue;
        // What a probe that ended kept, if anything; a probe that kept nothing could not open the disk (or gave way).
        const auto keptIn = [&](const std::optional<ProbedDisks>& store) {
            const auto* kept = store ? findKept(store->disks, disk, writesSeenAt(root, disk)) : nullptr;
            if (kept != nullptr) contents[i] = contentFrom(*kept);
            return kept != nullptr;
        };
        const auto keptOrNothingIn = [&](const std::optional<ProbedDisks>& store) {
            if (!keptIn(store)) contents[i] = probing.earlier ? contentFrom(*probing.earlier) : DiskContent{};
        };
        if (probing.run) {
            if (const auto found = probing.run->waitUntil(deadline)) contents[i] = contentFrom(*found);
            continue;
        }
        auto rootProbe = probing.rootProbe;
        if (probing.claimed) {
            const auto until = waitEndFor(ownProbeOf(root, DiskAttach::of(disk)));
            if (!claimLetGoBy(*claims, disk.deviceNumber, disk.diskSequence, until)) continue;
            if (keptIn(readStore(*own, session))) continue;
            // This user's probe kept nothing: it could not open the disk, or it gave way to root's probe, whose
            // findings are listed instead (once it has ended).
            if (sharedFile_) rootProbe = rootProbeOf(root, DiskAttach::of(disk));
            if (!rootProbe) {
                keptOrNothingIn(sharedFile_ ? readSharedStore(*sharedFile_, 0, session) : std::nullopt);
                continue;
            }
        }
        if (rootProbe && rootProbeEndedBy(root, *rootProbe, DiskAttach::of(disk), waitEndFor(rootProbe))) {
            keptOrNothingIn(readSharedStore(*sharedFile_, 0, session));
        }
    }
    return contents;
}

void DiskContentStore::probeAndKeep(const LinuxRoot& root, const DiskAttach& attach,
                                    std::optional<DiskProbeClaim> claim, ProbeReadBounds bounds) const {
    const auto own = keptFile(file_);
    const auto scan = scanSysBlock(root);
    const auto* found = scan.device(attach.kernelName);
    if (!own || found == nullptr || !attach.isAttachOf(*found)) return;
    const auto disk = *found;
    const auto session = readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
    auto seen = writesSeenAt(root, disk);
    // A probe that stopped before the end is gone on with; a finished one leaves nothing to do.
    std::optional<ProbedContent> earlier;
    const auto stored = readStore(*own, session);
    if (const auto* kept = findKept(stored.disks, disk, seen)) {
        if (kept->unreached.empty()) return;
        earlier = probedContentOf(*kept);
    }
    // Root's probe is the one every user's programs list: other users' probes give way to it (they read the disk
    // only while root's does not run).
    const bool rootsProbe = ::geteuid() == 0;
    if (rootsProbe) usersProbesGaveWay(root, attach);
    const auto giveWay = [&] { return !rootsProbe && rootProbeOf(root, attach).has_value(); };
    const auto probedAt = std::chrono::system_clock::now();
    const auto probed = probeDiskContent(root, disk, bounds, earlier ? &*earlier : nullptr, giveWay);
    keepProbeReads(probeReadRecordBeside(*own), session, probed.troubledReads);
    // What a probe that gave way found would be listed before root's findings: it is not kept.
    if (!probed.devices.empty() && !probed.gaveWay) {
        keepProbed(*own, session, probedDiskOf(disk, std::move(seen), probed, probedAt));
    }
    claim.reset();
}

void DiskContentStore::keepUnreadable(const LinuxRoot& root, const DiskAttach& attach) const {
    const auto own = keptFile(file_);
    const auto scan = scanSysBlock(root);
    const auto* disk = scan.device(attach.kernelName);
    if (!own || disk == nullptr || !attach.isAttachOf(*disk)) return;
    const auto session = readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
    auto seen = writesSeenAt(root, *disk);
    const auto stored = readStore(*own, session);
    if (findKept(stored.disks, *disk, seen) != nullptr) return;
    keepProbed(*own, session,
                probedDiskOf(*disk, std::move(seen), nothingRead(*disk), std::chrono::system_clock::now()));
}

}  // namespace host
