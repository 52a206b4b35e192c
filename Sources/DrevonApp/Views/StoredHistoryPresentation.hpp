#pragma once
// The rows of the two stored-history lists of the history tab: the saved surface scans and the health
// snapshots of all drives, with the texts and colours of each part of a row.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

inline constexpr std::size_t savedScanRowLimit = 20;
inline constexpr std::size_t healthHistoryRowLimit = 40;

struct TintedText {
    std::string text;
    vyra::VyraColor color;

    bool operator==(const TintedText&) const = default;
};

struct SavedScanRow {
    std::string target;
    std::string modeAndSize;  // the mode's title and the bytes read
    std::string throughput;
    TintedText tailLatency;
    TintedText badBlocks;  // shown on a capsule of its colour
};

struct HealthHistoryRow {
    std::string drive;
    std::optional<TintedText> health;
    std::optional<TintedText> temperature;
    std::optional<std::string> written;
    std::optional<TintedText> badSectors;
};

// The newest records first, as many as the list shows.
std::vector<SurfaceScanRecord> shownSavedScans(const std::vector<SurfaceScanRecord>& records);
// The newest snapshots first (the store keeps them oldest first), as many as the list shows.
std::vector<HealthHistorySnapshot> shownHealthSnapshots(const std::vector<HealthHistorySnapshot>& snapshots);

SavedScanRow savedScanRow(const SurfaceScanRecord& record, vyra::VyraLanguage language);
// `devicePath` names the snapshot's disk as the studio does ("/dev/vda (disk0)").
HealthHistoryRow healthHistoryRow(const HealthHistorySnapshot& snapshot, const std::string& devicePath);
// The history's own fixed bands, whatever the settings say: red from 68 °C, amber from 55 °C, else the accent.
vyra::VyraColor historyTemperatureColor(std::int64_t celsius);

}  // namespace drevon::app
