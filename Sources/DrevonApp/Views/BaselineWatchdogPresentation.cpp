/*
 * Decides what the watchdog card says and in which colours, apart from any widget.
 * watchdogCountersRead() reduces a drive's report to three flags, and baselineWatchdogLook()
 * combines them with the delta into one look. The flags matter where a change is zero: a counter
 * that was read shows "+0", an unread one a dash. A change other than zero is shown whatever its
 * flag says.
 */
#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <string_view>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// In bytes. It is also the smallest amount that fits the two decimals of the text exactly:
// 10,000,000 / 1e9 gives "+0.01 GB".
constexpr double smallestShownWrite = 10'000'000;

vyra::VyraColor tintOf(const DriveBaselineDelta& delta, WatchdogCountersRead read) {
    // Degradation comes first, so the card turns red even when no counter is marked as read.
    if (delta.hasActiveDegradation()) return StudioColors::alertRed();
    // Stable only as far as somebody looked: with nothing read, no colour of a good state.
    if (!read.health && !read.sectors && !read.kernelErrors) return vyra::VyraGlassTokens::textSecondary();
    // Reached with at least one counter read: a change that is no degradation gets the second
    // accent, no change the first.
    return delta.hasAnyChange() ? SmartVisualStyle::secondaryAccent() : SmartVisualStyle::accent();
}

// Zero and negative counts take the accent; red starts at one new error.
vyra::VyraColor counterColor(std::int64_t newCount) {
    return newCount >= 1 ? StudioColors::red() : SmartVisualStyle::accent();
}

// Both formats must hold exactly one %+lld, since both are filled before the language is chosen.
// The cast gives the argument the type that the format names.
std::string signedText(const char* en, const char* tr, std::int64_t value, vyra::VyraLanguage language) {
    const auto count = static_cast<long long>(value);
    return studioText(fmt::sprintf(en, count), fmt::sprintf(tr, count), language);
}

// A counter nobody reads changed by nothing anyone saw: "—" in the secondary colour.
WatchdogCounterText counterText(std::string_view en, std::string_view tr, std::int64_t value, bool read,
                                vyra::VyraLanguage language) {
    // Both conditions are needed: an unread counter with a change of 3 still shows "New Bad: +3"
    // in red, and only its zero becomes a dash.
    if (!read && value == 0) {
        return {studioText(fmt::format("{}: —", en), fmt::format("{}: —", tr), language),
                vyra::VyraGlassTokens::textSecondary()};
    }
    const auto count = static_cast<long long>(value);
    return {studioText(fmt::sprintf("%s: %+lld", en, count), fmt::sprintf("%s: %+lld", tr, count), language),
            counterColor(value)};
}

// A health change needs two measured scores; an estimate's "+0%" would say the drive held its health.
WatchdogCounterText healthText(std::int64_t change, bool read, vyra::VyraLanguage language) {
    if (!read && change == 0) {
        return {studioText("Health Δ: —", "Sağlık Δ: —", language), vyra::VyraGlassTokens::textSecondary()};
    }
    // The doubled percent sign prints one: -4 gives "Health Δ: -4%" in orange, while 0 and gains
    // take the accent.
    return {signedText("Health Δ: %+lld%%", "Sağlık Δ: %+lld%%", change, language),
            change < 0 ? StudioColors::orange() : SmartVisualStyle::accent()};
}

}  // namespace

WatchdogCountersRead watchdogCountersRead(const DriveDiagnosticReport* drive) {
    // The empty braces take the struct's defaults, which are all true, so without a drive zero
    // changes show as "+0" and not as dashes.
    if (!drive) return {};
    return {.sectors = drive->hasDriveCounters(),
            .kernelErrors = drive->hasKernelErrorCounters(),
            .health = drive->measuredHealthScore().has_value()};
}

BaselineWatchdogLook baselineWatchdogLook(const DriveBaselineDelta& delta, WatchdogCountersRead read,
                                          vyra::VyraLanguage language) {
    const bool degrading = delta.hasActiveDegradation();
    std::optional<std::string> written;
    // 9,999,999 bytes leave the text unset, and 1,234,000,000 bytes give "TBW: +1.23 GB". The text
    // is the same in both languages.
    if (delta.addedWrittenBytes >= smallestShownWrite) {
        written = fmt::sprintf("TBW: +%.2f GB", delta.addedWrittenBytes / 1e9);
    }
    // The names must stay in the order in which the struct declares them, as designated
    // initializers require. The title and symbol follow the same degrading flag that turns the
    // tint red.
    return {
        .isDegrading = degrading,
        .tint = tintOf(delta, read),
        .symbol = degrading ? "exclamationmark.triangle.fill" : "checkmark.shield.fill",
        .title = degrading ? studioText("Active Degradation Detected Since Baseline!",
                                           "Referans Noktadan Beri Aktif Bozulma Tespit Edildi!", language)
                           : studioText("Degradation Watchdog Baseline Active",
                                           "Bozulma Takibi Referans Noktası Aktif", language),
        .health = healthText(delta.healthDelta, read.health, language),
        .newBadSectors = counterText("New Bad", "Yeni Bozuk", delta.newBadSectors, read.sectors, language),
        .newKernelErrors = counterText("Kernel Err", "Çekirdek Hata", delta.newKernelErrors, read.kernelErrors,
                                       language),
        .writtenText = std::move(written),
    };
}

std::string baselineSinceText(const std::string& formattedDate, vyra::VyraLanguage language) {
    return studioText("Since " + formattedDate, formattedDate + " itibarıyla", language);
}

std::string resetBaselineButtonText(vyra::VyraLanguage language) {
    return studioText("Reset Baseline", "Referansı Sıfırla", language);
}

std::string resetBaselineHelpText(vyra::VyraLanguage language) {
    return studioText("Acknowledge current counters as the new zero-delta baseline",
                         "Mevcut değerleri yeni sıfır noktası olarak kabul et; bundan sonraki her +1 yeni hata anında "
                         "uyarı verir",
                         language);
}

}  // namespace drevon::app
