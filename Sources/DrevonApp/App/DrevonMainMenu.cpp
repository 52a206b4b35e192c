/*
 * Describes the studio's menus as data for the kit, with titles and actions given as closures over
 * the view model. Three local helpers do the work: title makes a text that looks up the language
 * whenever it is called, item fills in a menu entry, and showTab makes an action that opens the
 * studio and selects a tab. The tab table becomes the Diagnostics menu, while the File commands
 * are written out in place.
 */
#include "DrevonApp/App/DrevonMainMenu.hpp"

#include <utility>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

// One entry of the Diagnostics menu. The pointers refer to string literals, which lets the table
// be constexpr; key is pressed together with the command key.
struct TabCommand {
    const char* en;
    const char* tr;
    const char* key;
    DrevonTab tab;
};

// Rows appear in the menu in this order, and the digits follow it by hand: the second row has key
// "2" and opens surfaceScan. Moving a row means renumbering the keys.
constexpr TabCommand tabCommands[] = {
    {"Health & S.M.A.R.T.", "Sağlık & S.M.A.R.T.", "1", DrevonTab::healthOverview},
    {"Bad-Sector Surface Scan", "Bozuk Sektör Yüzey Tarama", "2", DrevonTab::surfaceScan},
    {"First-Aid & Speed/Thermal", "İlk Yardım & Hız/Isı", "3", DrevonTab::integrityAndStress},
    {"History & Reports", "Geçmiş & Raporlar", "4", DrevonTab::historyAndReports},
    {"Alerts & Settings", "Uyarılar & Ayarlar", "5", DrevonTab::settings},
};

}  // namespace

vyra::VyraAppMenuSetup drevonMainMenu(RedidIvuzuvViewModel& viewModel, std::function<void()> openStudio) {
    // The view model outlives the menu: the delegate owns both and drops the menu first.
    const auto title = [&viewModel](std::string en, std::string tr) -> vyra::VyraTextProvider {
        // The texts are moved into the closure because it outlives this call. Capturing viewModel
        // by reference binds to the view model itself, not to the local parameter, so it stays
        // valid after the return.
        return [&viewModel, en = std::move(en), tr = std::move(tr)] {
            return vyra::vyraText(en, tr, std::nullopt, viewModel.language());
        };
    };
    const auto item = [](vyra::VyraTextProvider text, std::string key, vyra::VyraKeyModifiers modifiers,
                         std::function<void()> action) {
        return vyra::VyraMenuElement(vyra::VyraMenuItem{.title = std::move(text),
                                                        .keyEquivalent = std::move(key),
                                                        .modifiers = modifiers,
                                                        .isEnabled = {},
                                                        .isHidden = {},
                                                        .skipWhenEditingText = false,
                                                        .action = std::move(action)});
    };
    // openStudio is copied into each action, since the parameter ends with this function. The
    // studio comes forward before the tab changes: command-3 opens the window, then selects
    // integrityAndStress.
    const auto showTab = [&viewModel, openStudio](DrevonTab tab) {
        return [&viewModel, openStudio, tab] {
            openStudio();
            viewModel.setActiveTab(tab);
        };
    };

    std::vector<vyra::VyraMenuElement> diagnostics;
    for (const auto& command : tabCommands) {
        diagnostics.push_back(item(title(command.en, command.tr), command.key, vyra::vyraCommandKey,
                                   showTab(command.tab)));
    }
    // The settings item uses the same showTab action as the fifth Diagnostics entry, so both lead
    // to the same tab. The diagnostics list is moved in here and is empty or unspecified
    // afterwards.
    return {
        .appName = "Drevon",
        .language = [&viewModel] { return viewModel.language(); },
        .settingsTitle = {},
        .onOpenSettings = showTab(DrevonTab::settings),
        .fileMenuItems =
            {
                item(title("Refresh All Disks & S.M.A.R.T.", "Tüm Diskleri ve S.M.A.R.T. Verilerini Yenile"), "r",
                     vyra::vyraCommandKey, [&viewModel] { viewModel.refreshAllDrives(); }),
                item(title("Export HTML Audit Report…", "HTML Tanı Raporu Dışa Aktar…"), "e", vyra::vyraCommandKey,
                     [&viewModel, openStudio] {
                         openStudio();
                         viewModel.exportHTMLReport();
                     }),
                item(title("Run Storage Audit", "Disk Denetimini Başlat"), "a",
                     {.command = true, .shift = true},
                     [&viewModel, openStudio] {
                         openStudio();
                         // The tab is switched before the audit starts, so the history is already
                         // selected when the work begins.
                         viewModel.setActiveTab(DrevonTab::historyAndReports);
                         viewModel.runFullSystemAudit();
                     }),
            },
        .editOverrides = std::nullopt,
        .customMenus = {vyra::VyraCustomMenu(title("Diagnostics", "Tanı"), std::move(diagnostics))},
        .closeWindowKeyEquivalent = "w",
        .closeWindowModifiers = vyra::vyraCommandKey,
    };
}

}  // namespace drevon::app
