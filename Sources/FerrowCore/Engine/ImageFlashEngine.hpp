#pragma once
// Writes a disk image onto a whole removable disk, after refusing every target that could hold
// the system or the user's data and every image that fails its expected digest.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FerrowCore/Models/FlashImageInfo.hpp"
#include "FerrowCore/Models/FlashSafetyAssessment.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace ferrow {

class ImageFlashEngine {
public:
    // Size, format and the caller's expected digest; throws std::filesystem::filesystem_error when
    // the file cannot be read.
    FlashImageInfo inspectImage(const std::filesystem::path& url, std::optional<std::string> expectedSHA256) const;

    // Lower-case hexadecimal SHA-256, streamed in 4 MiB chunks. Progress (0…1) follows each chunk.
    // Throws the file system's error, or VyraProcessError::cancelled() once the token is cancelled.
    std::string computeSHA256(const std::filesystem::path& url, vyra::VyraProcessCancellation* cancellation = nullptr,
                              const std::function<void(double)>& onProgress = {}) const;

    // Every rule that applies adds its reason, in a fixed order, in both languages. Besides the record's
    // facts, a disk this machine uses as swap or under an LVM, RAID or encrypted volume is refused.
    static FlashSafetyAssessment validateFlashTarget(const PhysicalDiskInfo& disk,
                                                     const std::optional<FlashImageInfo>& image);

    // The flash as the one shell command line a person would type for its steps on this machine (the disk
    // utility that runs here, the device node the disk's raw alias names now). Throws
    // DiskOperationError::UnsafeFlashTarget when a disk rule refuses the target, VaultOperationFailed when no
    // device is present for it.
    static std::string buildFlashShellCommand(const std::filesystem::path& imageURL, const PhysicalDiskInfo& targetDisk);

    // One single-quoted shell word.
    static std::string shellQuote(std::string_view text);

    // The argument vectors a flash runs, in order, each only after the one before succeeded:
    // unmount the disk, copy with administrator rights, flush, eject. No shell is involved.
    static std::vector<std::vector<std::string>> flashSteps(const std::filesystem::path& imageURL,
                                                            const std::string& identifier,
                                                            const std::filesystem::path& rawDevice);

    // With an expected digest, the image is hashed and compared before anything is written; a
    // mismatch refuses the flash. A dry run returns "[DRY-RUN OK] " and buildFlashShellCommand's line;
    // otherwise the last step's trimmed output. Throws DiskOperationError (UnsafeFlashTarget, or
    // VaultOperationFailed with the failing tool's words) or the runner's error.
    std::string flashImage(const FlashImageInfo& image, const PhysicalDiskInfo& targetDisk, bool dryRun) const;
};

}  // namespace ferrow
