/*
 * Keeps one snapshot per drive and measures later reports against it. Both changing methods pass a
 * lambda to the store file's update, which loads the map, runs the lambda and saves the map when
 * the lambda asks for it. The mutex keeps threads sharing one store object apart, while the lock
 * file that update takes for a write keeps other programs apart.
 */
#include "DrevonCore/Services/DriveBaselineStore.hpp"

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

namespace {

DriveBaselineStore::Baselines decodeBaselines(const std::string& text) {
    return host::decodeJson<DriveBaselineStore::Baselines>(text);
}

std::optional<std::string> encodeBaselines(const DriveBaselineStore::Baselines& baselines) {
    return host::encodeJson(baselines, host::JsonStyle::pretty);
}

}  // namespace

DriveBaselineStore::DriveBaselineStore(const std::optional<std::filesystem::path>& directoryURL,
                                       std::shared_ptr<vyra::VyraAppLogger> logger)
    : file_(directoryURL, "baselines.json", decodeBaselines, encodeBaselines, std::move(logger)) {}

DriveBaselineStore::Baselines DriveBaselineStore::loadAll() const {
    const std::lock_guard guard(lock_);
    return file_.load();
}

StoreResult<DriveBaselineStore::Deltas> DriveBaselineStore::evaluateAndSeed(
    const std::vector<DriveDiagnosticReport>& reports, std::chrono::system_clock::time_point now) {
    const std::lock_guard guard(lock_);
    return file_.update([&](Baselines& baselines) {
        // Made afresh inside the lambda, so a second run under the file lock carries over no
        // deltas or save flag from the first.
        StoreChange<Deltas> change;
        for (const auto& report : reports) {
            auto baseline = baselines.find(DriveBaselineSnapshot::stableDriveKey(report));
            // A second report with the same key finds the snapshot seeded by the first, so one
            // drive is seeded once per run.
            if (baseline == baselines.end()) {
                auto snapshot = DriveBaselineSnapshot::capture(report, now);
                // Copies the key before the snapshot is moved from, since the pair builds its
                // first member first. The lookup above finds this entry later only if driveKey
                // equals stableDriveKey for the same report.
                baseline = baselines.emplace(snapshot.driveKey, std::move(snapshot)).first;
                change.mustSave = true;
            }
            change.result.insert_or_assign(report.id, DriveBaselineDelta::compare(report, baseline->second));
        }
        return change;
    });
}

StoreResult<DriveBaselineDelta> DriveBaselineStore::resetBaseline(const DriveDiagnosticReport& report,
                                                                  std::chrono::system_clock::time_point now) {
    const std::lock_guard guard(lock_);
    return file_.update([&](Baselines& baselines) {
        auto snapshot = DriveBaselineSnapshot::capture(report, now);
        // Replaces any older snapshot, so the delta returned is the report against its own fresh
        // capture.
        const auto& stored = baselines.insert_or_assign(snapshot.driveKey, std::move(snapshot)).first->second;
        return StoreChange<DriveBaselineDelta>{DriveBaselineDelta::compare(report, stored), true};
    });
}

std::optional<std::string> DriveBaselineStore::clearAll() {
    const std::lock_guard guard(lock_);
    return file_.remove();
}

}  // namespace drevon
