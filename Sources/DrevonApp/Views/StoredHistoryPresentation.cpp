/*
 * Turns stored scan records and health snapshots into the texts and colours that the history lists
 * draw. One pair of functions picks which entries are shown and puts them newest first, and
 * another pair formats a single entry into a row. They share only the thresholds below and keep no
 * state, so calls can come in any order. A value that a snapshot lacks stays an empty optional in
 * its row instead of becoming a placeholder text.
 */
#include "DrevonApp/Views/StoredHistoryPresentation.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

constexpr double slowTailMs = 200;
constexpr std::int64_t hotCelsius = 68;
constexpr std::int64_t warmCelsius = 55;

// The formatter is given a signed count, and a plain cast would turn anything above the signed
// maximum negative. Such values stop at the maximum instead: 2^63 becomes 2^63 - 1, and smaller
// counts pass unchanged.
std::int64_t clampedToSigned(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(bytes, largest));
}

}  // namespace

std::vector<SurfaceScanRecord> shownSavedScans(const std::vector<SurfaceScanRecord>& records) {
    // The front of the list is taken as it stands, so the records must already arrive newest
    // first. The minimum keeps the end iterator in range: 25 records give the first 20, 3 give all
    // 3, and none gives an empty list.
    const auto count = std::min(records.size(), savedScanRowLimit);
    return {records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<HealthHistorySnapshot> shownHealthSnapshots(const std::vector<HealthHistorySnapshot>& snapshots) {
    const auto count = std::min(snapshots.size(), healthHistoryRowLimit);
    // Walking backwards reverses the order and picks the newest in one step: of 50 snapshots,
    // index 49 comes first and index 10 last.
    return {snapshots.rbegin(), snapshots.rbegin() + static_cast<std::ptrdiff_t>(count)};
}

SavedScanRow savedScanRow(const SurfaceScanRecord& record, vyra::VyraLanguage language) {
    const auto title = language == vyra::VyraLanguage::tr ? titleTR(record.mode) : titleEN(record.mode);
    const bool clean = record.badBlockCount < 1;
    // The tail latency is judged before rounding and the limit is inclusive: 200 ms turns orange,
    // while 199.96 ms prints as "P99 200.0 ms" and keeps the secondary text colour.
    return {
        .target = record.targetDisplayName,
        .modeAndSize =
            fmt::format("{} · {}", title, vyra::VyraByteFormatter::format(clampedToSigned(record.scannedBytes))),
        .throughput = fmt::format("{:.0f} MB/s", record.avgThroughputMBps),
        .tailLatency = {fmt::format("P99 {:.1f} ms", record.p99LatencyMs),
                        record.p99LatencyMs >= slowTailMs ? StudioColors::orange()
                                                          : vyra::VyraGlassTokens::textSecondary()},
        .badBlocks = {clean ? std::string("0 BAD") : fmt::format("BAD: {}", record.badBlockCount),
                      clean ? SmartVisualStyle::accent() : StudioColors::red()},
    };
}

vyra::VyraColor historyTemperatureColor(std::int64_t celsius) {
    // The hotter band has to be tested first, since 68 also passes the warm test. So 68 is red, 67
    // and 55 are amber, and 54 takes the accent.
    if (celsius >= hotCelsius) return vyra::VyraColor{0.96, 0.26, 0.29, 1};
    if (celsius >= warmCelsius) return vyra::VyraColor{0.98, 0.73, 0.20, 1};
    return SmartVisualStyle::accent();
}

HealthHistoryRow healthHistoryRow(const HealthHistorySnapshot& snapshot, const std::string& devicePath) {
    HealthHistoryRow row{
        .drive = fmt::format("{} · {}", snapshot.modelName, devicePath),
        .health = std::nullopt,
        .temperature = std::nullopt,
        .written = std::nullopt,
        .badSectors = std::nullopt,
    };
    // This tests presence, not value, so a score of 0 still shows as "0%".
    if (snapshot.healthScore) {
        row.health = TintedText{fmt::format("{}%", *snapshot.healthScore),
                                SmartVisualStyle::color(driveHealthGradeFrom(snapshot.healthScore))};
    }
    if (snapshot.temperatureCelsius) {
        row.temperature = TintedText{fmt::format("{}°C", *snapshot.temperatureCelsius),
                                     historyTemperatureColor(*snapshot.temperatureCelsius)};
    }
    // Terabytes are decimal here: 1,500,000,000,000 bytes read "1.50 TB".
    if (snapshot.totalBytesWritten) row.written = fmt::format("{:.2f} TB", *snapshot.totalBytesWritten / 1e12);
    // A count of zero leaves the part out, unlike the scan row, which spells out "0 BAD".
    if (snapshot.badSectorCount != 0) {
        row.badSectors = TintedText{fmt::format("Bad: {}", snapshot.badSectorCount), StudioColors::red()};
    }
    return row;
}

}  // namespace drevon::app
