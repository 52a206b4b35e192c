/*
 * Decides whether a disk may be overwritten with an image, then unmounts it, copies the image with
 * dd, flushes and ejects. The rules collect their reasons in a FlashSafetyAssessment, and refuse
 * turns a blocked assessment into an exception. flashSteps is the single source of the commands:
 * flashImage runs them directly, while buildFlashShellCommand prints them as shell text, so a dry
 * run shows the same steps. flashImage has to hash first, assess second and look up the device
 * third, before the first step touches the disk.
 */
#include "FerrowCore/Engine/ImageFlashEngine.hpp"

#include <cerrno>
#include <fstream>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/SystemDiskUse.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/VyraProcessError.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace ferrow {
namespace {

namespace fs = std::filesystem;

// Progress and cancellation are handled once per chunk, so a larger value makes hashing slower to
// react to a cancelled token.
constexpr std::int64_t hashChunkBytes = 4 * 1024 * 1024;
constexpr std::size_t headerBytes = 512;
constexpr auto diskUtility = "/usr/sbin/diskutil";  // the bundle's stand-in where the system has none
constexpr auto privilegeTool = "/usr/bin/pkexec";

// An identifier the sanitizer rejects becomes an empty string, which checkDiskRules blocks. Both
// callers that build device paths from it validate the disk first, so they do not get as far as
// "/dev/" with nothing after it.
std::string identifierOf(const PhysicalDiskInfo& disk) {
    return DiskDiscoveryEngine::sanitizeDiskIdentifier(disk.id).value_or("");
}

// Only the English reasons travel with the exception.
[[noreturn]] void refuse(const FlashSafetyAssessment& assessment) {
    throw DiskOperationError(DiskOperationError::UnsafeFlashTarget{assessment.blockingReasonsEN});
}

// The checks do not stop at the first hit, so the user sees all reasons together. A disk0 that is
// internal, holds the boot volume and is neither removable, ejectable, USB nor SD collects four
// reasons before swap and volume membership are looked at.
void checkDiskRules(const PhysicalDiskInfo& disk, FlashSafetyAssessment& out) {
    const auto identifier = identifierOf(disk);
    if (identifier.empty() || identifier == "disk0") {
        out.block("Primary internal controller (disk0) is permanently blocked.",
                  "Birincil dahili disk denetleyicisi (disk0) kalıcı olarak korumalıdır.");
    }
    if (disk.isInternal) {
        out.block("Internal disks are hard-blocked from raw flashing.",
                  "Dahili diskler ham yazdırmaya karşı donanımsal olarak kilitlidir.");
    }
    if (disk.containsBootVolume) {
        out.block("Disk hosts the active macOS boot volume.", "Disk aktif macOS başlangıç birimini barındırıyor.");
    }
    if (disk.isDiskImage || disk.isVirtualAPFSContainer) {
        out.block("Virtual APFS containers and disk images cannot be flashed.",
                  "Sanal APFS konteynerlerine veya disk kalıplarına yazdırma yapılamaz.");
    }
    // One sign of removable media is enough: a USB disk with both flags false passes this rule,
    // while a disk on another bus needs at least one flag.
    const bool removableBus = disk.busProtocol == DiskBusProtocol::usb || disk.busProtocol == DiskBusProtocol::sdCard;
    if (!disk.isRemovable && !disk.isEjectable && !removableBus) {
        out.block("Target is not detected as removable external media (USB / SD).",
                  "Hedef çıkarılabilir harici medya (USB / SD) olarak algılanmadı.");
    }
    // Unmounting the disk's volumes does not free a disk the system uses below them.
    if (identifier.empty()) return;
    // This asks the running system rather than the disk record, and needs an identifier to ask
    // about; a disk without one was already blocked by the first rule.
    const auto use = host::systemUseOfDisk(identifier);
    if (use.activeSwap) {
        out.block("Disk holds swap space in use by the system.",
                  "Disk, sistemin kullandığı takas alanını barındırıyor.");
    }
    if (use.volumeMember) {
        out.block("Disk is a member of an active LVM, RAID (md) or encrypted volume.",
                  "Disk, etkin bir LVM, RAID (md) veya şifreli birimin üyesi.");
    }
}

// The steps as the one line a person would type for them on this machine.
std::string commandText(const std::vector<std::vector<std::string>>& steps) {
    std::string text;
    for (const auto& step : steps) {
        // Joining with "&&" makes the shell stop at the first failing step, as the loop in
        // flashImage does. Quoting word by word keeps a path with spaces in one argument.
        if (!text.empty()) text += " && ";
        for (std::size_t i = 0; i < step.size(); ++i) text += (i == 0 ? "" : " ") + vyra::shellWord(step[i]);
    }
    return text;
}

// The node the disk's raw alias names on this machine (on a simulated one, the disk's recorded image).
fs::path rawDeviceOf(const std::string& identifier) {
    // For "disk4" this looks up "/dev/rdisk4". A missing device has to stop here, because dd given
    // a path that does not exist could create an ordinary file there instead of writing to a disk.
    const auto device = host::makeDiskAliases()->resolveDevicePath("/dev/r" + identifier);
    if (!device) {
        throw DiskOperationError(
            DiskOperationError::VaultOperationFailed{"No device present for /dev/r" + identifier + "."});
    }
    return device->path;
}

// An image exactly as large as the disk fits; one byte more is blocked. The capacity rule applies
// only when the disk record gives a size of at least 1 byte.
void checkImageRules(const PhysicalDiskInfo& disk, const FlashImageInfo& image, FlashSafetyAssessment& out) {
    if (image.sizeBytes <= 0) {
        out.block("Source image is empty (0 bytes).", "Kaynak disk kalıbı boş (0 bayt).");
    } else if (disk.sizeBytes >= 1 && disk.sizeBytes < image.sizeBytes) {
        const auto imageSize = vyra::VyraByteFormatter::format(image.sizeBytes);
        const auto diskSize = vyra::VyraByteFormatter::format(disk.sizeBytes);
        out.block("Image (" + imageSize + ") exceeds target capacity (" + diskSize + ").",
                  "Kalıp boyutu (" + imageSize + ") hedef disk kapasitesini (" + diskSize + ") aşıyor.");
    }
    // Nothing is hashed here. The status rests on the digest already stored in the image record,
    // which flashImage refreshes before it validates.
    if (image.checksumStatus() == ChecksumMatchStatus::mismatch) {
        out.block("SHA-256 checksum mismatch — do not flash a corrupted image.",
                  "SHA-256 sağlama toplamı uyuşmuyor — bozuk kalıp yazdırılmamalı.");
    }
}

}  // namespace

FlashImageInfo ImageFlashEngine::inspectImage(const fs::path& url, std::optional<std::string> expectedSHA256) const {
    // Asked first, so a missing file throws from here before a stream is opened.
    const auto size = static_cast<std::int64_t>(fs::file_size(url));
    std::ifstream file(url, std::ios::binary);
    if (!file) {
        throw fs::filesystem_error("cannot open image", url, std::error_code(errno, std::generic_category()));
    }
    std::vector<std::uint8_t> header(headerBytes);
    file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // A file shorter than 512 bytes ends the read early without setting bad(), so a 100-byte file
    // yields a 100-byte header. After a real read error the header is empty.
    header.resize(file.bad() ? 0 : static_cast<std::size_t>(file.gcount()));
    // The actual digest stays unset because computing it means reading the whole image;
    // computeSHA256 does that when it is needed.
    return FlashImageInfo(url, url.filename().string(), size, detectDiskImageFormat(url, header), std::nullopt,
                          std::move(expectedSHA256));
}

std::string ImageFlashEngine::computeSHA256(const fs::path& url, vyra::VyraProcessCancellation* cancellation,
                                            const std::function<void(double)>& onProgress) const {
    const auto size = static_cast<std::int64_t>(fs::file_size(url));
    // At least 1, so an empty file does not lead to a division by zero.
    const double total = static_cast<double>(size >= 2 ? size : 1);
    const auto checkCancelled = [cancellation] {
        if (cancellation && cancellation->isCancelled()) throw vyra::VyraProcessError::cancelled();
    };
    // A token cancelled beforehand stops the call before any of the image is hashed.
    checkCancelled();
    return vyra::VyraChecksum::sha256(url, hashChunkBytes, [&](std::int64_t digested) {
        // The cap holds progress at 1.0 if the file grows after its size was taken. With a 10 MiB
        // file, 4 MiB digested reports 0.4 and 8 MiB reports 0.8. The cancellation check comes
        // second, so a last progress value can precede the exception.
        if (onProgress) onProgress(std::min(static_cast<double>(digested) / total, 1.0));
        checkCancelled();
    });
}

FlashSafetyAssessment ImageFlashEngine::validateFlashTarget(const PhysicalDiskInfo& disk,
                                                            const std::optional<FlashImageInfo>& image) {
    FlashSafetyAssessment assessment;
    checkDiskRules(disk, assessment);
    // Without an image only the disk rules are applied, which is how buildFlashShellCommand uses
    // this.
    if (image) checkImageRules(disk, *image, assessment);
    return assessment;
}

std::string ImageFlashEngine::shellQuote(std::string_view text) { return vyra::shellSingleQuoted(text); }

// Validates the disk itself because it can be called without flashImage. The image is not examined
// here, only its path is used.
std::string ImageFlashEngine::buildFlashShellCommand(const fs::path& imageURL, const PhysicalDiskInfo& targetDisk) {
    const auto assessment = validateFlashTarget(targetDisk, std::nullopt);
    if (!assessment.isSafeToFlash) refuse(assessment);
    const auto identifier = identifierOf(targetDisk);
    return commandText(flashSteps(imageURL, identifier, rawDeviceOf(identifier)));
}

// The order matters: mounted volumes would go on writing to the disk during the copy, and ejecting
// before the flush could lose data still in memory. Only dd runs through pkexec, so the other
// steps keep the caller's rights. "bs=4M" copies in blocks of 4,194,304 bytes, and "status=none"
// keeps transfer statistics off standard error, which is where flashImage looks for a failure
// message.
std::vector<std::vector<std::string>> ImageFlashEngine::flashSteps(const fs::path& imageURL,
                                                                   const std::string& identifier,
                                                                   const fs::path& rawDevice) {
    const auto utility = host::toolPath(diskUtility).string();
    // "if=" and "of=" keep both operands from ever reading as options; this dd spells MiB "M".
    return {
        {utility, "unmountDisk", "/dev/" + identifier},
        {privilegeTool, "/bin/dd", "if=" + imageURL.string(), "of=" + rawDevice.string(), "bs=4M", "status=none"},
        {"/bin/sync"},
        {utility, "eject", "/dev/" + identifier},
    };
}

std::string ImageFlashEngine::flashImage(const FlashImageInfo& image, const PhysicalDiskInfo& targetDisk,
                                         bool dryRun) const {
    auto checked = image;
    // Hashes the file afresh and overwrites any digest the caller's record held, so the comparison
    // is with the content as it is now. The work is done on a copy, leaving the caller's record
    // unchanged.
    if (checked.hasExpectedSHA256()) checked.sha256Hex = computeSHA256(checked.url);
    const auto assessment = validateFlashTarget(targetDisk, checked);
    if (!assessment.isSafeToFlash) refuse(assessment);

    // A dry run comes after the hashing and validation, so it refuses whatever those would refuse
    // in a real flash.
    if (dryRun) return "[DRY-RUN OK] " + buildFlashShellCommand(checked.url, targetDisk);

    const auto identifier = identifierOf(targetDisk);
    // The device is resolved before the first step runs, so a missing one throws while the disk's
    // volumes are still mounted.
    const auto steps = flashSteps(checked.url, identifier, rawDeviceOf(identifier));

    std::string output;
    for (const auto& step : steps) {
        // The first word of a step is the program, the rest its arguments; flashSteps never yields
        // an empty step.
        const std::vector<std::string> arguments(step.begin() + 1, step.end());
        const auto result = vyra::VyraProcessRunner::run(step.front(), arguments, std::nullopt, std::nullopt, true);
        // The first failure ends the flash and the later steps are not run, so after a failed copy
        // the disk stays unmounted and is not ejected.
        if (result.exitCode != 0) {
            auto message = host::trimmingWhitespaceAndNewlines(result.stderrString());
            if (message.empty()) message = "Flash failed with exit " + std::to_string(result.exitCode) + ".";
            throw DiskOperationError(DiskOperationError::VaultOperationFailed{std::move(message)});
        }
        // Overwritten on each pass, so what remains is the output of the eject step.
        output = host::trimmingWhitespaceAndNewlines(result.stdoutString());
    }
    return output;
}

}  // namespace ferrow
