/*
 * Turns the storage forensics state into what the radar card displays: sentences in the chosen
 * language, enabled flags for its controls, and the slices of findings to list. The functions keep
 * nothing between calls, so the card gets fresh values by calling them again after the state or
 * the language changes. Each bilingual sentence is passed to studioText as an English and Turkish
 * pair together with the language. A kernel-log search takes precedence over a panic search, both
 * in the status title and in the controls. The lists are cut to fixed maximums, and the count line
 * above the events is worked out from that same cut, so the two agree.
 */
#include "DrevonApp/Views/KernelLogRadarPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"

namespace drevon::app::KernelLogRadarPresentation {

namespace {

// Gives a view of the leading items without copying them. The count is clamped first because
// span::first requires a count no greater than the size: 8 items with a limit of 20 give 8, 45
// items give 20, and an empty vector gives an empty span. The view points into the vector, so it
// must not be used after the vector is destroyed or reallocated.
template <class Item>
std::span<const Item> firstOf(const std::vector<Item>& items, std::size_t count) {
    return std::span<const Item>(items).first(std::min(items.size(), count));
}

}  // namespace

std::string title(std::int64_t hours, vyra::VyraLanguage language) {
    return studioText(fmt::format("Kernel Storage Error Log Radar (Last {}h)", hours),
                         fmt::format("Çekirdek Disk Hata Günlüğü Radarı (Son {} Saat)", hours), language);
}

std::string subtitle(vyra::VyraLanguage language) {
    return studioText(
        "Queries the kernel log (the journal, else dmesg) for silent kernel I/O error, media error, NVMe/APFS corruption, "
        "and USB bus reset events.",
        "Çekirdek günlüğünde (journal, yoksa dmesg) sessiz I/O error, media error, NVMe/APFS bozulması ve USB hat "
        "kopması kayıtlarını tarar.",
        language);
}

std::string panicButtonLabel(vyra::VyraLanguage language) {
    return studioText("30d Panic Check", "30g Panic Kontrolü", language);
}

std::string kernelButtonLabel(vyra::VyraLanguage language) {
    return studioText("Scan Kernel Logs", "Çekirdek Günlüğünü Tara", language);
}

std::string revealToolTip(vyra::VyraLanguage language) {
    return studioText("Show panic report in the file manager", "Panic raporunu dosya yöneticisinde göster", language);
}

std::string kernelCleanText(vyra::VyraLanguage language) {
    return studioText("Clean: zero kernel disk I/O errors recorded in the selected window.",
                         "Temiz: seçili zaman aralığında çekirdek seviyesinde disk G/Ç hatası kaydedilmedi.", language);
}

std::string kernelNotReadText(vyra::VyraLanguage language) {
    return studioText(kernelLogNotReadAdvice(), kernelLogNotReadAdvice(true), language);
}

// The 30 days are written into both texts, so a change to panicSearchDays does not reach this
// heading, the panic button's label or the status titles.
std::string panicHeading(vyra::VyraLanguage language) {
    return studioText("Storage Kernel Panic Forensics (Last 30 Days)",
                         "Depolama Kernel Panic & Çökme Geçmişi (Son 30 Gün)", language);
}

std::string panicCleanText(vyra::VyraLanguage language) {
    return studioText(
        "Clean: zero NVMe/ANS2, APFS, or USB storage kernel panics found in pstore or kdump records.",
        "Temiz: pstore veya kdump kayıtlarında NVMe/ANS2, APFS veya USB depolama kaynaklı kernel panic kaydı "
        "yok.",
        language);
}

// The scanner words the message from the list of unread folders and from whether at least one
// folder was read. An empty English text is taken to mean there is nothing to report, so the
// Turkish text is built after that test and does not influence it.
std::optional<std::string> panicNotReadText(const StorageForensicsState& state, vyra::VyraLanguage language) {
    const bool anyRead = !state.noPanicFolderRead;
    const auto en = StoragePanicForensicsScanner::panicsNotReadEN(state.unreadPanicFolders, anyRead);
    if (en.empty()) return std::nullopt;
    return studioText(en, StoragePanicForensicsScanner::panicsNotReadTR(state.unreadPanicFolders, anyRead), language);
}

// While a panic search runs alone, the picker and the kernel button stay enabled and the panic
// button is off. A kernel-log search can therefore be started on top of a panic search, which is
// how both flags may be set together.
Controls controls(const StorageForensicsState& state) {
    return {.windowPickerEnabled = !state.isScanningKernelLogs,
            .panicButtonEnabled = !state.isScanningPanics && !state.isScanningKernelLogs,
            .kernelButtonEnabled = !state.isScanningKernelLogs};
}

std::optional<std::string> statusTitle(const StorageForensicsState& state, vyra::VyraLanguage language) {
    // Tested before the panic flag so that this title wins when both searches run; it already
    // mentions the panic reports. The hours come from the state, while title() shows whatever its
    // caller passes.
    if (state.isScanningKernelLogs) {
        const auto hours = state.kernelLogHours;
        return studioText(
            fmt::format("Scanning Kernel Storage Logs (Last {}h) & 30d Panic Reports…", hours),
            fmt::format("Çekirdek Disk Günlüğü (Son {} Saat) ve 30g Panic Raporları Taranıyor…", hours),
            language);
    }
    if (state.isScanningPanics) {
        return studioText("Scanning pstore and kdump Records for Storage Kernel Panics (Last 30d)…",
                             "pstore ve kdump Depolama Kernel Panic Kayıtları Taranıyor (Son 30 Gün)…",
                             language);
    }
    return std::nullopt;
}

std::string statusSubtitle(vyra::VyraLanguage language) {
    return studioText(
        "Searching unified system logs and crash reports for I/O errors, NVMe/ANS2 timeouts, APFS panics, and "
        "USB bus resets.",
        "Sistem çekirdek günlüğünde ve çökme raporlarında I/O error, NVMe/ANS2 zaman aşımı, APFS panic ve USB "
        "kopmaları aranıyor.",
        language);
}

// The span refers to the caller's vector, usually the one held in the state, so take it again
// after the events are replaced. The same holds for shownPanics.
std::span<const KernelDiskLogEvent> shownEvents(const std::vector<KernelDiskLogEvent>& events) {
    return firstOf(events, eventsShown);
}

std::span<const StoragePanicEvent> shownPanics(const std::vector<StoragePanicEvent>& panics) {
    return firstOf(panics, panicsShown);
}

std::string eventCountText(const StorageForensicsState& state, vyra::VyraLanguage language) {
    const auto listed = static_cast<std::int64_t>(state.kernelLogEvents.size());
    // Without a separate total, the number of kept events stands in for it, so the two figures
    // passed on are equal.
    const auto counted = state.kernelLogEventsCounted.value_or(listed);
    const bool turkish = language == vyra::VyraLanguage::tr;
    const auto figure = listedOfCountedText(listed, counted, turkish);
    // Asks shownEvents for the size instead of repeating the limit, so the sentence follows the
    // list if eventsShown changes.
    const auto shown = shownEvents(state.kernelLogEvents).size();
    // With 40 events kept out of 308 counted, 20 are shown, so the line reads "40 of 308 kernel
    // I/O error event(s), newest first; the first 20 shown". With 12 kept, 12 are shown and the
    // shorter sentence below is used.
    if (static_cast<std::int64_t>(shown) < listed) {
        return studioText(fmt::format("{} kernel I/O error event(s), newest first; the first {} shown", figure, shown),
                          fmt::format("{} çekirdek G/Ç hatası, en yenisi önce; ilk {} tanesi gösteriliyor", figure,
                                      shown),
                          language);
    }
    return studioText(fmt::format("{} kernel I/O error event(s), newest first", figure),
                      fmt::format("{} çekirdek G/Ç hatası, en yenisi önce", figure), language);
}

// The fallback applies when the event has no disk at all; a disk ID that is present but empty is
// returned as it is.
std::string diskBadge(const KernelDiskLogEvent& event) { return event.diskID.value_or("kernel"); }

}  // namespace drevon::app::KernelLogRadarPresentation
