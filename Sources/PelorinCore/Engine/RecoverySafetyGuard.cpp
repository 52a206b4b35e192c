/*
 * Judges a recovery destination by comparing where it and the source really live. Paths are first
 * standardised, then reduced to their nearest existing ancestor with links resolved, and the
 * current RecoveryVolumeProbe is asked about that ancestor. The assessment runs from the cheapest
 * rule to the deepest: path comparison, file system number, then the physical disk under the
 * destination. The validation step turns an unfavourable assessment into an exception and adds its
 * own check for write access. No state is kept between calls.
 */
#include "PelorinCore/Engine/RecoverySafetyGuard.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RecoveryVolumeProbe.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"

namespace pelorin::RecoverySafetyGuard {
namespace {

using E = RecoverySafetyError;

// The error_code overload returns false instead of throwing, so a path that cannot be examined
// counts as absent and the ancestor search moves on to its parent.
bool itemExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// access tests the real user and group, not the effective ones, and also fails for a folder on a
// read-only file system.
bool isWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

// The ancestor with links resolved, so a destination linked onto another volume is judged by where it leads.
std::string resolvedAncestor(std::string_view path) {
    // canonical fails on a path that does not exist, so the existing ancestor is found first; if
    // resolving still fails, the unresolved ancestor is used.
    const std::string ancestor = existingAncestorPath(path);
    std::error_code error;
    const auto resolved = std::filesystem::canonical(ancestor, error);
    return error ? ancestor : resolved.string();
}

// Whether the destination's file system lives on the scanned disk: mounted from one of its partitions, or
// from a mapped volume (encrypted, LVM, RAID) with that disk beneath it.
bool restsOnDisk(const std::string& mountedFrom, std::string_view destination, const std::string& disk) {
    // An empty identifier never equals disk, so sources such as "tmpfs" fall through to the slower
    // lookup of the disks beneath.
    if (PrivilegedRawDeviceAccess::wholeDiskIdentifier(mountedFrom) == disk) return true;
    const auto beneath = RecoveryVolumeProbe::current().disksBeneath(resolvedAncestor(destination));
    return std::any_of(beneath.begin(), beneath.end(), [&](const std::string& device) {
        return PrivilegedRawDeviceAccess::wholeDiskIdentifier(device) == disk;
    });
}

// Changes only the verdict and its two texts; the mount points and device numbers already gathered
// stay for the caller to report.
void judge(RecoveryDestinationAssessment& assessment, std::string en, std::string tr) {
    assessment.isSafe = false;
    assessment.warningEN = std::move(en);
    assessment.warningTR = std::move(tr);
}

}  // namespace

// Climbs one parent at a time. If only /data exists, "/data/new/sub" is tried, then "/data/new",
// then "/data", which is returned.
std::string existingAncestorPath(std::string_view path) {
    std::filesystem::path current = paths::standardized(path);
    if (current.empty()) current = paths::standardized(".");
    if (itemExists(current.string())) return current.string();
    for (;;) {
        const auto parent = current.parent_path();
        // The root is its own parent and a bare relative name has an empty one; without this test
        // the loop would not end.
        if (parent == current || parent.empty()) break;
        current = parent;
        if (itemExists(current.string())) return current.string();
    }
    return "/";
}

// A folder not yet created is answered for by the ancestor it would be created under, so a
// destination can be judged beforehand.
std::optional<std::string> mountPoint(std::string_view path) {
    return RecoveryVolumeProbe::current().volumePath(resolvedAncestor(path));
}

std::optional<std::uint64_t> deviceID(std::string_view path) {
    return RecoveryVolumeProbe::current().fileSystemNumber(resolvedAncestor(path));
}

std::optional<std::string> mountedDevicePath(std::string_view path) {
    return RecoveryVolumeProbe::current().mountedFrom(resolvedAncestor(path));
}

// The first rule that applies sets the warning and returns, so later rules may assume the earlier
// ones did not match.
RecoveryDestinationAssessment assess(std::string_view sourcePath, std::string_view destinationDirectory,
                                     bool sourceIsImageFile) {
    const std::string source = paths::standardized(sourcePath);
    const std::string destination = paths::standardized(destinationDirectory);

    RecoveryDestinationAssessment assessment;
    assessment.isSafe = true;
    // When the mount point is unknown the path itself stands in, so the warnings still have
    // something to name.
    assessment.sourceMountPoint = mountPoint(source).value_or(source);
    assessment.destinationMountPoint = mountPoint(destination).value_or(destination);
    assessment.sourceDeviceID = deviceID(source);
    assessment.destinationDeviceID = deviceID(existingAncestorPath(destination));

    // An image is read as a file, so recovered files may share its volume; the one thing refused
    // here is the image's own path.
    if (sourceIsImageFile) {
        if (paths::canonicallyEqual(destination, source)) {
            judge(assessment, "Destination cannot overwrite the source disk image file.",
                  "Hedef yol, kaynak disk imaj dosyasının üzerine yazılamaz.");
        }
        return assessment;
    }

    // The closing slash keeps the prefix test to whole folder names: "/data/src" must not match
    // "/data/src2", but must match "/data/src/out".
    const std::string sourceFolder = source.ends_with('/') ? source : source + "/";
    if (paths::canonicallyEqual(destination, source) || paths::hasCanonicalPrefix(destination, sourceFolder)) {
        judge(assessment, "Destination is inside the scanned source path.",
              "Hedef klasör taranan kaynak yolun içinde.");
        return assessment;
    }

    // Two empty optionals compare equal, so the source number is tested first; otherwise two
    // unknown file systems would count as the same one.
    if (assessment.sourceDeviceID && assessment.sourceDeviceID == assessment.destinationDeviceID) {
        judge(assessment,
              "Destination shares the same volume (" + assessment.destinationMountPoint + ") as the source (" +
                  assessment.sourceMountPoint + "). Writing here can overwrite unallocated deleted sectors.",
              "Hedef, kaynak diskle (" + assessment.sourceMountPoint + ") aynı birim (" +
                  assessment.destinationMountPoint +
                  ") üzerinde. Buraya yazmak silinmiş sektörlerin kalıcı olarak bozulmasına yol açabilir.");
        return assessment;
    }

    // A raw disk path lies on the device file system, so the numbers compared above say nothing
    // about the disk's contents; the disk is compared by identifier instead.
    const auto scannedDisk = PrivilegedRawDeviceAccess::wholeDiskIdentifier(sourcePath);
    if (!scannedDisk) return assessment;
    const auto mountedFrom = mountedDevicePath(destination);
    // With no known mount source there is nothing to compare, and the assessment stays as it is.
    if (!mountedFrom) return assessment;
    if (!restsOnDisk(*mountedFrom, destination, *scannedDisk)) return assessment;
    // Used in the warning texts only; the comparison above works on the identifier.
    const auto shownDisk = host::shownDevicePath(*scannedDisk);
    judge(assessment,
          "Destination (" + assessment.destinationMountPoint + ") is mounted on the same physical drive (" +
              shownDisk + ") being scanned. Choose a different drive.",
          "Hedef (" + assessment.destinationMountPoint + ") taranan fiziksel disk (" + shownDisk +
              ") üzerinde bağlı. Farklı bir disk seçin.");
    // The "/dev/" prefix is also a signal: validate recognises the physical drive case by it and
    // picks its error accordingly.
    assessment.sourceMountPoint = "/dev/" + *scannedDisk;
    return assessment;
}

void validate(std::string_view sourcePath, std::string_view destinationDirectory, bool sourceIsImageFile,
              bool enforceSameVolumeGuard) {
    // Checked before anything else and regardless of the guard flag, because an empty path would
    // otherwise be judged as some existing folder. Blanks and newlines alone count as empty.
    if (host::trimmingWhitespaceAndNewlines(destinationDirectory).empty()) {
        throw E(E::InvalidPath{std::string(destinationDirectory)});
    }
    const auto assessment = assess(sourcePath, destinationDirectory, sourceIsImageFile);
    if (enforceSameVolumeGuard && !assessment.isSafe) {
        const bool sameFileSystem =
            assessment.sourceDeviceID && assessment.sourceDeviceID == assessment.destinationDeviceID;
        // A destination inside the source folder and on the same file system is also reported as
        // the same volume; the error below is left for differing or unknown numbers.
        if (sameFileSystem || assessment.sourceMountPoint.starts_with("/dev/")) {
            throw E(E::DestinationOnSameVolume{assessment.sourceMountPoint, assessment.destinationMountPoint});
        }
        throw E(E::DestinationInsideSourceDirectory{std::string(sourcePath), std::string(destinationDirectory)});
    }

    std::error_code error;
    std::string target = std::filesystem::absolute(std::filesystem::path(destinationDirectory), error).string();
    if (error) target = std::string(destinationDirectory);
    while (target.size() > 1 && target.ends_with('/')) target.pop_back();
    // An existing target must be a folder with write access, so a plain file is refused. For a
    // target yet to be created, the nearest existing ancestor must grant write access.
    const bool writable =
        itemExists(target) ? isDirectory(target) && isWritable(target) : isWritable(existingAncestorPath(target));
    if (!writable) throw E(E::DestinationNotWritable{std::string(destinationDirectory)});
}

}  // namespace pelorin::RecoverySafetyGuard
