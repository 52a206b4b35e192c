#pragma once
// The users' notes on their drives, kept in "drive_notes.json" of the data folder under each drive's stable
// drive key, so a note follows its drive across restarts, renumbered disks and both programs. The file exists
// only while at least one note does.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"

namespace drevon {

struct DriveDiagnosticReport;

class DriveLabelStore {
public:
    // By stable drive key.
    using Notes = std::map<std::string, DriveUserNote>;

    // Without a folder the file lies in the data folder. A null logger means the studio's application log.
    explicit DriveLabelStore(const std::optional<std::filesystem::path>& directoryURL = std::nullopt,
                             std::shared_ptr<vyra::VyraAppLogger> logger = nullptr);

    const std::filesystem::path& fileURL() const { return file_.url(); }

    Notes loadAll() const;
    std::optional<DriveUserNote> note(const DriveDiagnosticReport& report) const;
    // Stores the drive's note, or removes it when all three texts are empty after trimming. Always writes.
    StoreResult<Notes> saveNote(const std::string& key, std::string_view customLabel, std::string_view physicalLocation,
                                std::string_view notes, std::chrono::system_clock::time_point now);
    // An unknown key is no error. Always writes.
    StoreResult<Notes> removeNote(const std::string& key);

private:
    mutable std::mutex lock_;
    DriveStoreFile<Notes> file_;
};

}  // namespace drevon
