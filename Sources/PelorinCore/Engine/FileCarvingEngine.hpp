#pragma once
// Finds files in a raw source (a disk, a partition or a disk image) without any file-system
// metadata, by the signatures of the file-signature catalogue, and writes chosen items out to a
// destination folder with a CSV manifest and an HTML audit page. Keeps no state between calls;
// sources are only ever read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Models/CarveScanProgress.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/RecoveryBatchResult.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

class FileCarvingEngine {
public:
    using ShouldCancel = std::function<bool()>;
    using OnItemFound = std::function<void(const RecoverableFileItem&)>;
    using OnProgress = std::function<void(const CarveScanProgress&)>;

    FileCarvingEngine();
    // Progress reports are timed and throttled on `clock`.
    explicit FileCarvingEngine(const host::Clock& clock);

    // Sweeps [startOffset, startOffset + maxLength) of the source (to its end when maxLength is
    // absent, 0 or reaches past the end) and returns the files found, in the order they lie on the
    // source. `sourceFD` is used when present and not negative and is never closed; otherwise
    // `sourcePath` is opened read-only. Either way the descriptor's file cache is turned off.
    // `shouldCancel` is asked before every window read; a cancelled scan throws
    // FileCarvingError::Cancelled, or with `preservePartialOnCancel` returns what it found after one
    // last progress report. The grid has max(sectorGridCount, 16) cells. Callbacks run on the
    // calling thread. Throws FileCarvingError when the source cannot be opened or has no bytes at
    // the start offset.
    std::vector<RecoverableFileItem> scan(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                          std::uint64_t startOffset, std::optional<std::uint64_t> maxLength,
                                          const std::set<RescueFileCategory>& enabledCategories,
                                          bool deduplicateBySHA256, std::int64_t sectorGridCount,
                                          bool preservePartialOnCancel, const ShouldCancel& shouldCancel,
                                          const OnItemFound& onItemFound, const OnProgress& onProgress) const;

    // Writes the items below `destination`: into one folder per category under their display names
    // (made a single safe file name), or, with `preserveFolderStructure`, below "OriginalTree" along
    // their sanitised relative paths; never over an existing file. Ends with "Pelorin-Manifest.csv"
    // and "Pelorin-Report.html". Items that fail are counted and described in the result; an
    // unacceptable destination (RecoverySafetyError), a folder that cannot be created or a manifest
    // that cannot be written ends the call with an exception. `sourceFD`, when given, serves the
    // items of `sourcePath` and is never closed.
    RecoveryBatchResult recoverItems(const std::vector<RecoverableFileItem>& items, const std::string& destination,
                                     const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                     bool sourceIsImageFile, bool enforceSameVolumeGuard,
                                     bool preserveFolderStructure) const;

    // Up to `maxBytes` of an item's first bytes; nothing when none can be read.
    std::optional<std::vector<std::uint8_t>> readPreviewData(const RecoverableFileItem& item,
                                                             std::optional<std::int32_t> sourceFD,
                                                             std::int64_t maxBytes) const;

    // A small raw image holding a JPEG, a PNG, a PDF, a DOCX, an MP4 and a SQLite database between
    // runs of zeros, written atomically at `at` (missing folders are created). Throws
    // std::system_error when it cannot be written.
    static std::filesystem::path createSyntheticDemoImage(const std::filesystem::path& at);

private:
    const host::Clock* clock_;
};

}  // namespace pelorin
