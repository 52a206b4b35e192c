#pragma once
// Finds recoverable copies of the files of one folder without raw disk access: hidden and
// temporary or backup files in it, stored earlier versions of its documents, damaged photos and
// movies, its ordinary files, editor local history of files in it, and the trash and auto-save
// folders of its volume or user. It only reads. One scan is one synchronous call that talks to its
// caller through a cancel test, an item callback and a progress callback, all on the caller's
// thread; nothing is kept between calls.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/DocumentVersionSource.hpp"
#include "PelorinCore/Engine/RescueLocations.hpp"
#include "PelorinCore/Models/CarveScanProgress.hpp"
#include "PelorinCore/Models/FolderScanOptions.hpp"
#include "PelorinCore/Models/FolderScanReport.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

class FolderRescueScanner {
public:
    using CancelTest = std::function<bool()>;
    using ItemCallback = std::function<void(const RecoverableFileItem&)>;
    using ProgressCallback = std::function<void(const CarveScanProgress&)>;

    // This user's folders, the system's stored document versions (none here) and the system clock.
    FolderRescueScanner();
    FolderRescueScanner(RescueLocations locations, std::shared_ptr<const DocumentVersionSource> versions,
                        const host::Clock& clock);

    // Throws RecoverySafetyError::InvalidPath with `folderPath` as given when it names no folder.
    // Items come out damaged media first, then newest first; no two share a source kind, source
    // path and display name.
    FolderScanResult scanWithReport(const std::string& folderPath, const FolderScanOptions& options,
                                    const std::set<RescueFileCategory>& enabledCategories,
                                    const CancelTest& shouldCancel, const ItemCallback& onItemFound,
                                    const ProgressCallback& onProgress) const;
    std::vector<RecoverableFileItem> scan(const std::string& folderPath, const FolderScanOptions& options,
                                          const std::set<RescueFileCategory>& enabledCategories,
                                          const CancelTest& shouldCancel, const ItemCallback& onItemFound,
                                          const ProgressCallback& onProgress) const;

    // Names such as "~$Report.docx", ".~lock", "#draft#", "notes.txt~" and extensions such as
    // "tmp", "bak" or "swp" (given lower-cased).
    static bool isTempOrBackupFileName(std::string_view name, std::string_view extensionLower);
    static std::optional<std::string> detectMediaCorruption(const std::string& path,
                                                            const std::string& extensionLower,
                                                            std::int64_t fileSize);

private:
    RescueLocations locations_;
    std::shared_ptr<const DocumentVersionSource> versions_;
    const host::Clock* clock_;
};

}  // namespace pelorin
