// Any bytes in the file of each store: loading never fails, and the first change keeps an undecodable file
// aside, byte for byte, before it writes a fresh one.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "Support/FuzzScratch.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace {

namespace fs = std::filesystem;

// The function-local static asks for the logger once, on the first call, and every store built in
// later runs shares it.
std::shared_ptr<vyra::VyraAppLogger> quietLogger() {
    static const auto logger = vyra::VyraAppLogger::shared("DrevonFuzz");
    return logger;
}

// The bytes of the file a change kept aside, if it kept one.
std::optional<std::string> keptAside(const fs::path& folder) {
    // Looks only at the folder itself, not below it, and takes the first match in an unspecified
    // order. The folder must therefore be cleared beforehand, or a file kept from an earlier input
    // could be returned.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            return host::readFileIfExists(entry.path());
        }
    }
    // The caller takes an empty result to mean that the store could read its file.
    return std::nullopt;
}

// Clears the folder first so that anything kept aside there comes from this store and these bytes.
void labelStoreKeepsWhatItCannotRead(std::span<const std::uint8_t> bytes) {
    fuzz::clearScratch("stores");
    fuzz::writeScratchFile("stores/drive_notes.json", bytes);
    const fs::path folder = fuzz::scratchFolder() / "stores";
    drevon::DriveLabelStore store(folder, quietLogger());
    // Loaded before the save, as the count of notes afterwards is measured against it.
    const auto before = store.loadAll();
    const auto saved = store.saveNote("fuzz-drive", "Label", "Desk", "", std::chrono::system_clock::time_point{});
    // A failed write says nothing about what the store keeps, so the input is passed over.
    if (saved.writeError) return;
    const std::string original(bytes.begin(), bytes.end());
    // With no file aside, the count must fit: three notes without "fuzz-drive" become four, while
    // three that include it stay three, because the save replaces that note.
    if (const auto aside = keptAside(folder)) {
        if (*aside != original) std::abort();
    } else if (store.loadAll().size() != before.size() + (before.contains("fuzz-drive") ? 0 : 1)) {
        // The file was read, so the change must have kept every note it held.
        std::abort();
    }
}

}  // namespace

// The loads have no expected result; they fail only by crashing or throwing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const fs::path folder = fuzz::scratchFolder() / "stores";
    fuzz::clearScratch("stores");
    // The files are in place before any store is built, so it does not matter whether a store
    // reads on construction or on load.
    fuzz::writeScratchFile("stores/baselines.json", bytes);
    fuzz::writeScratchFile("stores/history.json", bytes);
    fuzz::writeScratchFile("stores/surface_scans.json", bytes);
    drevon::DriveBaselineStore(folder, quietLogger()).loadAll();
    const drevon::HealthHistoryStore history(folder, 50, host::SystemClock::shared(), quietLogger());
    // The disk ids come from the fuzzed file itself, so the lookup meets whatever ids decoded.
    for (const auto& snapshot : history.loadSnapshots()) history.snapshots(snapshot.diskID);
    drevon::HealthHistoryStore::computeTrendDelta(history.loadSnapshots());
    const drevon::SurfaceScanHistoryStore scans(folder, 50, quietLogger());
    const auto records = scans.loadRecords();
    for (const auto& record : records) {
        // Each record is compared against the whole list it came from, itself included.
        drevon::SurfaceScanHistoryStore::computeLatestDiff(record.driveKey, record.diskID, records);
    }

    const host::UserDefaults defaults("com.brantovel.drevon.fuzz");
    // UserDefaults decides where its file lies, so the path is turned into one relative to the
    // scratch folder, as the helper expects.
    fuzz::writeScratchFile(fs::relative(defaults.file(), fuzz::scratchFolder()), bytes);
    drevon::SmartSettingsStore(defaults).load();

    // Runs last because it clears the stores folder that the loads above read from.
    labelStoreKeepsWhatItCannotRead(bytes);
    return 0;
}
