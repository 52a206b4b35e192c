#pragma once
// One look at the disks of a Linux machine: the block devices of sysfs, the mount table, the alias table,
// what the disks hold and the registry made of them, each read at the first question and handed to every
// later one. A command that asks about the disks from several places (the listing, the descriptions, the
// registry, the volumes) holds one look for its length, so it reads the machine once and sees one state of
// it; a program that holds none (the studio, which follows the disks as they come and go) gets a new look
// for each question. A look taken for a command that shows drives alone reads of a disk image only what names
// it, and lists, describes and registers none; one taken for a command about one disk reads nothing of every disk
// image but that disk, as far as the alias map names them all, and else does the same with them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/OnceOrFailure.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"

namespace host {

class DiskLook {
public:
    // `aliasStore`: the alias map to keep the table in; none for this user's own. `images`: what is read of the
    // disk images; none for what the command this program is part of has told of them by the look's first read
    // (every image, none, or the one disk it is about).
    explicit DiskLook(LinuxRoot root = {}, std::optional<std::filesystem::path> aliasStore = std::nullopt,
                      std::optional<ImageReading> images = std::nullopt);

    const LinuxRoot& root() const { return root_; }
    bool keepsAliasesIn(const std::filesystem::path& aliasStore);

    const BlockDeviceScan& scan();
    const std::vector<MountEntry>& mounts();
    // The aliases of the present disks, as a listing shows them.
    const DiskAliasTable& aliases();
    // Those and the disks gone this boot session (their kernel lines, their removal), read at the first call.
    const DiskAliasTable& aliasesWithGoneDisks();
    // The alias map the table of aliases() is kept in, up to date with it.
    const std::filesystem::path& aliasMapFile();
    // udev's records completed by the disks' kept probes, as a listing reads them (waiting briefly).
    const LsblkReport& blockReport();
    // The registry `build` makes of this look, built at the first call.
    const IORegistry& registry(const std::function<IORegistry(DiskLook&)>& build);

private:
    const std::filesystem::path& aliasStore();
    void readAliases();
    bool readOneDiskAsRecorded(const std::string& alias);
    void readNamedDiskInFull(const std::string& alias);

    LinuxRoot root_;
    std::optional<std::filesystem::path> aliasStore_;
    std::optional<ImageReading> images_;
    // What a first call fails with, every later call fails with too.
    OnceOrFailure scanRead_, mountsRead_, aliasesRead_, goneRead_, reportRead_, registryBuilt_, storeNamed_;
    BlockDeviceScan scan_;
    std::vector<MountEntry> mounts_;
    DiskAliasTable aliases_;
    DiskAliasTable withGone_;
    LsblkReport report_;
    IORegistry registry_;
};

// While one is held, every reader of the disks under its root in this process uses its look.
class HeldDiskLook {
public:
    explicit HeldDiskLook(LinuxRoot root = {}, std::optional<std::filesystem::path> aliasStore = std::nullopt);
    ~HeldDiskLook();
    HeldDiskLook(const HeldDiskLook&) = delete;
    HeldDiskLook& operator=(const HeldDiskLook&) = delete;

private:
    std::shared_ptr<DiskLook> look_;
    std::shared_ptr<DiskLook> previous_;
};

// The look held for `root` (and, when given, the alias map in `aliasStore`); none when none is held.
std::shared_ptr<DiskLook> heldDiskLook(const LinuxRoot& root,
                                       const std::optional<std::filesystem::path>& aliasStore = std::nullopt);

// The look held for `root`, else a new one for the asking reader alone.
std::shared_ptr<DiskLook> diskLookOf(const LinuxRoot& root,
                                     const std::optional<std::filesystem::path>& aliasStore = std::nullopt);

}  // namespace host
