#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "FerrowCore/Engine/VolumeLockResolver.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "HostPlatform/Regex.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/AuthOpenExchange.hpp"
#include "PelorinCore/Engine/DiskDescriptionValues.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "VyraKit/Localization/VyraSystemErrorText.hpp"

namespace pelorin::PrivilegedRawDeviceAccess {
namespace {

using E = RawDeviceAccessError;

constexpr const char* bootDisk = "disk0";
// Lets the system settle after an unmount before the helper opens the disk.
constexpr auto settleAfterUnmount = std::chrono::microseconds(120'000);

const host::Regex& rawDiskPattern() {
    static const host::Regex pattern("^/dev/r?disk[0-9]+(s[0-9]+)*$");
    return pattern;
}

const host::Regex& wholeDiskPattern() {
    static const host::Regex pattern("^disk[0-9]+$");
    return pattern;
}

vyra::VyraProcessResult runDiskUtility(const std::vector<std::string>& arguments) {
    return RawAccessHost::current().diskUtility()->run(arguments);
}

std::string replacingAll(std::string text, std::string_view from) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from)) text.erase(at, from.size());
    return text;
}

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The whole disk, then its partitions and APFS volumes as the disk list names them.
std::vector<std::string> identifiersOnDisk(const std::string& wholeDisk) {
    std::vector<std::string> identifiers{wholeDisk};
    vyra::VyraProcessResult listed;
    try {
        listed = runDiskUtility({"list", "-plist"});
    } catch (const std::exception&) {
        return {};
    }
    if (listed.exitCode != 0) return {};
    const auto document = ferrow::diskutil::parseDocument(listed.stdout);
    const auto* root = document ? document->dict() : nullptr;
    const auto* disks = root ? root->array("AllDisksAndPartitions") : nullptr;
    if (disks == nullptr) return identifiers;
    for (const auto& entry : *disks) {
        const auto* disk = entry.dict();
        if (disk == nullptr || disk->string("DeviceIdentifier") != wholeDisk) continue;
        for (const char* key : {"Partitions", "APFSVolumes"}) {
            if (const auto* members = disk->array(key)) {
                for (const auto& member : *members) {
                    const auto* fields = member.dict();
                    if (const auto id = fields ? fields->string("DeviceIdentifier") : std::nullopt) {
                        identifiers.push_back(*id);
                    }
                }
            }
        }
        break;
    }
    return identifiers;
}

// The whole disk of a device path in the system's own form (/dev/rdisk2s1), or else of the alias of a kernel
// device of this machine (/dev/sdb1, /dev/loop9): one disk is one disk by every name it has.
std::optional<std::string> wholeDiskOf(RawAccessHost& host, const std::string& devicePath) {
    if (auto wholeDisk = wholeDiskIdentifier(devicePath)) return wholeDisk;
    const auto alias = host.diskAliasOf(devicePath);
    return alias ? wholeDiskIdentifier("/dev/" + *alias) : std::nullopt;
}

// The programs holding files open on the disk's volumes, as `blockers` names them: "Name (pid N), …".
std::string holdersOf(const std::string& wholeDisk) {
    std::vector<std::string> names;
    for (const auto& mountPoint : discoverMountedVolumePaths(wholeDisk)) {
        for (const auto& process : ferrow::VolumeLockResolver().scanLocks(mountPoint)) {
            auto name = fmt::format("{} (pid {})", process.processName, process.pid);
            if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
        }
    }
    return fmt::format("{}", fmt::join(names, ", "));
}

// Where mounted disks are read raw as they are, the helper is asked at once: nothing is unmounted. A device it
// finds busy is named with the programs that hold it.
std::shared_ptr<OpenedRawSource> openThroughHelper(const std::string& path, const std::string& wholeDisk,
                                                   const std::function<bool()>& shouldCancel) {
    int fd = -1;
    try {
        fd = authopen::openViaAuthOpen(path, shouldCancel);
    } catch (const RawDeviceAccessError& error) {
        const auto* busy = error.as<E::DeviceBusy>();
        if (busy == nullptr) throw;
        const auto holders = holdersOf(wholeDisk);
        if (holders.empty()) throw;
        const auto heldTR = holders + " tarafından açık tutuluyor";
        throw E(E::DeviceBusy{
            busy->path, busy->detail.empty() ? "held open by " + holders : busy->detail + "; held open by " + holders,
            busy->detail.empty() ? heldTR
                                 : vyra::vyraSystemMessageText(busy->detail, vyra::VyraLanguage::tr) + "; " + heldTR});
    }
    return std::make_shared<OpenedRawSource>(fd, path, wholeDisk, false, true);
}

}  // namespace

bool isRawDiskDevicePath(std::string_view path) { return rawDiskPattern().test(path); }

std::optional<std::string> wholeDiskIdentifier(std::string_view from) {
    if (!isRawDiskDevicePath(from)) return std::nullopt;
    const std::string rest = replacingAll(replacingAll(std::string(from), "/dev/r"), "/dev/");
    if (!rest.starts_with("disk")) return std::nullopt;
    const auto digitsEnd = std::find_if(rest.begin() + 4, rest.end(), [](char c) { return c < '0' || c > '9'; });
    if (digitsEnd == rest.begin() + 4) return std::nullopt;
    return std::string(rest.begin(), digitsEnd);
}

bool isProtectedBootDisk(std::string_view devicePath, const std::set<std::string>& bootWholeDiskIDs) {
    const auto wholeDisk = wholeDiskIdentifier(devicePath);
    if (!wholeDisk) return false;
    return *wholeDisk == bootDisk || bootWholeDiskIDs.contains(*wholeDisk);
}

void remountDisk(const std::string& wholeDiskID) {
    if (!wholeDiskPattern().test(wholeDiskID)) return;
    try {
        runDiskUtility({"mountDisk", "/dev/" + wholeDiskID});
    } catch (const std::exception&) {
        // A disk that cannot be mounted again stays as it is; the caller has nothing better to do.
    }
}

std::vector<std::string> discoverMountedVolumePaths(const std::string& forWholeDisk) {
    const auto session = RawAccessHost::current().diskArbitration();
    if (!session) return {};
    std::vector<std::string> mountPoints;
    for (const auto& identifier : identifiersOnDisk(forWholeDisk)) {
        const auto description = session->copyDescription(identifier);
        auto path = description ? descriptionvalues::volumePath(*description) : std::string();
        if (path.empty()) continue;
        if (path.size() > 1 && path.ends_with('/')) path.pop_back();
        if (std::ranges::find(mountPoints, path) == mountPoints.end()) mountPoints.push_back(std::move(path));
    }
    return mountPoints;
}

std::shared_ptr<OpenedRawSource> openReadOnly(const std::string& path, const std::set<std::string>& bootWholeDiskIDs,
                                              bool allowAutoUnmountExternal,
                                              const std::function<bool()>& shouldCancel) {
    auto& host = RawAccessHost::current();
    const std::string trimmed = host::trimmingWhitespaceAndNewlines(path);
    if (trimmed.empty()) throw E(E::InvalidDevicePath{path});

    if (const int fd = host.openReadOnly(trimmed); fd >= 0) {
        host::disableCache(fd);
        return std::make_shared<OpenedRawSource>(fd, trimmed, wholeDiskIdentifier(trimmed), false, false);
    }
    const int openError = errno;

    if (!trimmed.starts_with("/dev/")) {
        throw FileCarvingError(FileCarvingError::CannotOpenSource{trimmed, openError});
    }
    const auto wholeDisk = wholeDiskOf(host, trimmed);
    if (!wholeDisk) throw E(E::InvalidDevicePath{trimmed});
    if (isProtectedBootDisk("/dev/" + *wholeDisk, bootWholeDiskIDs)) {
        // The boot disk never goes to the helper. Where no integrity protection refused it, the refusal is
        // this host's own, and that is what the user is told.
        if (host.hasBootDiskIntegrityProtection()) throw E(E::SipProtectedBootDisk{trimmed});
        if (openError == EPERM || openError == EACCES) {
            // Root refused is refused by the system itself (a security module, a locked device).
            if (host.runsAsRoot()) {
                throw E(E::PermissionDenied{host.deviceNodeOf(trimmed), "the system refused the device, even to root",
                                            "sistem aygıtı root'a bile açmadı"});
            }
            const auto group = host::readingGroupOfDevice(trimmed);
            throw E(E::PermissionDenied{
                host.deviceNodeOf(trimmed),
                "permission denied; " + host::readAdviceForDevice(trimmed) +
                    ", as the boot disk is never opened through the authorization helper",
                "erişim reddedildi; " +
                    (group ? "root olarak ya da " + *group + " grubunun bir üyesi olarak" : std::string("root olarak")) +
                    " çalıştırın, çünkü sistem diski yetkilendirme yardımcısıyla hiç açılmaz"});
        }
        throw FileCarvingError(FileCarvingError::CannotOpenSource{host.deviceNodeOf(trimmed), openError});
    }
    // Only a refusal can be lifted by authorisation; a helper is never handed a path that names no disk.
    if ((openError != EPERM && openError != EACCES && openError != EBUSY) || !host.isKnownDisk(trimmed)) {
        throw FileCarvingError(FileCarvingError::CannotOpenSource{host.deviceNodeOf(trimmed), openError});
    }
    if (const auto helper = host.authorizationHelperPath(); !isExecutableFile(helper)) {
        throw E(E::HelperBinaryMissing{helper.string()});
    }
    if (!host.unmountsForRawAccess()) return openThroughHelper(trimmed, *wholeDisk, shouldCancel);

    const auto mountPoints = discoverMountedVolumePaths(*wholeDisk);
    for (const auto& mountPoint : mountPoints) {
        // Touching the volumes gives the system the occasion to ask for its removable-volume consent
        // before the escalation.
        if (DIR* folder = ::opendir(mountPoint.c_str())) ::closedir(folder);
    }

    bool didUnmount = false;
    if (!mountPoints.empty() && allowAutoUnmountExternal && *wholeDisk != bootDisk) {
        const auto result = runDiskUtility({"unmountDisk", "/dev/" + *wholeDisk});
        if (result.exitCode != 0) {
            std::string detail = host::trimmingWhitespaceAndNewlines(result.stderrString());
            if (detail.empty()) detail = host::trimmingWhitespaceAndNewlines(result.stdoutString());
            throw E(E::DeviceBusy{trimmed, detail});
        }
        std::this_thread::sleep_for(settleAfterUnmount);
        didUnmount = true;
    }

    int fd = -1;
    try {
        fd = authopen::openViaAuthOpen(trimmed, shouldCancel);
    } catch (...) {
        if (didUnmount) remountDisk(*wholeDisk);
        throw;
    }
    return std::make_shared<OpenedRawSource>(fd, trimmed, *wholeDisk, didUnmount, true);
}

}  // namespace pelorin::PrivilegedRawDeviceAccess
