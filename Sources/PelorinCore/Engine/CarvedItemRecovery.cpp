/*
 * Recovers a batch of items into a destination folder, then writes a manifest and an HTML report
 * about them. For each item, recoverItems settles a folder and name, then either copies byte
 * ranges out of a raw source or clones or copies an existing file. Both ways return the same
 * Written record, which feeds the totals, the manifest and the report rows. Raw sources are opened
 * once per path and shared across the batch. Errors thrown while copying are counted and the batch
 * goes on, whereas a refused destination or a manifest that cannot be written ends the call with
 * an exception.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/CarvedExtentCopy.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/RecoveryDestinationNames.hpp"
#include "PelorinCore/Engine/RecoveryManifest.hpp"
#include "PelorinCore/Engine/RecoverySafetyGuard.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Services/FileCloning.hpp"
#include "PelorinCore/Services/ForensicHTMLReportBuilder.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view reportFileName = "Pelorin-Report.html";
constexpr std::string_view originalTreeFolder = "OriginalTree";
constexpr std::int64_t checksumChunk = 1'048'576;

// One descriptor per source path for the whole batch; those the batch opened are closed with it.
class SourceDescriptors {
public:
    struct Source {
        int fd;
        std::int64_t blockSize;
    };

    SourceDescriptors(const std::string& sourcePath, std::optional<std::int32_t> given) {
        // The caller's descriptor is filed under its path, so carved items naming that same path
        // reuse it and do not open the source again. A negative value counts as none given.
        if (given && *given >= 0) enter(sourcePath, *given, false);
    }
    // The caller's descriptors get their flags back; the batch's own are closed.
    ~SourceDescriptors() {
        for (auto& [path, entry] : entries_) {
            // The scope has to end before the close: it restores flags on the descriptor, which
            // must still be open for that.
            entry.uncached.reset();
            if (entry.owned) ::close(entry.source.fd);
        }
    }
    // A copy would close the same descriptors a second time.
    SourceDescriptors(const SourceDescriptors&) = delete;
    SourceDescriptors& operator=(const SourceDescriptors&) = delete;

    // Throws FileCarvingError::CannotOpenSource.
    Source forPath(const std::string& path) {
        // Paths are compared as text, so two spellings of one file get separate descriptors.
        if (const auto known = entries_.find(path); known != entries_.end()) return known->second.source;
        const int fd = openSourceReadOnly(path);
        if (fd < 0) throw FileCarvingError(FileCarvingError::CannotOpenSource{path, errno});
        return enter(path, fd, true);
    }

private:
    struct Entry {
        Source source;
        // True only for descriptors opened by forPath; the destructor closes no others.
        bool owned;
        std::unique_ptr<host::UncachedScope> uncached;
    };

    Source enter(const std::string& path, int fd, bool owned) {
        auto uncached = std::make_unique<host::UncachedScope>(fd);
        const Source source{fd, RawSourceReader::blockSize(fd)};
        entries_.emplace(path, Entry{source, owned, std::move(uncached)});
        return source;
    }

    std::map<std::string, Entry> entries_;
};

struct Placement {
    fs::path folder;
    std::string name;
};

// Chooses the target folder and name but creates nothing. With the structure preserved, directory
// components `DCIM` and `100` lead to `OriginalTree/DCIM/100` under the destination. An item
// without an original path, or whose path the sanitizer turns down, goes to a folder named after
// its category instead.
Placement placementOf(const RecoverableFileItem& item, const fs::path& destination, bool preserveFolderStructure) {
    if (preserveFolderStructure && item.relativeOriginalPath) {
        if (auto location = RecoveryDestinationNames::sanitizeRelativePath(*item.relativeOriginalPath)) {
            fs::path folder = destination / originalTreeFolder;
            for (const auto& component : location->directoryComponents) folder /= component;
            return {folder, location->fileName};
        }
    }
    return {destination / std::string(rawValue(item.category)),
            RecoveryDestinationNames::safeFileName(item.displayName)};
}

struct Written {
    fs::path target;
    std::int64_t bytes = 0;
    std::string sha256;
    std::optional<std::string> damage;  // what the copy had to patch up, for the batch's error list
};

// One line per damaged item: how much could not be read, and where.
std::string describeUnreadable(const CarvedExtentCopy::Copied& copied) {
    std::vector<std::string> places;
    for (const auto& run : copied.unreadable) {
        // Each place reads as offset, then size: 512 bytes lost at offset 4096 appear as `4096
        // (512)`.
        places.push_back(fmt::format("{} ({})", run.sourceOffset, run.zeroFilledBytes));
    }
    const std::string list = fmt::format("{}", fmt::join(places, ", "));
    return vyra::vyraText(
        fmt::format("recovered with {} unreadable bytes, written as zeros (source offset and bytes: {})",
                    copied.unreadableBytes(), list),
        fmt::format("{} okunamayan bayt sıfır olarak yazılarak kurtarıldı (kaynak ofseti ve bayt: {})",
                    copied.unreadableBytes(), list),
        std::nullopt, vyra::VyraLanguage::current());
}

// The source is looked up before the target is created, so a source that cannot be opened leaves
// no empty file behind.
Written copyCarvedItem(const RecoverableFileItem& item, const Placement& placement, SourceDescriptors& sources) {
    const auto source = sources.forPath(item.sourcePath);
    host::FileDescriptor out;
    Written written;
    written.target = RecoveryDestinationNames::createUniquely(placement.folder, placement.name, [&](const fs::path& p) {
        // O_EXCL makes the check for an existing file and the creation one step, so a file already
        // there is never overwritten, even if another process makes it at the same moment.
        out.reset(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.isOpen()) return true;
        // Only a taken name is answered with false; other failures, such as a full disk or missing
        // permission, would not be cured by another name and are thrown.
        if (errno == EEXIST) return false;
        throw std::system_error(errno, std::generic_category(), p.string());
    });
    // An item without extents is treated as a single non-sparse extent, so both cases go through
    // the same copy.
    const std::vector<FileByteExtent> extents =
        item.extents && !item.extents->empty() ? *item.extents
                                               : std::vector{FileByteExtent(item.byteOffset, item.byteLength, false)};
    auto copied = CarvedExtentCopy::extractExtents(source.fd, source.blockSize, extents, out.get());
    written.bytes = copied.bytesWritten;
    written.sha256 = std::move(copied.sha256);
    if (!copied.unreadable.empty()) written.damage = describeUnreadable(copied);
    return written;
}

// Copies an item that still exists as a file. The checksum and size are taken from the finished
// copy where possible, so that they describe what was written and not what the scan saw.
Written copyWholeFile(const RecoverableFileItem& item, const Placement& placement) {
    Written written;
    written.target = RecoveryDestinationNames::createUniquely(placement.folder, placement.name, [&](const fs::path& p) {
        try {
            cloneOrCopyFile(item.sourcePath, p);
            return true;
        } catch (const std::system_error& error) {
            // Same contract as in copyCarvedItem: false means the name is taken, and other errors
            // pass through to fail this item.
            if (error.code() == std::errc::file_exists) return false;
            throw;
        }
    });
    try {
        written.sha256 = vyra::VyraChecksum::sha256(written.target, checksumChunk);
    } catch (const std::exception&) {
        // A copy that cannot be read back still counts as recovered; it carries the hash the item
        // already had, or an empty string if there was none.
        written.sha256 = item.sha256.value_or("");
    }
    std::error_code error;
    const auto size = fs::file_size(written.target, error);
    // The error-code overload keeps a failed size query from throwing away a finished copy; the
    // item's listed length is used then.
    written.bytes = error ? item.byteLength : static_cast<std::int64_t>(size);
    return written;
}

// For a system error only the code's message is used, which leaves out the path that
// copyCarvedItem puts into what(); the caller prefixes the item's display name anyway.
std::string describe(const std::exception& error) {
    if (const auto* carving = dynamic_cast<const FileCarvingError*>(&error)) return carving->localizedDescription();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
    return error.what();
}

}  // namespace

RecoveryBatchResult FileCarvingEngine::recoverItems(const std::vector<RecoverableFileItem>& items,
                                                    const std::string& destination, const std::string& sourcePath,
                                                    std::optional<std::int32_t> sourceFD, bool sourceIsImageFile,
                                                    bool enforceSameVolumeGuard, bool preserveFolderStructure) const {
    // Runs before anything is created, so a refused destination is left untouched.
    RecoverySafetyGuard::validate(sourcePath, destination, sourceIsImageFile, enforceSameVolumeGuard);
    const fs::path destinationFolder(destination);
    fs::create_directories(destinationFolder);

    RecoveryBatchResult result;
    result.destinationDirectory = destination;
    RecoveryManifest manifest;
    std::vector<ForensicAuditRow> rows;
    // Lives until the function returns, so consecutive items from one source share a descriptor
    // and its block size.
    SourceDescriptors sources(sourcePath, sourceFD);

    for (const auto& item : items) {
        const Placement placement = placementOf(item, destinationFolder, preserveFolderStructure);
        fs::create_directories(placement.folder);
        const bool fileLevel = item.sourceKind != RescueSourceKind::rawCarve;
        std::error_code missing;
        // Only a clean "not there" skips the item. If the lookup itself fails, `missing` is set
        // and the copy is tried, so that its error is reported as a failure and not hidden as a
        // skip.
        if (fileLevel && !fs::exists(item.sourcePath, missing) && !missing) {
            ++result.skippedCount;
            continue;
        }
        try {
            const Written written =
                fileLevel ? copyWholeFile(item, placement) : copyCarvedItem(item, placement, sources);
            ++result.recoveredCount;
            result.totalRecoveredBytes += written.bytes;
            // A file with zero-filled holes is never listed as a clean copy.
            RecoverableFileItem listed = item;
            // The damage is marked on a copy, leaving the caller's item as it was. Such an item
            // counts as recovered yet also adds an error line, so `errors` can be longer than
            // `failedCount`: one damaged and one failed item give two lines and a count of 1.
            if (written.damage) {
                listed.integrity = RescueIntegrity::partial;
                result.errors.push_back(item.displayName + ": " + *written.damage);
            }
            manifest.add(listed, written.bytes, written.sha256, written.target.string());
            rows.push_back({item.displayName, item.relativeOriginalPath.value_or(item.notes), item.category,
                            listed.integrity, written.bytes, written.sha256, written.target.string()});
        } catch (const std::exception& error) {
            // Failed items appear only in the count and the error list; the manifest and the
            // report rows are filled after a copy succeeds.
            ++result.failedCount;
            result.errors.push_back(item.displayName + ": " + describe(error));
        }
    }

    const fs::path manifestPath = destinationFolder / RecoveryManifest::fileName;
    // Written even when nothing was recovered. An exception here leaves the function, unlike one
    // from writing the report below.
    host::writeFileAtomically(manifestPath, manifest.text());
    result.manifestPath = manifestPath.string();

    const std::string report =
        ForensicHTMLReportBuilder::build(sourcePath, destination, rows, result.recoveredCount, result.skippedCount,
                                         result.failedCount, result.totalRecoveredBytes);
    try {
        const fs::path reportPath = destinationFolder / reportFileName;
        host::writeFileAtomically(reportPath, report);
        // Set only once the write has succeeded, so a path in the result means the page was
        // written.
        result.htmlReportPath = reportPath.string();
    } catch (const std::exception&) {
        // The files and their manifest are what matter; the batch stands without its page.
    }
    return result;
}

}  // namespace pelorin
