/*
 * Appends health readings to a JSON file and works out trends from them. A refresh searches,
 * extends and trims the list inside a single file update, with a mutex held throughout; reading
 * and clearing take the same mutex, so calls on one store do not interleave. The mutex is not
 * recursive, so code that already holds it must go to file_ directly and not through
 * loadSnapshots. The trend calculation touches neither file nor lock and works only on the points
 * it is given.
 */
#include "DrevonCore/Services/HealthHistoryStore.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {

namespace {

using Snapshots = HealthHistoryStore::Snapshots;

Snapshots decodeSnapshots(const std::string& text) { return host::decodeJson<Snapshots>(text); }

std::optional<std::string> encodeSnapshots(const Snapshots& snapshots) {
    return host::encodeJson(snapshots, host::JsonStyle::pretty);
}

// Holds a count to the signed maximum, where a plain cast of 2^63 would turn negative. Results are
// at least 0, so computeTrendDelta can subtract one from another without overflow.
std::int64_t cappedToSigned(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

// A refresh that tells nothing new about the drive since its last point.
bool addsNothing(const HealthHistorySnapshot& last, const DriveDiagnosticReport& report,
                 std::chrono::system_clock::time_point now, double minSpacingSeconds) {
    const std::chrono::duration<double> age = now - last.recordedAt;
    const auto temperatureChange =
        host::saturatingSubtract(last.temperatureCelsius.value_or(0), report.temperatureCelsius.value_or(0));
    // The temperature limits are exclusive: 40 °C after 43 °C gives 3 and is nothing new, 39 °C
    // gives 4 and earns a point. A missing temperature counts as 0, so a first reading of 35 °C
    // after none earns one too.
    return last.healthScore == report.measuredHealthScore() && last.badSectorCount == report.mediaAndBadSectorCount &&
           age.count() < minSpacingSeconds && temperatureChange > -4 && temperatureChange < 4;
}

// An absent temperature is copied as absent, not as 0, so the trend's minimum, average and maximum
// can skip it.
HealthHistorySnapshot snapshotOf(const DriveDiagnosticReport& report, std::string modelName,
                                 std::chrono::system_clock::time_point now) {
    return HealthHistorySnapshot{.id = host::Uuid::random(),
                                 .diskID = report.id,
                                 .modelName = std::move(modelName),
                                 .serialNumber = report.serialNumber,
                                 .healthScore = report.measuredHealthScore(),
                                 .temperatureCelsius = report.temperatureCelsius,
                                 .wearPercent = report.wearPercent,
                                 .totalBytesWritten = report.totalBytesWritten,
                                 .badSectorCount = report.mediaAndBadSectorCount,
                                 .powerOnHours = report.powerOnHours,
                                 .recordedAt = now};
}

}  // namespace

// The floor on the cap also keeps it positive, which the cast to an unsigned size in record relies
// on.
HealthHistoryStore::HealthHistoryStore(const std::optional<std::filesystem::path>& directoryURL,
                                       std::int64_t maxSnapshots, host::Clock& clock,
                                       std::shared_ptr<vyra::VyraAppLogger> logger)
    : file_(directoryURL, "history.json", decodeSnapshots, encodeSnapshots, std::move(logger)),
      maxSnapshots_(std::max<std::int64_t>(maxSnapshots, 20)),
      clock_(clock) {}

Snapshots HealthHistoryStore::loadSnapshots() const {
    const std::lock_guard guard(lock_);
    return file_.load();
}

StoreResult<Snapshots> HealthHistoryStore::record(const std::vector<DriveDiagnosticReport>& reports,
                                                  double minSpacingSeconds) {
    const std::lock_guard guard(lock_);
    // Without reports nothing is written, not even the cut of a history longer than the cap.
    if (reports.empty()) return {file_.load(), std::nullopt};
    // Read once, so all points of one refresh carry the same time.
    const auto now = clock_.wallNow();
    return file_.update([&](Snapshots& history) {
        bool changed = false;
        for (const auto& report : reports) {
            auto modelName = report.displayName();
            // Searches from the back, so the first match is the point stored last for this drive.
            // The model name must match too: another model that turns up under the same identifier
            // starts with a point of its own.
            const auto last = std::find_if(history.rbegin(), history.rend(), [&](const HealthHistorySnapshot& s) {
                return s.diskID == report.id && s.modelName == modelName;
            });
            if (last != history.rend() && addsNothing(*last, report, now, minSpacingSeconds)) continue;
            // The name is moved out only here, after the search has compared against it. Appending
            // can also invalidate `last`, which is not used past this line.
            history.push_back(snapshotOf(report, std::move(modelName), now));
            changed = true;
        }
        const auto cap = static_cast<std::size_t>(maxSnapshots_);
        // Cuts from the front, where the oldest insertions lie: with 23 points and a cap of 20 the
        // first 3 go. This counts as a change even when no report added a point.
        if (history.size() > cap) {
            history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(cap));
            changed = true;
        }
        return StoreChange<Snapshots>{history, changed};
    });
}

Snapshots HealthHistoryStore::snapshots(const std::string& diskID) const {
    auto all = loadSnapshots();
    // Matches the identifier alone, unlike record, so the result can hold points of several
    // models.
    std::erase_if(all, [&](const HealthHistorySnapshot& s) { return s.diskID != diskID; });
    return all;
}

std::optional<HealthTrendDelta> HealthHistoryStore::computeTrendDelta(const Snapshots& snapshots) {
    if (snapshots.empty()) return std::nullopt;
    auto sorted = snapshots;
    // Sorts a copy by time, since the caller may pass points in any order. Points with equal times
    // keep their given order, and a single point serves as both first and latest.
    std::stable_sort(sorted.begin(), sorted.end(), [](const HealthHistorySnapshot& a, const HealthHistorySnapshot& b) {
        return a.recordedAt < b.recordedAt;
    });
    const auto& first = sorted.front();
    const auto& latest = sorted.back();

    HealthTrendDelta trend{
        .snapshotCount = static_cast<std::int64_t>(sorted.size()),
        .firstRecordedAt = first.recordedAt,
        .latestRecordedAt = latest.recordedAt,
        .healthDelta = host::saturatingSubtract(latest.healthScore.value_or(0), first.healthScore.value_or(0)),
        .badSectorDelta = cappedToSigned(latest.badSectorCount) - cappedToSigned(first.badSectorCount),
        .bytesWrittenDelta = 0,
        .minTempCelsius = std::nullopt,
        .avgTempCelsius = std::nullopt,
        .maxTempCelsius = std::nullopt,
    };
    // A total that fell between the two points leaves the delta at the 0 set above.
    const double written = latest.totalBytesWritten.value_or(0) - first.totalBytesWritten.value_or(0);
    if (written > 0) trend.bytesWrittenDelta = written;  // also drops a difference that is not a number

    std::int64_t temperatureSum = 0;
    std::int64_t temperatureCount = 0;
    for (const auto& snapshot : sorted) {
        if (!snapshot.temperatureCelsius) continue;
        const auto t = *snapshot.temperatureCelsius;
        // The first reading stands in for the missing minimum and maximum. Readings of 30, none
        // and 41 give 30 and 41, with an average of 71 / 2 = 35.5.
        trend.minTempCelsius = std::min(trend.minTempCelsius.value_or(t), t);
        trend.maxTempCelsius = std::max(trend.maxTempCelsius.value_or(t), t);
        temperatureSum = host::saturatingAdd(temperatureSum, t);
        ++temperatureCount;
    }
    // Without any reading the average stays absent, which also avoids a division by zero.
    if (temperatureCount > 0) {
        trend.avgTempCelsius = static_cast<double>(temperatureSum) / static_cast<double>(temperatureCount);
    }
    return trend;
}

std::optional<std::string> HealthHistoryStore::clearAll() {
    const std::lock_guard guard(lock_);
    return file_.remove();
}

}  // namespace drevon
