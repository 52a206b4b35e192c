#include "HostPlatform/Linux/DiskLook.hpp"

#include <mutex>
#include <utility>

#include "HostPlatform/Disks/DiskAliasStore.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Linux/BlockReport.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DiskContentStore.hpp"

namespace host {
namespace {

std::mutex heldMutex;
std::shared_ptr<DiskLook> held;  // guarded by heldMutex

}  // namespace

DiskLook::DiskLook(LinuxRoot root, std::optional<std::filesystem::path> aliasStore,
                   std::optional<ImageReading> images)
    : root_(std::move(root)), aliasStore_(std::move(aliasStore)), images_(images) {}

const std::filesystem::path& DiskLook::aliasStore() {
    storeNamed_.run([&] {
        if (!aliasStore_) aliasStore_ = DiskAliasStore::defaultFile();
    });
    return *aliasStore_;
}

bool DiskLook::keepsAliasesIn(const std::filesystem::path& aliasStore) { return this->aliasStore() == aliasStore; }

const BlockDeviceScan& DiskLook::scan() {
    scanRead_.run([&] {
        // What the command has told by the first read decides what is read of the disk images.
        const auto namedDisk = images_ ? std::nullopt : toldOneDisk();
        if (namedDisk && readOneDiskAsRecorded(*namedDisk)) return;
        const auto images = images_.value_or(namedDisk || toldDrivesOnly() ? ImageReading::namesOnly
                                                                           : ImageReading::everything);
        scan_ = scanSysBlock(root_, images);
        if (namedDisk) readNamedDiskInFull(*namedDisk);
    });
    return scan_;
}

// The disk the alias map records under the alias, and every device that is no disk image, read in full; nothing of
// the other images. Taken only when the map accounts for every disk read as it is now: a disk attached or changed
// since the last listing, or a map of another boot, leaves nothing read and the look reads every disk.
bool DiskLook::readOneDiskAsRecorded(const std::string& alias) {
    const auto map = LinuxDiskAliases(root_, aliasStore()).recordedMap();
    const auto kernelName = map ? recordedKernelNameOf(*map, alias) : std::nullopt;
    if (!kernelName) return false;
    auto scan = scanSysBlockWithOneImage(root_, *kernelName);
    auto table = recordedTableFor(*map, scan);
    if (!table || !table->disk(alias)) return false;
    scan_ = std::move(scan);
    aliasesRead_.run([&] { aliases_ = std::move(*table); });
    return true;
}

// The disk is found among the aliases of what names every disk; an image swapped for another between the two
// reads is left as it was named (and so unlisted), and a disk that is not here is read no further.
void DiskLook::readNamedDiskInFull(const std::string& alias) {
    aliasesRead_.run([&] { readAliases(); });
    const auto* disk = aliases_.disk(alias);
    if (disk == nullptr || !disk->present) return;
    for (auto& device : scan_.devices) {
        if (device.kernelName != disk->kernelName || !device.namedOnly) continue;
        auto full = readBlockDevice(root_, device.kernelName);
        if (full && full->backingFile == device.backingFile && DiskAttach::of(device).isAttachOf(*full)) {
            device = std::move(*full);
        }
    }
}

const std::vector<MountEntry>& DiskLook::mounts() {
    mountsRead_.run([&] { mounts_ = readMountInfo(root_); });
    return mounts_;
}

// Called with the scan read: the scan of a command about one disk reads the aliases first.
void DiskLook::readAliases() { aliases_ = LinuxDiskAliases(root_, aliasStore()).tableFor(scan_, mounts()); }

const DiskAliasTable& DiskLook::aliases() {
    scan();
    aliasesRead_.run([&] { readAliases(); });
    return aliases_;
}

const DiskAliasTable& DiskLook::aliasesWithGoneDisks() {
    goneRead_.run([&] { withGone_ = LinuxDiskAliases(root_, aliasStore()).withGoneDisks(aliases()); });
    return withGone_;
}

const std::filesystem::path& DiskLook::aliasMapFile() {
    aliases();
    return aliasStore();
}

const LsblkReport& DiskLook::blockReport() {
    reportRead_.run([&] {
        report_ = readBlockReport(root_, scan(), DiskContentStore::forThisUser(root_, commandProbeWait(aliases())));
    });
    return report_;
}

const IORegistry& DiskLook::registry(const std::function<IORegistry(DiskLook&)>& build) {
    registryBuilt_.run([&] { registry_ = build(*this); });
    return registry_;
}

HeldDiskLook::HeldDiskLook(LinuxRoot root, std::optional<std::filesystem::path> aliasStore)
    : look_(std::make_shared<DiskLook>(std::move(root), std::move(aliasStore))) {
    const std::lock_guard lock(heldMutex);
    previous_ = std::exchange(held, look_);
}

HeldDiskLook::~HeldDiskLook() {
    const std::lock_guard lock(heldMutex);
    held = std::move(previous_);
}

std::shared_ptr<DiskLook> heldDiskLook(const LinuxRoot& root, const std::optional<std::filesystem::path>& aliasStore) {
    const std::lock_guard lock(heldMutex);
    if (held && held->root().path == root.path && (!aliasStore || held->keepsAliasesIn(*aliasStore))) return held;
    return nullptr;
}

std::shared_ptr<DiskLook> diskLookOf(const LinuxRoot& root, const std::optional<std::filesystem::path>& aliasStore) {
    if (auto look = heldDiskLook(root, aliasStore)) return look;
    return std::make_shared<DiskLook>(root, aliasStore);
}

}  // namespace host
