/*
 * Loads, looks up and edits the map of notes held in one JSON file. Reads take the file's current
 * content each time, and edits go through the store file's update, which may run the lambda twice.
 * An edit that leaves the map empty makes encodeNotes return no text, and the file is then
 * deleted.
 */
#include "DrevonCore/Services/DriveLabelStore.hpp"

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

namespace {

DriveLabelStore::Notes decodeNotes(const std::string& text) { return host::decodeJson<DriveLabelStore::Notes>(text); }

// No notes, no file: an empty object is never written.
std::optional<std::string> encodeNotes(const DriveLabelStore::Notes& notes) {
    if (notes.empty()) return std::nullopt;
    return host::encodeJson(notes, host::JsonStyle::pretty);
}

}  // namespace

DriveLabelStore::DriveLabelStore(const std::optional<std::filesystem::path>& directoryURL,
                                 std::shared_ptr<vyra::VyraAppLogger> logger)
    : file_(directoryURL, "drive_notes.json", decodeNotes, encodeNotes, std::move(logger)) {}

DriveLabelStore::Notes DriveLabelStore::loadAll() const {
    const std::lock_guard guard(lock_);
    return file_.load();
}

std::optional<DriveUserNote> DriveLabelStore::note(const DriveDiagnosticReport& report) const {
    const auto key = DriveBaselineSnapshot::stableDriveKey(report);
    const std::lock_guard guard(lock_);
    auto notes = file_.load();
    const auto found = notes.find(key);
    if (found == notes.end()) return std::nullopt;
    // Moving out is fine because the map is a local copy loaded for this call.
    return std::move(found->second);
}

StoreResult<DriveLabelStore::Notes> DriveLabelStore::saveNote(const std::string& key, std::string_view customLabel,
                                                              std::string_view physicalLocation, std::string_view notes,
                                                              std::chrono::system_clock::time_point now) {
    // Built once outside the lambda, so both runs store the same texts and time; the lambda copies
    // it and must not move from it.
    const DriveUserNote note(key, customLabel, physicalLocation, notes, now);
    const std::lock_guard guard(lock_);
    return file_.update([&](Notes& stored) {
        // A label of "  " with an empty location and notes of "\n" trims to three empty texts, so
        // the entry is erased.
        if (note.isEmpty()) {
            stored.erase(key);
        } else {
            stored.insert_or_assign(key, note);
        }
        // Returns a copy, as update still has to encode the map itself. When the write fails, the
        // caller gets this edited map together with the error, though the file lacks the change.
        return StoreChange<Notes>{stored, true};
    });
}

StoreResult<DriveLabelStore::Notes> DriveLabelStore::removeNote(const std::string& key) {
    const std::lock_guard guard(lock_);
    return file_.update([&](Notes& stored) {
        stored.erase(key);
        // Asks for a save even when the key was unknown, so the lock is taken and the lambda runs
        // again on the file as read under it.
        return StoreChange<Notes>{stored, true};
    });
}

}  // namespace drevon
