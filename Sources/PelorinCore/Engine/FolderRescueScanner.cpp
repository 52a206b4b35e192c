/*
 * Runs a folder rescue in three phases: a walk of the folder itself, then editor local history,
 * then trash and auto-save copies. The walk turns each accepted file into a WalkedFile and offers
 * it to several kinds of find, while the two later phases fetch ready-made candidates. Every find
 * goes through the one FolderScanSession of the call, which refuses duplicates, unwanted
 * categories and items over the limit, so the report's counters rise only when the session accepts
 * an item. Cancellation and a full session are tested between phases as well as inside the walk,
 * and what was found up to then is still returned.
 */
#include "PelorinCore/Engine/FolderRescueScanner.hpp"

#include <dirent.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/EditorLocalHistory.hpp"
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"
#include "PelorinCore/Engine/FolderScanItems.hpp"
#include "PelorinCore/Engine/FolderScanSession.hpp"
#include "PelorinCore/Engine/FolderTrashScan.hpp"
#include "PelorinCore/Engine/MediaCorruptionProbe.hpp"
#include "PelorinCore/Engine/RescueFolderWalk.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;
using FolderScanItems::WalkedFile;

// Developer and system folders that hold no user documents and can be huge.
constexpr std::array<std::string_view, 9> kSkippedDirectoryNames = {
    ".git", ".svn", ".hg", "node_modules", ".build", "DerivedData", ".Spotlight-V100", ".fseventsd", ".TemporaryItems"};
// Matched by exact name and dropped before a file is counted, so these do not show up in
// filesInspected either.
constexpr std::array<std::string_view, 4> kIgnoredSystemFilenames = {".DS_Store", ".localized", ".CFUserTextEncoding",
                                                                     ".com.apple.timemachine.donotpresent"};
// Lower case and without the dot, because the lookup is exact and callers pass a lower-cased
// extension.
constexpr std::array<std::string_view, 14> kTempBackupExtensions = {"tmp",        "temp",     "bak", "backup",   "old",
                                                                    "orig",       "swp",      "swo", "autosave", "part",
                                                                    "crdownload", "download", "wbk", "asd"};
// Stored versions are looked up only for files with one of these extensions; the same form rule
// holds as for the table above.
constexpr std::array<std::string_view, 25> kVersionedDocumentExtensions = {
    "pages", "numbers", "key", "rtf",  "rtfd", "txt", "md",     "pdf",      "docx",    "xlsx",  "pptx", "doc", "xls",
    "ppt",   "png",     "jpg", "jpeg", "heic", "psd", "sketch", "afdesign", "afphoto", "swift", "json", "csv"};

constexpr std::int64_t kFilesPerReport = 25;
// The number of files is not known in advance, so the walk's progress is a guess: files / 800 +
// 0.1, capped at 0.65. After 25 files that gives 0.13125, and the cap is reached at 440 files.
constexpr double kFilesForFullWalk = 800;
constexpr double kWalkFractionStart = 0.1;
constexpr double kWalkFractionEnd = 0.65;
// The fixed fractions of the later phases lie above the walk's cap, so the reported fraction does
// not fall from one phase to the next.
constexpr double kEditorPhaseFraction = 0.75;
constexpr double kTrashPhaseFraction = 0.9;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

std::string text(const std::string& en, const std::string& tr) {
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

// Only a refusal counts as blocked; a folder that vanished meanwhile simply gives an empty walk.
bool readingIsRefused(const std::string& folder) {
    // Opening the folder is the test itself; the stream is closed again at once and nothing is
    // read from it.
    DIR* stream = ::opendir(folder.c_str());
    if (stream != nullptr) {
        ::closedir(stream);
        return false;
    }
    // errno still belongs to the failed opendir here, so no other call may come between the two.
    return errno == EPERM || errno == EACCES;
}

// What one call needs while it runs, beside the session's items and reports.
struct ScanContext {
    // The references point at arguments and locals of scanWithReport, so a context must not
    // outlive that call.
    const FolderScanOptions& options;
    const FolderRescueScanner::CancelTest& shouldCancel;
    const DocumentVersionSource& versions;
    FolderScanSession& session;
    FolderScanReport& report;
    std::string folderName;
    std::string rootPrefix;

    // An empty cancel test means the scan cannot be cancelled; calling an empty std::function
    // would throw.
    bool cancelled() const { return shouldCancel && shouldCancel(); }
};

// Offers each stored version of one document to the session as an item of its own. Versions whose
// stored file is gone or has no bytes are passed over.
void addRevisions(ScanContext& scan, const WalkedFile& file) {
    std::int64_t number = 0;
    for (const auto& version : scan.versions.otherVersions(file.path)) {
        // Counts skipped versions too, so a number names the position in the source's list: if the
        // second of three is missing, the undated labels are v1 and v3.
        ++number;
        if (scan.cancelled() || scan.session.isFull()) return;
        std::error_code error;
        // The error_code overload keeps an unreadable location from throwing and ending the whole
        // scan; it counts as absent.
        if (!fs::exists(version.storedPath, error)) continue;
        const auto stored = rescueFolderEntry(version.storedPath);
        // When the size of the stored copy can't be read, the size of the current document stands
        // in for it.
        const std::int64_t size = stored.valuesRead && stored.size ? *stored.size : file.size;
        if (size <= 0) continue;
        // A version without a date takes the document's own modification date, so a "v" label
        // appears only when both are missing.
        const auto date = version.modifiedAt ? version.modifiedAt : file.modifiedAt;
        const auto label = FolderScanItems::revisionLabel(date, number);
        // Two versions from the same minute get the same label and display name, but differ in
        // stored path, which is part of the session's key, so both can be kept.
        if (scan.session.record(FolderScanItems::revision(file, version.storedPath, size, date, label))) {
            ++scan.report.documentVersionsFound;
        }
    }
}

// Sorts one walked file into the kinds of find the options ask for. The kinds are not exclusive: a
// document can yield its stored versions and also be listed as an existing file.
void inspectFile(ScanContext& scan, const WalkedFile& file) {
    const bool hidden = file.name.starts_with('.');
    const bool temporary = FolderRescueScanner::isTempOrBackupFileName(file.name, file.extensionLower);
    const auto& options = scan.options;

    if (options.includeHiddenAndTempFiles && (temporary || hidden)) {
        // A name can be both, such as ".~lock"; it is then recorded once, as temporary.
        auto item = temporary ? FolderScanItems::tempOrBackupFile(file, scan.folderName)
                              : FolderScanItems::hiddenFile(file, scan.folderName);
        if (scan.session.record(std::move(item))) ++scan.report.hiddenAndTempFound;
    }
    if (options.includeDocumentVersions && contains(kVersionedDocumentExtensions, file.extensionLower)) {
        addRevisions(scan, file);
    }
    if (options.detectCorruptedMedia) {
        // The probe's result is the description of the damage, which becomes the item's note; no
        // value means nothing was found to report.
        if (auto damage = FolderRescueScanner::detectMediaCorruption(file.path, file.extensionLower, file.size)) {
            if (scan.session.record(FolderScanItems::damagedMedia(file, std::move(*damage)))) {
                ++scan.report.corruptedMediaFound;
            }
            // Leaves even when the session refused the item, so a damaged file is not listed as an
            // ordinary existing one below.
            return;
        }
    }
    // Hidden and temporary files are kept out here even if their own option is off; turning that
    // option off does not move them into this group.
    if (options.includeRegularFiles && !hidden && !temporary) {
        if (scan.session.record(FolderScanItems::existingFile(file))) ++scan.report.regularFilesFound;
    }
}

// Walks the tree below the folder and hands each non-empty regular file to inspectFile. The step
// returned to the walker decides whether it goes on, leaves out a subtree or ends.
void walkFolder(ScanContext& scan, const std::string& folder) {
    walkRescueFolder(folder, [&](const RescueFolderEntry& entry) {
        // Tested for every entry, so a cancelled or full scan ends at the next entry and not after
        // the rest of the tree.
        if (scan.cancelled() || scan.session.isFull()) return RescueWalkStep::stop;
        if (!entry.valuesRead) return RescueWalkStep::proceed;
        const std::string name = entry.path.filename().string();
        // Directories yield no item themselves. The skip list is compared with the last path
        // component, so a "node_modules" at any depth is left out with all it holds.
        if (entry.isDirectory) {
            return contains(kSkippedDirectoryNames, name) ? RescueWalkStep::skipDescendants : RescueWalkStep::proceed;
        }
        // An unknown size is treated like an empty file. The order matters: the size is
        // dereferenced only after the test that it is there.
        if (!entry.isRegularFile || contains(kIgnoredSystemFilenames, name) || !entry.size || *entry.size <= 0) {
            return RescueWalkStep::proceed;
        }

        ++scan.report.filesInspected;
        scan.session.countInspectedBytes(*entry.size);
        // The root prefix was built from a standardized folder, so the file's path needs the same
        // form before the two can be compared.
        const auto path = paths::standardized(entry.path.string());
        // With the root "/a/b" the file "/a/b/c/d.txt" gets the relative path "c/d.txt"; a path
        // that does not start with the prefix falls back to the bare name.
        const WalkedFile file{
            .path = path,
            .name = name,
            .extensionLower = host::lowercased(paths::pathExtension(name)),
            .relativePath = path.starts_with(scan.rootPrefix) ? path.substr(scan.rootPrefix.size()) : name,
            .size = *entry.size,
            .modifiedAt = entry.modifiedAt,
        };
        inspectFile(scan, file);

        // Keeps the texts from being built for every file. The report is not forced, so the
        // session's throttle may still drop it.
        if (scan.report.filesInspected % kFilesPerReport == 0) {
            const auto count = std::to_string(scan.report.filesInspected);
            scan.session.reportProgress(
                text("Scanning " + scan.folderName + " (" + count + " files)…",
                     scan.folderName + " taranıyor (" + count + " dosya)…"),
                std::min(static_cast<double>(scan.report.filesInspected) / kFilesForFullWalk + kWalkFractionStart,
                         kWalkFractionEnd),
                /*force=*/false);
        }
        return RescueWalkStep::proceed;
    });
}

// Feeds the candidates of a later phase to the session. They are taken by value so that each can
// be moved on, and the counter leaves out the ones refused as duplicates or unwanted.
void addFound(ScanContext& scan, std::vector<RecoverableFileItem> candidates, std::int64_t& counter) {
    for (auto& item : candidates) {
        if (scan.cancelled()) return;
        if (scan.session.record(std::move(item))) ++counter;
    }
}

}  // namespace

FolderRescueScanner::FolderRescueScanner()
    : FolderRescueScanner(RescueLocations::ofCurrentUser(), DocumentVersionSource::system(),
                          host::SystemClock::shared()) {}

// The clock is kept as a pointer and not owned, so it must outlive the scanner.
FolderRescueScanner::FolderRescueScanner(RescueLocations locations,
                                         std::shared_ptr<const DocumentVersionSource> versions,
                                         const host::Clock& clock)
    : locations_(std::move(locations)), versions_(std::move(versions)), clock_(&clock) {}

FolderScanResult FolderRescueScanner::scanWithReport(const std::string& folderPath, const FolderScanOptions& options,
                                                     const std::set<RescueFileCategory>& enabledCategories,
                                                     const CancelTest& shouldCancel, const ItemCallback& onItemFound,
                                                     const ProgressCallback& onProgress) const {
    // Later prefix and containment tests compare strings, so everything after this line uses the
    // standardized form; only the exception carries the path as given.
    const std::string folder = paths::standardized(folderPath);
    std::error_code error;
    // With an error code, is_directory answers false on failure, so a folder that can't be
    // examined is rejected like a missing one.
    if (folder.empty() || !fs::is_directory(folder, error)) {
        throw RecoverySafetyError(RecoverySafetyError::InvalidPath{folderPath});
    }

    FolderScanReport report;
    report.folderPath = folder;
    // A refusal is reported and not thrown: the walk is left out, but local history and trash are
    // still searched, since their files lie elsewhere.
    report.folderPermissionBlocked = readingIsRefused(folder);
    // The session keeps references to the categories and callbacks, which is sound because it
    // lives only as long as this call.
    FolderScanSession session(options.maxItems, enabledCategories, *clock_, onItemFound, onProgress);
    // The closing slash in rootPrefix keeps "/a/bc" from matching the root "/a/b"; a folder that
    // already ends in a slash, such as "/", does not get a second one.
    ScanContext scan{
        .options = options,
        .shouldCancel = shouldCancel,
        .versions = *versions_,
        .session = session,
        .report = report,
        .folderName = fs::path(folder).filename().string(),
        .rootPrefix = folder.ends_with('/') ? folder : folder + "/",
    };

    session.reportStart(
        text("Scanning folder: " + scan.folderName + "…", "Klasör taranıyor: " + scan.folderName + "…"));
    if (!report.folderPermissionBlocked) walkFolder(scan, folder);

    if (!scan.cancelled() && options.includeEditorLocalHistory && !session.isFull()) {
        session.reportProgress(
            text("Checking editor Local History for folder…", "Klasör için editör yerel geçmişi kontrol ediliyor…"),
            kEditorPhaseFraction, /*force=*/true);
        // Asks for no more candidates than the session can still take.
        addFound(scan, EditorLocalHistory::scan(locations_.config, folder, session.roomLeft()),
                 report.editorHistoryFound);
    }
    if (!scan.cancelled() && options.includeTrashAndAutoSave && !session.isFull()) {
        session.reportProgress(
            text("Checking volume Trash & AutoSave caches…", "Disk Çöp Kutusu ve oto-kayıt önbellekleri taranıyor…"),
            kTrashPhaseFraction, /*force=*/true);
        // Set only for a folder in the home folder while full disk access is missing. The search
        // below runs either way, so the flag tells the caller why its result may be thin.
        report.trashBlockedByFullDiskAccess =
            paths::isSameOrInside(folder, paths::standardized(locations_.home.string())) &&
            !FastDiskDiscoveryService::hasFullDiskAccess();
        addFound(scan, FolderTrashScan::scanVolumeTrashAndAutoSave(locations_, folder, session.roomLeft()),
                 report.trashAndAutoSaveFound);
    }

    const auto count = std::to_string(report.filesInspected);
    // The closing report is sent for a stopped scan too, with its own text. A scan that ended
    // because it was full counts as complete.
    session.reportEnd(scan.cancelled()
                          ? text("Folder scan stopped (results kept)", "Klasör taraması durduruldu (bulgular korundu)")
                          : text("Folder scan complete (" + count + " files inspected)",
                                 "Klasör taraması tamamlandı (" + count + " dosya incelendi)"));
    report.elapsedSeconds = session.elapsedSeconds();
    // Must come before takeSortedItems, which moves the items out of the session.
    report.totalItemsFound = session.itemCount();
    return FolderScanResult{session.takeSortedItems(), std::move(report)};
}

std::vector<RecoverableFileItem> FolderRescueScanner::scan(const std::string& folderPath,
                                                           const FolderScanOptions& options,
                                                           const std::set<RescueFileCategory>& enabledCategories,
                                                           const CancelTest& shouldCancel,
                                                           const ItemCallback& onItemFound,
                                                           const ProgressCallback& onProgress) const {
    // The same scan with the report dropped, so a refused folder can't be told from an empty one
    // here.
    return scanWithReport(folderPath, options, enabledCategories, shouldCancel, onItemFound, onProgress).items;
}

bool FolderRescueScanner::isTempOrBackupFileName(std::string_view name, std::string_view extensionLower) {
    // The marks in the name are needed beside the table: "notes.txt~" has the extension "txt~",
    // which the table lacks, and is caught by its last character.
    return name.starts_with("~$") || name.starts_with(".~") || name.starts_with('#') || name.ends_with('~') ||
           contains(kTempBackupExtensions, extensionLower);
}

std::optional<std::string> FolderRescueScanner::detectMediaCorruption(const std::string& path,
                                                                      const std::string& extensionLower,
                                                                      std::int64_t fileSize) {
    return MediaCorruptionProbe::detect(path, extensionLower, fileSize);
}

}  // namespace pelorin
