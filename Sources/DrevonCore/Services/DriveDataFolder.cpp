/*
 * Carries out the file steps that the stores share: choosing the folder, reading, locking, setting
 * a damaged file aside, replacing and deleting. The store template in the header decides when each
 * step runs and turns what they throw into a damaged flag or an error text. The damaged-store
 * observer is the one piece of state shared by the whole process, and it has a mutex of its own.
 */
#include "DrevonCore/Services/DriveDataFolder.hpp"

#include <fmt/format.h>

#include <mutex>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace drevon {

namespace {

// Removes `path`; a file that is already gone is no error.
void deleteFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw std::system_error(error, "cannot delete " + path.string());
    }
}

struct DamagedStoreObservation {
    std::mutex lock;
    DamagedStoreObserver observer;
};

DamagedStoreObservation& damagedStoreObservation() {
    // Built on the first call, which the language makes thread-safe, so it is ready however early
    // a store or observer needs it.
    static DamagedStoreObservation observation;
    return observation;
}

void tellDamagedStoreObserver(const std::filesystem::path& storeFile, const std::filesystem::path& keptAs) {
    auto& observation = damagedStoreObservation();
    // Copies the observer under the lock and calls it after the release, so an observer may itself
    // call observeDamagedStores without deadlock. One that has just been replaced can therefore
    // still be called once.
    const auto observer = [&] {
        const std::lock_guard guard(observation.lock);
        return observation.observer;
    }();
    if (observer) observer(storeFile, keptAs);
}

}  // namespace

void observeDamagedStores(DamagedStoreObserver observer) {
    auto& observation = damagedStoreObservation();
    const std::lock_guard guard(observation.lock);
    observation.observer = std::move(observer);
}

std::filesystem::path driveDataFolder() {
    const auto folder = host::paths::applicationSupport() / "Brantovel" / "Drevon";
    // A simulated machine's drives are not this machine's: their baselines, notes and history stay apart.
    if (const auto machine = host::simulatedMachineRoot()) {
        auto name = machine->lexically_normal();
        // For "/tmp/m1/" the filename is empty and the parent path is "/tmp/m1", so the folder
        // below is named "m1".
        if (name.filename().empty()) name = name.parent_path();  // given with a trailing slash
        return folder / "Simulated machines" / name.filename();
    }
    return folder;
}

StoreFileAccess::StoreFileAccess(const std::optional<std::filesystem::path>& directoryURL, const std::string& fileName,
                                 std::shared_ptr<vyra::VyraAppLogger> logger)
    : url_(directoryURL.value_or(driveDataFolder()) / fileName), logger_(std::move(logger)) {}

std::optional<std::string> StoreFileAccess::readText() const { return host::readOwnFileIfExists(url_); }

host::FileLock StoreFileAccess::lockForWriting() const {
    // Locks a separate file, such as "baselines.json.lock", because the store file itself is
    // moved, replaced or deleted while the lock is held.
    return host::FileLock(url_.parent_path() / (url_.filename().string() + ".lock"));
}

void StoreFileAccess::keepAside() const {
    // Callers hold the write lock here, so the file moved is the one they just found damaged. If
    // the move throws, neither the log nor the observer is told.
    const auto aside = host::moveAside(url_);
    const auto logger = logger_ ? logger_ : vyra::VyraAppLogger::shared("Drevon");
    logger->warn(fmt::format("{} could not be read; it was kept as {} and the store starts empty", url_.string(),
                             aside.filename().string()),
                 "storage");
    tellDamagedStoreObserver(url_, aside);
}

void StoreFileAccess::replace(const std::optional<std::string>& text) const {
    if (text) {
        host::writeFileAtomically(url_, *text);
    } else {
        deleteFile(url_);
    }
}

std::optional<std::string> StoreFileAccess::remove() const {
    std::error_code missing;
    // Looks at the entry itself without following it, so a dangling link still counts as present
    // and gets deleted. Returning before the lock is taken keeps a removal with nothing to remove
    // from creating the folder.
    if (!std::filesystem::exists(std::filesystem::symlink_status(url_, missing))) return std::nullopt;
    try {
        // A writer that loaded the file before the deletion would otherwise put it back.
        const auto lock = lockForWriting();
        deleteFile(url_);
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace drevon
