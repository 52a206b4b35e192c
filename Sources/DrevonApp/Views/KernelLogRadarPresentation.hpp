#pragma once
// What the kernel-log radar card shows for the forensics state: its texts, the status box's title, which
// controls may be used and how many findings are listed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DrevonApp/ViewModels/IntegrityBenchState.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::KernelLogRadarPresentation {

// One window the picker offers.
struct WindowChoice {
    std::int64_t hours;
    const char* en;
    const char* tr;
};
inline constexpr std::array<WindowChoice, 3> windowChoices{
    {{1, "1h (Very Fast)", "1s (Çok Hızlı)"}, {6, "6h (Medium)", "6s (Orta)"}, {24, "24h (Slow)", "24s (Yavaş)"}}};
inline constexpr std::size_t eventsShown = 20;
inline constexpr std::size_t panicsShown = 10;
inline constexpr std::int64_t panicSearchDays = 30;

// The picker's window, whatever window the listed findings came from.
std::string title(std::int64_t hours, vyra::VyraLanguage language);
std::string subtitle(vyra::VyraLanguage language);
std::string panicButtonLabel(vyra::VyraLanguage language);
std::string kernelButtonLabel(vyra::VyraLanguage language);
std::string revealToolTip(vyra::VyraLanguage language);
std::string kernelCleanText(vyra::VyraLanguage language);
// In place of the clean line when the log could not be read: who may read it.
std::string kernelNotReadText(vyra::VyraLanguage language);
std::string panicHeading(vyra::VyraLanguage language);
std::string panicCleanText(vyra::VyraLanguage language);
// What the panic list says in place of "clean" when report folders could not be read; none when all were.
std::optional<std::string> panicNotReadText(const StorageForensicsState& state, vyra::VyraLanguage language);

struct Controls {
    bool windowPickerEnabled = true;
    bool panicButtonEnabled = true;
    bool kernelButtonEnabled = true;

    bool operator==(const Controls&) const = default;
};
// A kernel-log search blocks everything; a panic-only search only the panic button.
Controls controls(const StorageForensicsState& state);

// The status box's title while a search runs (the kernel-log one when both do); none otherwise.
std::optional<std::string> statusTitle(const StorageForensicsState& state, vyra::VyraLanguage language);
std::string statusSubtitle(vyra::VyraLanguage language);

// The first findings, in the order of the search; the others are left out without a word.
std::span<const KernelDiskLogEvent> shownEvents(const std::vector<KernelDiskLogEvent>& events);
std::span<const StoragePanicEvent> shownPanics(const std::vector<StoragePanicEvent>& panics);

// Above the listed events: how many the log held beside the newest kept ("40 of 308"), and how many of those
// the card lists when it lists fewer.
std::string eventCountText(const StorageForensicsState& state, vyra::VyraLanguage language);

// The disk an event names, else "kernel".
std::string diskBadge(const KernelDiskLogEvent& event);

}  // namespace drevon::app::KernelLogRadarPresentation
