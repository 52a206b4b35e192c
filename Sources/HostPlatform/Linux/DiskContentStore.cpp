#include "HostPlatform/Linux/DiskContentStore.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <system_error>

#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/JsonCodec.hpp"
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

// Without a udev daemon the kernel sends no event when a disk is rewritten in place; what it does keep
// is the modification time of the node written through, the very write udev's own change event answers.
// Partitions the kernel made have nodes of their own; those it did not are written through the disk's.
std::map<std::string, std::int64_t> nodesWrittenAt(const LinuxRoot& root, const BlockDevice& disk) {
    std::map<std::string, std::int64_t> written;
    const auto look = [&](const std::string& kernelName) {
        struct stat info {};
        if (::stat((root / ("dev/" + kernelName)).c_str(), &info) != 0) return;
        written[kernelName] = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    };
    look(disk.kernelName);
    for (const auto& part : disk.partitions) look(part.kernelName);
    return written;
}

bool writtenSince(const std::map<std::string, std::int64_t>& probed, const std::map<std::string, std::int64_t>& now) {
    return std::any_of(now.begin(), now.end(), [&](const auto& node) {
        const auto before = probed.find(node.first);
        return before != probed.end() && before->second != node.second;
    });
}

bool sameDisk(const ProbedDisk& kept, const DiskIdentity& identity) {
    return DiskIdentity{kept.kernelName, kept.deviceNumber, kept.uniqueId, kept.diskSequence} == identity;
}

const ProbedDisk* findKept(const std::vector<ProbedDisk>& kept, const BlockDevice& disk,
                           const std::map<std::string, std::int64_t>& nodesWritten) {
    const auto identity = diskIdentityOf(disk);
    const auto layout = layoutOf(disk);
    for (const auto& entry : kept) {
        if (sameDisk(entry, identity) && entry.layout == layout && !writtenSince(entry.nodesWritten, nodesWritten)) {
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

}  // namespace

namespace {

template <class Coder, class Device>
void deviceMembers(Coder&& coder, Device& value) {
    coder("kernelName", value.kernelName)("type", value.type)("fileSystemType", value.fileSystemType)(
        "fileSystemVersion", value.fileSystemVersion)("label", value.label)("uuid", value.uuid)(
        "partitionType", value.partitionType)("partitionTypeName", value.partitionTypeName)(
        "partitionLabel", value.partitionLabel)("partitionUuid", value.partitionUuid)(
        "partitionTableType", value.partitionTableType)("model", value.model)("serial", value.serial)(
        "sizeBytes", value.sizeBytes)("partitionNumber", value.partitionNumber)("startBytes", value.startBytes);
}

}  // namespace

void toJson(Json& out, const LsblkDevice& value) { deviceMembers(JsonObjectWriter{out}, value); }
void fromJson(const Json& in, LsblkDevice& value) { deviceMembers(JsonObjectReader{in}, value); }

void toJson(Json& out, const ProbedDisk& value) {
    JsonObjectWriter{out}("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("layout", value.layout)(
        "nodesWritten", value.nodesWritten)("content", value.content);
}

void fromJson(const Json& in, ProbedDisk& value) {
    JsonObjectReader reader{in};
    reader("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)("uniqueId", value.uniqueId)(
        "diskSequence", value.diskSequence)("layout", value.layout)("content", value.content);
    // Probes kept by a program that did not note write times: nothing is known to have been written since.
    if (reader.has("nodesWritten")) reader("nodesWritten", value.nodesWritten);
}

void toJson(Json& out, const ProbedDisks& value) {
    JsonObjectWriter{out}("bootSession", value.bootSession)("disks", value.disks);
}

void fromJson(const Json& in, ProbedDisks& value) {
    JsonObjectReader{in}("bootSession", value.bootSession)("disks", value.disks);
}

DiskContentStore::DiskContentStore(std::filesystem::path file, std::optional<std::filesystem::path> sharedFile)
    : file_(std::move(file)), sharedFile_(std::move(sharedFile)) {}

DiskContentStore DiskContentStore::forThisUser(const LinuxRoot& root) {
    const auto rootStore = root / kRootStore;
    if (::geteuid() == 0) return DiskContentStore(rootStore);
    try {
        if (root.path == "/") return DiskContentStore(paths::runtimeDir() / "drevon" / "disk-content.json", rootStore);
    } catch (const std::system_error&) {
        // Without a runtime folder this user's probes are not kept; root's are still read.
    }
    return DiskContentStore({}, rootStore);
}

std::vector<std::vector<LsblkDevice>> DiskContentStore::contentOf(const LinuxRoot& root, const BlockDeviceScan& scan,
                                                                  const std::vector<const BlockDevice*>& disks,
                                                                  const ContentProbe& probe) const {
    std::vector<std::vector<LsblkDevice>> contents;
    if (disks.empty()) return contents;
    const auto session = readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
    std::optional<ProbedDisks> shared;
    if (sharedFile_) shared = readSharedStore(*sharedFile_, 0, session);

    std::optional<FileLock> lock;
    ProbedDisks stored{session, {}};
    bool keeping = !file_.empty();
    if (keeping) {
        try {
            std::filesystem::create_directories(file_.parent_path());
            // A folder others may write to could be given someone else's findings.
            if (!isGuardedFolder(file_.parent_path(), ::geteuid())) throw std::system_error(EPERM, std::generic_category());
            lock.emplace(file_.string() + ".lock");
            if (const auto text = readOwnFileIfExists(file_)) stored = decodeJson<ProbedDisks>(*text);
        } catch (const std::exception&) {
            // Unreadable or undecodable: probed afresh, and written over when the folder allows it.
            keeping = lock.has_value();
        }
        if (stored.bootSession != session) stored = ProbedDisks{session, {}};
    }

    bool changed = false;
    for (const auto* disk : disks) {
        // Looked at before the probe: a write while it reads is news to the next listing.
        const auto nodesWritten = nodesWrittenAt(root, *disk);
        if (const auto* kept = findKept(stored.disks, *disk, nodesWritten)) {
            contents.push_back(kept->content);
            continue;
        }
        if (const auto* kept = shared ? findKept(shared->disks, *disk, nodesWritten) : nullptr) {
            contents.push_back(kept->content);
            continue;
        }
        auto found = probe(*disk);
        if (!found.empty()) {
            const auto identity = diskIdentityOf(*disk);
            std::erase_if(stored.disks, [&](const ProbedDisk& entry) { return sameDisk(entry, identity); });
            stored.disks.push_back({identity.kernelName, identity.deviceNumber, identity.uniqueId,
                                    identity.diskSequence, layoutOf(*disk), nodesWritten, found});
            changed = true;
        }
        contents.push_back(std::move(found));
    }
    // Disks that are gone, or attached anew, are never asked about again.
    const auto before = stored.disks.size();
    std::erase_if(stored.disks, [&](const ProbedDisk& entry) {
        const auto* here = scan.device(entry.kernelName);
        return here == nullptr || !sameDisk(entry, diskIdentityOf(*here));
    });
    changed = changed || stored.disks.size() != before;
    if (keeping && changed) {
        try {
            writeFileAtomically(file_, encodeJson(stored));
        } catch (const std::system_error&) {
            // The next listing probes again; this one's findings stand.
        }
    }
    return contents;
}

}  // namespace host
