#include "HostPlatform/Disks/DiskAliasesLinux.hpp"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>

#include "HostPlatform/Disks/DiskAliasHistoryForm.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

std::optional<dev_t> parseDeviceNumber(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    const auto a = std::from_chars(text.data(), text.data() + colon, major);
    const auto b = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
    if (a.ec != std::errc{} || a.ptr != text.data() + colon || b.ec != std::errc{} ||
        b.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return makedev(major, minor);
}

// Disks seen for the first time in one look get numbers in name order (sda before sdb, sdz before sdaa).
bool firstSeenOrder(const DiskIdentity& a, const DiskIdentity& b) {
    if (a.kernelName.size() != b.kernelName.size()) return a.kernelName.size() < b.kernelName.size();
    return a.kernelName < b.kernelName;
}

std::string bootSession(const LinuxRoot& root) {
    return readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
}

// The record of the present disk numbered `number`; none when the map records none.
const DiskAliasRecord* presentRecordOf(const DiskAliasMap& map, int number) {
    const auto record = std::find_if(map.disks.begin(), map.disks.end(), [&](const DiskAliasRecord& r) {
        return r.number == number && !r.removed;
    });
    return record == map.disks.end() ? nullptr : &*record;
}

// The node of an alias as the alias map recorded it, while that very disk is still attached where it was:
// one disk's attributes looked at instead of a listing of every disk. None when the map cannot say.
std::optional<DiskNode> recordedNodeOf(const LinuxRoot& root, const DiskAliasMap& map, std::string_view path) {
    const auto name = parseDiskAlias(withoutDevicePrefix(path));
    if (!name) return std::nullopt;
    const auto* record = presentRecordOf(map, name->disk);
    if (record == nullptr) return std::nullopt;
    const auto device = readBlockDevice(root, record->kernelName);
    if (!device || !isAliasedDisk(*device) || !(diskIdentityOf(*device) == record->identity())) return std::nullopt;
    if (!name->partition) return DiskNode{device->kernelName, device->deviceNumber};
    const auto* part = device->partition(*name->partition);
    if (part == nullptr) return std::nullopt;
    return DiskNode{part->kernelName, part->deviceNumber};
}

AliasedDisk aliasedDiskOf(const DiskAliasRecord& record) {
    AliasedDisk disk;
    disk.alias = DiskAliasName{static_cast<int>(record.number), std::nullopt}.text();
    disk.kernelName = record.kernelName;
    disk.deviceNumber = record.deviceNumber;
    disk.appeared = record.appeared;
    disk.removed = record.removed;
    disk.present = !record.removed.has_value();
    return disk;
}

// The records in `file` when it is this user's own (see readGuardedFile) and `decode` takes them.
template <class Decode>
std::optional<DiskAliasMap> guardedRecords(const std::filesystem::path& file, const Decode& decode) {
    const auto text = readGuardedFile(file, ::geteuid());
    if (!text) return std::nullopt;
    try {
        return decode(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// `table` and the disks of `history` (when it is of `session`) that no disk of the table's number is, by number: a
// disk in both files (a look stopped between its two writes) is the table's.
DiskAliasTable withGone(DiskAliasTable table, const std::optional<DiskAliasMap>& history, const std::string& session) {
    if (!history || history->bootSession != session) return table;
    std::set<std::string> held;
    for (const auto& disk : table.disks) held.insert(disk.alias);
    for (const auto& record : history->disks) {
        auto disk = aliasedDiskOf(record);
        if (held.insert(disk.alias).second) table.disks.push_back(std::move(disk));
    }
    std::stable_sort(table.disks.begin(), table.disks.end(), [](const AliasedDisk& a, const AliasedDisk& b) {
        return parseDiskAlias(a.alias)->disk < parseDiskAlias(b.alias)->disk;
    });
    return table;
}

// The aliased devices of a scan by kernel name, which tells the present disks apart.
std::map<std::string_view, const BlockDevice*> aliasedDevicesOf(const BlockDeviceScan& scan) {
    std::map<std::string_view, const BlockDevice*> devices;
    for (const auto& device : scan.devices) {
        if (isAliasedDisk(device)) devices.emplace(device.kernelName, &device);
    }
    return devices;
}

// The disks of `map` present among `devices` as recorded, with their partitions.
DiskAliasTable tableOfRecords(const DiskAliasMap& map, const std::map<std::string_view, const BlockDevice*>& devices) {
    DiskAliasTable table;
    for (const auto& record : map.disks) {
        auto disk = aliasedDiskOf(record);
        const auto here = devices.find(record.kernelName);
        if (here == devices.end() || !(diskIdentityOf(*here->second) == record.identity())) continue;
        for (const auto& part : here->second->partitions) {
            disk.partitions.push_back(
                {disk.alias + "s" + std::to_string(part.number), part.kernelName, part.deviceNumber, part.number});
        }
        table.disks.push_back(std::move(disk));
    }
    return table;
}

// The map file a program was handed, when it is the one this program keeps itself (`ownMapFile`, else the one in its
// runtime folder): the variable may come from another user's environment (su without a login), and any other file,
// however well guarded (a setuid program's command line under /proc is root's file in root's folder), holds what
// someone else chose.
std::optional<std::filesystem::path> handedOverMapFile(const std::optional<std::filesystem::path>& ownMapFile) {
    const char* named = std::getenv(std::string(kAliasMapVariable).c_str());
    if (named == nullptr || *named != '/') return std::nullopt;
    std::error_code error;
    std::filesystem::path own;
    try {
        own = std::filesystem::canonical(ownMapFile ? *ownMapFile : DiskAliasStore::defaultFile(), error);
    } catch (const std::system_error&) {
        return std::nullopt;  // no runtime folder of this user's: nothing of theirs to be handed
    }
    const std::filesystem::path file(named);
    if (error || file != own) return std::nullopt;
    return file;
}

// Whether every record of `map` agrees with the machine as it stands: a disk recorded as present is the disk its
// kernel name holds now (device number and attach), and its alias is the one that attach is given; a disk recorded
// as gone is not the attach under its name now (on kernels that number attaches; elsewhere a name's next disk
// has the same device number). A map written before a disk left (a look stopped between its two writes) disagrees
// too: the program then looks itself.
bool agreesWithTheDisks(const LinuxRoot& root, const DiskAliasMap& map) {
    for (const auto& record : map.disks) {
        if (!isDiskKernelName(record.kernelName)) return false;
        if (record.diskSequence && record.number != 0 &&
            record.number != static_cast<std::int64_t>(*record.diskSequence)) {
            return false;
        }
        const auto folder = root / ("sys/block/" + record.kernelName);
        const auto sequence = record.diskSequence ? std::optional(std::to_string(*record.diskSequence)) : std::nullopt;
        const bool sameAttach = readAttribute(folder / "dev") == record.deviceNumber &&
                                (!sequence || readAttribute(folder / "diskseq") == sequence);
        if (record.removed ? sameAttach && sequence : !sameAttach) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> aliasMapHandOver() {
    if (isSimulatedMachine()) return {};
    const auto look = heldDiskLook(LinuxRoot{});
    if (!look) return {};
    // Handed over without a link on the way: the tools take a map only when reaching it follows none.
    std::error_code error;
    const auto file = std::filesystem::canonical(look->aliasMapFile(), error);
    if (error) return {};
    return {{std::string(kAliasMapVariable), file.string()}};
}

std::optional<DiskAliasTable> handedOverAliasTable(const LinuxRoot& root,
                                                   std::optional<std::chrono::system_clock::time_point> goneSince,
                                                   const std::optional<std::filesystem::path>& ownMapFile) {
    const auto file = handedOverMapFile(ownMapFile);
    if (!file) return std::nullopt;
    // Looked at once, on a descriptor, and never through a link that could be flipped between the look and the read.
    const auto map = guardedRecords(*file, [](std::string_view text) { return decodeJson<DiskAliasMap>(text); });
    if (!map || map->bootSession != bootSession(root) || !agreesWithTheDisks(root, *map)) return std::nullopt;
    // The disks that are gone, beside it and taken the same way; a session where none has gone may have none.
    const auto historyFile = DiskAliasStore::historyFileOf(*file);
    std::optional<DiskAliasMap> history;
    if (std::error_code error; std::filesystem::symlink_status(historyFile, error).type() !=
                               std::filesystem::file_type::not_found) {
        history = guardedRecords(historyFile,
                                 [&](std::string_view text) { return decodeAliasHistory(text, goneSince); });
        if (!history || !agreesWithTheDisks(root, *history)) return std::nullopt;
    }
    DiskAliasTable table;
    for (const auto& record : map->disks) table.disks.push_back(aliasedDiskOf(record));
    return withGone(std::move(table), history, map->bootSession);
}

DiskIdentity diskIdentityOf(const BlockDevice& device) {
    std::string unique = !device.wwn.empty() ? device.wwn : !device.serial.empty() ? device.serial : device.backingFile;
    // A number too large for an alias is left out, and the disk numbered as on kernels without one.
    auto sequence = device.diskSequence;
    if (sequence && *sequence > maxDiskAliasNumber) sequence.reset();
    return {device.kernelName, device.deviceNumber, std::move(unique), sequence};
}

LinuxDiskAliases::LinuxDiskAliases(LinuxRoot root, std::filesystem::path storeFile)
    : root_(std::move(root)), store_(std::move(storeFile)) {}

DiskAliasTable LinuxDiskAliases::table() { return diskLookOf(root_, store_.file())->aliasesWithGoneDisks(); }

DiskAliasTable LinuxDiskAliases::presentTable() { return diskLookOf(root_, store_.file())->aliases(); }

DiskAliasTable LinuxDiskAliases::tableFor(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts,
                                          std::chrono::system_clock::time_point now) {
    std::vector<DiskIdentity> present;
    std::optional<DiskIdentity> boot;
    const auto bootName = findBootDisk(scan, mounts);
    const auto devices = aliasedDevicesOf(scan);
    for (const auto& [name, device] : devices) {
        present.push_back(diskIdentityOf(*device));
        if (bootName && name == *bootName) boot = present.back();
    }
    std::sort(present.begin(), present.end(), firstSeenOrder);
    const auto session = bootSession(root_);

    const auto map = store_.update([&](DiskAliasMap stored) {
        if (stored.bootSession != session) stored = DiskAliasMap{session, {}};
        return assignDiskAliases(std::move(stored), present, boot, now);
    });
    return tableOfRecords(map, devices);
}

std::optional<DiskAliasMap> LinuxDiskAliases::recordedMap() {
    auto map = store_.read();
    if (!map || map->bootSession != bootSession(root_)) return std::nullopt;
    return map;
}

std::optional<std::string> recordedKernelNameOf(const DiskAliasMap& map, std::string_view alias) {
    const auto name = parseDiskAlias(alias);
    const auto* record = name && !name->partition ? presentRecordOf(map, name->disk) : nullptr;
    if (record == nullptr) return std::nullopt;
    return record->kernelName;
}

std::optional<DiskAliasTable> recordedTableFor(const DiskAliasMap& map, const BlockDeviceScan& scan) {
    const auto devices = aliasedDevicesOf(scan);
    auto table = tableOfRecords(map, devices);
    if (table.disks.size() != devices.size()) return std::nullopt;
    return table;
}

DiskAliasTable LinuxDiskAliases::withGoneDisks(DiskAliasTable present) {
    return withGone(std::move(present), store_.readHistory(), bootSession(root_));
}

std::optional<ResolvedDevice> LinuxDiskAliases::resolveDevicePath(std::string_view path) {
    if (!path.starts_with("/dev/") || !matchesDiskIdentifierPattern(withoutDevicePrefix(path))) {
        return ResolvedDevice{std::filesystem::path(path), std::nullopt};
    }
    // A program that holds a look has the table at hand; any other asks the alias map before listing the disks.
    auto node = std::optional<DiskNode>();
    if (!heldDiskLook(root_, store_.file())) {
        if (const auto map = store_.read(); map && map->bootSession == bootSession(root_)) {
            node = recordedNodeOf(root_, *map, path);
        }
    }
    if (!node) node = presentTable().nodeOf(path);
    if (!node) return std::nullopt;
    return ResolvedDevice{root_ / ("dev/" + node->kernelName), parseDeviceNumber(node->deviceNumber)};
}

}  // namespace host
