/*
 * Builds the row of command chips one suite app shows for its siblings, and sends the command of a
 * chip that was pressed. A constant table describes the chips; the builder walks it in order,
 * drops rows that do not apply and resolves texts and tint into finished actions. Such an action
 * carries all that the colour choice and the trigger need later, so neither goes back to the
 * table. Counts come from the two optional status records and are fixed when the list is built.
 */
#include "VyraKit/Design/VyraSuiteQuickActions.hpp"

#include <fmt/format.h>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace vyra {
namespace {

// A further condition on top of the target check: even an "always" row is left out when its app is
// the current one or is not installed.
enum class Shown { always, withFrozenApps, notCompact };

// One chip as stored, with both languages side by side. The table's order is the order on screen,
// and rows with the same target must stand together, because the builder checks a target only when
// it changes.
struct ChipRow {
    VyraSuiteCommandKind kind;
    VyraSuiteApp target;
    Shown shown;
    // Handed to the bus unchanged. In the table it is set on exactly the rows marked notCompact,
    // those that open a full view in the sibling.
    bool bringToFront;
    const char* titleEN;
    const char* titleTR;
    const char* countedEN;  // the opening of the counted title, or null
    const char* countedTR;
    const char* symbol;
    // A function instead of a colour, so the tint is fetched when the list is built and not during
    // static initialization.
    VyraColor (*tint)();
    const char* helpEN;
    const char* helpTR;
    const char* successEN;
    const char* successTR;
};

// Plain functions without parameters, as the tint column requires.
VyraColor warningTint() { return VyraGlassTokens::warning(); }
VyraColor dangerTint() { return VyraGlassTokens::danger(); }

// The thaw chip always shows its count ("Thaw Apps (3)"); the kill chip only while the process sibling reports
// problematic processes, and then stands out.
const ChipRow kChips[] = {
    {VyraSuiteCommandKind::kestrinSmartOffload, VyraSuiteApp::kestrin, Shown::always, false, "Smart RAM Offload",
     "Akıllı RAM Aç", nullptr, nullptr, "bolt.fill", VyraSuiteColors::expansionViolet,
     "Trigger Kestrin smart memory offload in the background",
     "Arka planda Kestrin akıllı bellek rahatlatmayı çalıştır", "Sent Smart RAM Offload to Kestrin",
     "Kestrin Akıllı RAM Açma tetiklendi"},
    {VyraSuiteCommandKind::kestrinThawAll, VyraSuiteApp::kestrin, Shown::withFrozenApps, false, "",
     "", "Thaw Apps (", "Donukları Uyandır (", "sun.max.fill", warningTint, "Resume all apps frozen by Kestrin",
     "Kestrin tarafından dondurulan tüm uygulamaları uyandır", "Sent Thaw All command to Kestrin",
     "Kestrin tüm donukları uyandırma komutu gönderildi"},
    {VyraSuiteCommandKind::kestrinOpenDiskLab, VyraSuiteApp::kestrin, Shown::notCompact, true, "Virtual Disk Lab",
     "Sanal Disk Lab", nullptr, nullptr, "externaldrive.badge.timemachine", VyraSuiteColors::expansionViolet,
     "Open Kestrin Virtual Disk & mmap Pool Lab", "Kestrin Sanal Disk ve Bellek Havuzu Laboratuvarını aç",
     "Opening Kestrin Virtual Disk Lab", "Kestrin Sanal Disk Laboratuvarı açılıyor"},
    {VyraSuiteCommandKind::brakkaAllFrozen, VyraSuiteApp::brakka, Shown::always, false, "Kill Frozen",
     "Donmuşları Öldür", "Kill Frozen (", "Donmuşları Öldür (", "xmark.octagon.fill", dangerTint, "Terminate unresponsive or frozen apps via Brakka",
     "Yanıt vermeyen/donmuş uygulamaları Brakka ile sonlandır", "Sent Kill All Frozen command to Brakka",
     "Brakka'e donmuş uygulamaları öldürme komutu gönderildi"},
    {VyraSuiteCommandKind::brakkaOpenCrosshair, VyraSuiteApp::brakka, Shown::always, false, "Target Window",
     "Pencere Hedefle", nullptr, nullptr, "scope", VyraSuiteColors::targetRed,
     "Activate Brakka crosshair to click-kill any frozen window",
     "Herhangi bir donmuş pencereyi tıklayıp öldürmek için Brakka nişangahını aç", "Brakka window targeter activated",
     "Brakka pencere hedefleme nişangahı açıldı"},
    {VyraSuiteCommandKind::brakkaToggleQuickHUD, VyraSuiteApp::brakka, Shown::always, false, "Quick Kill HUD",
     "Hızlı Öldür HUD", nullptr, nullptr, "bolt.circle.fill", VyraSuiteColors::targetRed, "Toggle Brakka floating Quick Kill HUD",
     "Brakka yüzen Hızlı Öldürme panelini aç/kapat", "Toggled Brakka Quick HUD", "Brakka Hızlı Öldür HUD açıldı/kapatıldı"},
    {VyraSuiteCommandKind::brakkaOpenAnalytics24h, VyraSuiteApp::brakka, Shown::notCompact, true, "24h Usage",
     "24s Analiz", nullptr, nullptr, "chart.bar.xaxis", VyraSuiteColors::targetRed, "Open Brakka 24h CPU / RAM / Disk analytics",
     "Brakka 24 saatlik CPU / RAM / Disk analizini aç", "Opening Brakka 24h Analytics",
     "Brakka 24 Saatlik Analiz açılıyor"},
    {VyraSuiteCommandKind::sorvelToggleHUD, VyraSuiteApp::sorvel, Shown::always, false, "Sorvel HUD", "Sorvel HUD",
     nullptr, nullptr, "rectangle.inset.topright.filled", VyraSuiteColors::swapCyan,
     "Show or hide the Sorvel floating desktop telemetry HUD", "Sorvel masaüstü yüzen sensör HUD'unu aç/kapat",
     "Toggled Sorvel Floating HUD", "Sorvel Masaüstü HUD açıldı/kapatıldı"},
    {VyraSuiteCommandKind::sorvelOpenThermalsPower, VyraSuiteApp::sorvel, Shown::notCompact, true, "Thermals & Fan",
     "Sıcaklık & Fan", nullptr, nullptr, "thermometer.medium", VyraSuiteColors::swapCyan,
     "Open Sorvel live thermal sensors, fan RPM & power view",
     "Sorvel canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç", "Opening Sorvel Thermals & Power",
     "Sorvel Sıcaklık ve Fan ekranı açılıyor"},
};

std::string text(const char* en, const char* tr, VyraLanguage language) {
    return vyraText(en, tr, std::nullopt, language);
}

}  // namespace

// With kestrin as the current app and both siblings installed, the regular size gives six chips,
// four for brakka and two for sorvel. The compact size drops the two notCompact rows and gives
// four.
std::vector<VyraSuiteQuickAction> vyraSuiteQuickActions(VyraSuiteApp currentApp,
                                                        const std::optional<VyraVirtualMemorySummary>& vmSummary,
                                                        const std::optional<BrakkaLiveStatus>& killStatus,
                                                        VyraLanguage language, bool compact,
                                                        const VyraInstalledCheck& installed) {
    // A missing record counts as zero, so it hides the thaw chip and leaves the kill chip with its
    // plain title.
    const std::int64_t frozenApps = vmSummary ? vmSummary->frozenAppCount : 0;
    const std::int64_t problematic = killStatus ? killStatus->problematicCount : 0;
    std::vector<VyraSuiteQuickAction> actions;
    // Starts empty so that the first row always triggers a check.
    std::optional<VyraSuiteApp> checkedGroup;
    bool groupOffered = false;
    for (const auto& row : kChips) {
        // Asks the installed check once per group and remembers the answer for the rows that
        // follow. The current app is ruled out first, so the check is not called for it.
        if (row.target != checkedGroup) {
            checkedGroup = row.target;
            groupOffered = row.target != currentApp && installed(row.target);
        }
        if (!groupOffered) continue;
        // This also keeps the thaw row's empty plain title off the screen: a row that passes has a
        // count of at least 1 and so takes the counted title.
        if (row.shown == Shown::withFrozenApps && frozenApps < 1) continue;
        if (row.shown == Shown::notCompact && compact) continue;

        // Every kind but the thaw gets the problematic count, yet it shows only on rows with a
        // counted title, which leaves the kill row.
        const std::int64_t count = row.kind == VyraSuiteCommandKind::kestrinThawAll ? frozenApps : problematic;
        const bool counted = row.countedEN != nullptr && count >= 1;
        // The stored opening ends in a bracket and the format adds the number and the closing one:
        // "Kill Frozen (" with 3 becomes "Kill Frozen (3)". With 0 the title is plain "Kill
        // Frozen".
        std::string title = counted ? text(row.countedEN, row.countedTR, language) + fmt::format("{})", count)
                                    : text(row.titleEN, row.titleTR, language);
        // The thaw chip has a count as well but stays in the quiet style, so only reported
        // problems stand out.
        const bool emphasized = counted && row.kind == VyraSuiteCommandKind::brakkaAllFrozen;
        actions.push_back({row.kind, row.target, row.bringToFront, std::move(title), row.symbol, row.tint(), emphasized,
                           text(row.helpEN, row.helpTR, language), text(row.successEN, row.successTR, language)});
    }
    return actions;
}

// A quiet chip uses its tint at 0.14 and 0.32 opacity and at full strength. An emphasized one
// roughly doubles the two shares and takes white as the third colour, to stand out against the
// stronger tint.
VyraSuiteChipColors vyraSuiteChipColors(const VyraSuiteQuickAction& action) {
    const auto& tint = action.tint;
    if (action.emphasized) return {tint.withOpacity(0.30), tint.withOpacity(0.65), VyraColor::white(1)};
    return {tint.withOpacity(0.14), tint.withOpacity(0.32), tint};
}

// Returns the sentence to show the user in either case. The success text was translated when the
// action was built, while the failure text uses the language given here, so pass the same language
// to both calls.
std::string vyraTriggerSuiteQuickAction(VyraSuiteCommandBus& bus, VyraSuiteApp currentApp,
                                        const VyraSuiteQuickAction& action, VyraLanguage language) {
    if (bus.send(action.kind, currentApp, action.target, std::nullopt, std::nullopt, std::nullopt, true,
                 action.bringToFront)) {
        return action.successText;
    }
    // Any refusal by the bus ends here and is worded as a missing app, whatever the cause. The raw
    // value serves as the app's name in both languages.
    const std::string name(rawValue(action.target));
    return vyraText(name + " is not installed", name + " kurulu değil", std::nullopt, language);
}

}  // namespace vyra
