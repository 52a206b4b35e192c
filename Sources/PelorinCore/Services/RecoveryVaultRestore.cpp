// Putting a stored copy back.

#include <fmt/format.h>

#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "PelorinCore/Services/FileCloning.hpp"
#include "PelorinCore/Services/RecoveryVaultEngine.hpp"

namespace pelorin {
namespace {

// Looks at the link itself, so a symlink whose target is missing still counts as a taken name.
bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The name itself when free, else "name_restore1.ext", "name_restore2.ext" …, else a fresh UUID.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const std::string& preferredName) {
    if (!itemExists(folder / preferredName)) return folder / preferredName;
    const std::string base = paths::deletingPathExtension(preferredName);
    const std::string extension = paths::pathExtension(preferredName);
    const std::string dotExtension = extension.empty() ? "" : "." + extension;
    // With "report.pdf" taken, the first tries are "report_restore1.pdf" and
    // "report_restore2.pdf"; a name without an extension gets no trailing dot. After 9999 taken
    // names a random one is returned without a further check.
    for (int k = 1; k <= 9999; ++k) {
        auto candidate = folder / fmt::format("{}_restore{}{}", base, k, dotExtension);
        if (!itemExists(candidate)) return candidate;
    }
    return folder / (host::Uuid::random().uuidString() + dotExtension);
}

}  // namespace

// Works from the given entry alone: it takes no lock and changes no state, so the entry and its
// copy stay in the vault.
std::filesystem::path RecoveryVaultEngine::restoreEntry(const RecoveryVaultEntry& entry,
                                                        const std::optional<std::string>& toDestinationDirectory) {
    const auto copy = blobURL(entry);
    // Checked before any folder is created, so a missing copy leaves nothing behind.
    if (!itemExists(copy)) throw RecoverySafetyError(RecoverySafetyError::InvalidPath{copy.string()});

    std::filesystem::path target;
    if (toDestinationDirectory && !toDestinationDirectory->empty()) {
        const auto folder = std::filesystem::absolute(*toDestinationDirectory);
        std::filesystem::create_directories(folder);
        target = uniqueURL(folder, entry.fileName);
    } else {
        const std::filesystem::path original(entry.originalPath);
        // The original's folder may have been deleted along with the file.
        std::filesystem::create_directories(original.parent_path());
        target = itemExists(original) ? uniqueURL(original.parent_path(), entry.fileName) : original;
    }
    cloneOrCopyFile(copy, target);
    return target;
}

}  // namespace pelorin
